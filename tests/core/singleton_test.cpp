// The guarded shared-instance base: lock, messages, persistence and the one-way shutdown.

#include "core/singleton.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::LogLevel;
using engine::testing::WorldTest;

// Checks a shared instance that survives scene changes and logs what it does. The first read uses
// a component already in the scene or creates one on a persistent object, and later reads return
// it silently. Destroying a component of the type shuts that type down, after which reads warn,
// return null and create nothing. The state is separate for each type, which the tests show by
// reading Shop after Queue is shut down.
class Queue : public Singleton<Queue> {};
class Shop : public Singleton<Shop> {};

/// Reads its own Instance while being created, as a manager's Awake may.
class Curious : public Singleton<Curious> {
 public:
  Curious* seenInAwake = nullptr;
  void Awake() override { seenInAwake = Instance(); }
};

const std::string kDestroyedQueue =
    "[Singleton] Instance 'Queue' already destroyed on application quit. Won't create again - "
    "returning null.";
const std::string kTooMany =
    "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
    "Reopenning the scene might fix it.";

// Counts by level alone, so a test can also notice errors or warnings whose text it does not know.
int CountAt(const engine::testing::World& world, LogLevel level) {
  int n = 0;
  for (const auto& line : world.logs()) n += line.level == level ? 1 : 0;
  return n;
}

TEST_F(WorldTest, SingletonCreatesAPersistentNamedObjectAndSaysSo) {
  Queue* q = Queue::Instance();
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->gameObject()->name, "~Queue");
  EXPECT_EQ(q->gameObject()->scene()->name(), engine::kPersistentSceneName);
  ASSERT_EQ(world.logs().size(), 1u);
  const auto& info = world.logs().front();
  EXPECT_EQ(info.level, LogLevel::Info);
  // rfind starting at position 0 can match nowhere but at the beginning, so this is a "starts
  // with" test.
  EXPECT_EQ(info.text.rfind("[Singleton] An instance of ", 0), 0u) << info.text;
  EXPECT_NE(info.text.find("~Queue"), std::string::npos) << info.text;

  world.ClearLogs();
  EXPECT_EQ(Queue::Instance(), q);
  EXPECT_TRUE(world.logs().empty()) << "a stored instance is handed out silently";
  ASSERT_TRUE(world.LoadScene("Boot"));
  EXPECT_EQ(Queue::Instance(), q) << "kept across the scene change";
}

TEST_F(WorldTest, SingletonUsesTheOneInTheScene) {
  Queue* placed = world.Add<Queue>("QueueSystem");
  EXPECT_EQ(Queue::Instance(), placed);
  EXPECT_TRUE(world.Logged("[Singleton] Using instance already created: QueueSystem"));
}

// Which of the two is returned is left open, but the choice has to stick: the second read gives
// the same one.
TEST_F(WorldTest, SingletonWithTwoInTheSceneComplainsAndStillAnswersOne) {
  Queue* a = world.Add<Queue>("A");
  Queue* b = world.Add<Queue>("B");
  Queue* got = Queue::Instance();
  EXPECT_TRUE(got == a || got == b);
  EXPECT_TRUE(world.Logged(kTooMany));
  EXPECT_EQ(CountAt(world, LogLevel::Error), 1);
  EXPECT_EQ(Queue::Instance(), got);
}

TEST_F(WorldTest, SingletonAnswersNullWithAWarningOnEveryReadOnceItsSceneIsUnloaded) {
  Queue* placed = world.Add<Queue>("QueueSystem");
  EXPECT_EQ(Queue::Instance(), placed);
  ASSERT_TRUE(world.LoadScene("Boot"));
  world.ClearLogs();

  for (int read = 1; read <= 3; ++read) {
    EXPECT_EQ(Queue::Instance(), nullptr);
    // Each read logs the warning again, so the count equals the number of reads so far: 1, 2, 3.
    EXPECT_EQ(world.CountLogged(kDestroyedQueue), read);
  }
  EXPECT_EQ(CountAt(world, LogLevel::Warning), 3);

  // One way: a new one in the scene does not bring it back, and nothing is created.
  world.Add<Queue>("Again");
  EXPECT_EQ(Queue::Instance(), nullptr);
  EXPECT_EQ(engine::GameObject::Find("~Queue"), nullptr);

  // Other types are untouched.
  EXPECT_NE(Shop::Instance(), nullptr);
}

// The persistent instance itself is untouched; destroying a stray second component is enough to
// shut the whole type down.
TEST_F(WorldTest, SingletonShutsDownWhenAnyOfItsTypeIsDestroyed) {
  Queue* kept = Queue::Instance();
  ASSERT_NE(kept, nullptr);
  engine::GameObject* stray = world.Create("Stray");
  stray->AddComponent<Queue>();
  engine::Destroy(stray);
  world.Step();
  EXPECT_EQ(Queue::Instance(), nullptr);
  EXPECT_TRUE(world.Logged(kDestroyedQueue));
}

// The outer read is still creating the component when its Awake reads again, so the same thread
// must be able to pass the lock twice. The inner read also has to return the component under
// construction and not make a second one, hence the count of 1.
TEST_F(WorldTest, SingletonReadInsideTheCreationOfItsOwnTypeDoesNotDeadlock) {
  Curious* c = Curious::Instance();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->seenInAwake, c);
  EXPECT_EQ(Curious::Instance(), c);
  EXPECT_EQ(engine::FindObjectsOfType<Curious>().size(), 1u);
}

}  // namespace

// These registered names are the ones expected in the log texts and in the object name "~Queue".
ORCHARD_REGISTER_TYPE(Queue, "Queue")
ORCHARD_REGISTER_TYPE(Shop, "Shop")
ORCHARD_REGISTER_TYPE(Curious, "Curious")
