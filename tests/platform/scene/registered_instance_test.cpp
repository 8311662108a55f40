// The registered instance behind a static Instance(): who wins among several, what a lookup
// remembers, and that a gone instance never answers (destroyed, scene unloaded, engine ended).

#include <gtest/gtest.h>

#include <string>

#include "platform/scene/destroy.h"
#include "platform/scene/registered_instance.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::RegisteredInstance;
using engine::SceneManager;

struct Manager : engine::Behaviour {};

class RegisteredInstanceTest : public engine::testing::WorldTest {
 protected:
  RegisteredInstance<Manager> instance;
};

TEST_F(RegisteredInstanceTest, FirstRegisteredWinsOverLaterOnesAndOverTheFirstFound) {
  EXPECT_EQ(instance.Lookup(), nullptr);
  EXPECT_EQ(instance.RegisteredOrFound(), nullptr);

  Manager* first = world.Add<Manager>("First");
  Manager* second = world.Add<Manager>("Second");
  EXPECT_TRUE(instance.Register(*second));
  EXPECT_TRUE(instance.Register(*second)) << "registering again is no conflict";
  EXPECT_FALSE(instance.Register(*first));
  EXPECT_EQ(instance.Registered(), second);
  EXPECT_EQ(instance.Lookup(), second) << "the scene's first one does not replace it";
  EXPECT_EQ(instance.RegisteredOrFound(), second);
}

// The two searching lookups differ only in whether what they find is then registered.
TEST_F(RegisteredInstanceTest, LookupRemembersWhatItFindsRegisteredOrFoundDoesNot) {
  Manager* found = world.Add<Manager>("Found");
  Manager* later = world.Add<Manager>("Later");

  EXPECT_EQ(instance.RegisteredOrFound(), found);
  EXPECT_EQ(instance.Registered(), nullptr);
  EXPECT_TRUE(instance.Register(*later));
  EXPECT_EQ(instance.RegisteredOrFound(), later);

  RegisteredInstance<Manager> looked;
  EXPECT_EQ(looked.Lookup(), found);
  EXPECT_EQ(looked.Registered(), found);
  EXPECT_FALSE(looked.Register(*later));
}

TEST_F(RegisteredInstanceTest, DestroyedInstanceIsNeverHandedOutAndTheNextOneIsFound) {
  Manager* first = world.Add<Manager>("First");
  Manager* second = world.Add<Manager>("Second");
  ASSERT_TRUE(instance.Register(*first));

  engine::Destroy(first->gameObject());
  EXPECT_EQ(instance.Registered(), first) << "alive until the end of the frame";
  world.Step();
  EXPECT_EQ(instance.Registered(), nullptr);
  EXPECT_EQ(instance.Lookup(), second);

  // A slot freed at once and reused by a new object must not read as the old instance.
  engine::DestroyImmediate(second->gameObject());
  world.Add<Manager>("Third");
  EXPECT_EQ(instance.Registered(), nullptr);
  EXPECT_TRUE(instance.Register(*world.Add<Manager>("Fourth")));
}

TEST_F(RegisteredInstanceTest, SceneChangeDropsTheSceneInstanceButNotAKeptOne) {
  SceneManager::SetBuildList({"Clinic", "Ward"});
  SceneManager::SetContentLoader([this](const std::string& name, engine::Scene& into) {
    GameObject* go = world.engine().CreateLooseObject(name);
    go->AddComponent<Manager>();
    world.engine().AttachToScene(*go, into);
    return true;
  });
  SceneManager::LoadScene("Clinic");
  world.Step();
  Manager* clinic = instance.Lookup();
  ASSERT_NE(clinic, nullptr);
  EXPECT_EQ(clinic->gameObject()->name, "Clinic");

  SceneManager::LoadScene("Ward");
  world.Step();
  Manager* ward = instance.Lookup();
  ASSERT_NE(ward, nullptr);
  EXPECT_EQ(ward->gameObject()->name, "Ward");

  engine::DontDestroyOnLoad(ward->gameObject());
  SceneManager::LoadScene("Clinic");
  world.Step();
  EXPECT_EQ(instance.Lookup(), ward) << "kept across the change, still registered";
}

// The helper sits in statics, which outlive an engine; tests run many engines in one process.
TEST(RegisteredInstanceAcrossEngines, InstanceOfAnEndedEngineReadsAsNone) {
  static RegisteredInstance<Manager> instance;
  {
    engine::testing::World first;
    ASSERT_TRUE(instance.Register(*first.Add<Manager>("Old")));
  }
  engine::testing::World second;
  EXPECT_EQ(instance.Registered(), nullptr);
  Manager* fresh = second.Add<Manager>("New");
  EXPECT_EQ(instance.Lookup(), fresh);
}

}  // namespace
