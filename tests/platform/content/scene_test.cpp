// Scenes: the build list, single and additive loads on the frame clock, the persistent scene,
// failed loads.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::LoadSceneMode;
using engine::Ref;
using engine::SceneManager;

// Asks SceneManager for loads and unloads in a world that starts in the scene "Ward", then steps
// frames and checks when the change happens, what is destroyed and what stays. Observations arrive
// by three routes: Tracker components write their hooks to this global, the fixture's sceneLoaded
// handler fills loads, and Asker and Waiter sample from inside the frame loop. The hook list is
// global because scene loading creates the Trackers, so no test can hand them a pointer. Requests
// are deferred, so a test has to step the world before it looks for the result.
std::vector<std::string> gHooks;

struct Tracker : engine::Behaviour {
  void Awake() override { gHooks.push_back("Awake " + gameObject()->name); }
  void OnDestroy() override { gHooks.push_back("OnDestroy " + gameObject()->name); }
};
// Scene files refer to the component by this name, as the error text expected for "Broken" shows.
// Asker and Waiter are added from code instead.
ORCHARD_REGISTER_TYPE(Tracker, "Scenes::Tracker")

// Asks for a load from its own Update and samples the operation every frame after.
struct Asker : engine::Behaviour {
  std::string scene;
  // Picks LoadScene, which hands back no operation. In that case op stays default-constructed,
  // though LateUpdate goes on sampling it.
  bool sync = false;
  bool asked = false;
  engine::AsyncOperation op;
  std::vector<float> progress;  // LateUpdate samples, first one in the asking frame
  std::vector<bool> done;
  std::vector<std::string> activeAtLate;
  void Update() override {
    // Update runs again in later frames; without this check each of them would ask for another
    // load.
    if (asked) return;
    asked = true;
    if (sync) {
      SceneManager::LoadScene(scene);
    } else {
      op = SceneManager::LoadSceneAsync(scene);
    }
  }
  void LateUpdate() override {
    progress.push_back(op.progress());
    done.push_back(op.isDone());
    // Stores the name and not the scene pointer, because a single load replaces the active scene
    // before the test reads the samples.
    activeAtLate.push_back(SceneManager::GetActiveScene()->name());
  }
};

// Awaits a load from a routine.
struct Waiter : engine::Behaviour {
  // -1 means "not reached yet". The test waits for resumedFrame to become 0 or more.
  std::int64_t askedFrame = -1;
  std::int64_t resumedFrame = -1;
  bool doneAtResume = false;
  std::string activeAtResume;
  // The name is taken by value, so it lives in the coroutine's own frame and does not depend on
  // the caller's temporary string.
  engine::Routine Go(std::string name, LoadSceneMode mode) {
    askedFrame = engine::Time::frameCount;
    engine::AsyncOperation op = SceneManager::LoadSceneAsync(name, mode);
    co_await op;
    // Read directly after the await, so it holds the frame in which the routine went on, with no
    // further wait in between.
    resumedFrame = engine::Time::frameCount;
    doneAtResume = op.isDone();
    activeAtResume = SceneManager::GetActiveScene()->name();
  }
};

std::filesystem::path DataDir() {
  return engine::testing::SourceDir() / "tests/platform/content/data";
}

// Keeps a copy of the scene's name, which stays readable after the scene has been unloaded.
struct LoadRecord {
  std::string scene;
  LoadSceneMode mode;
};

class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gHooks.clear();
    // The handler captures the fixture, so TearDown has to disconnect it before the fixture is
    // destroyed.
    token_ = SceneManager::sceneLoaded().Connect([this](engine::Scene& s, LoadSceneMode m) {
      loads.push_back({s.name(), m});
    });
    ASSERT_TRUE(world.LoadScene("Ward"));
    ward = GameObject::Find("WardRoot");
    ASSERT_TRUE(ward);
    // Drops whatever loading Ward recorded. Tests can then expect exactly one load, or an empty
    // hook list, from their own requests.
    loads.clear();
    gHooks.clear();
    world.ClearLogs();
  }
  void TearDown() override { SceneManager::sceneLoaded().Disconnect(token_); }

  // Makes an object that outlives a single load. Asker and Waiter need that: they go on running
  // after Ward and its objects are gone.
  GameObject* Persistent(const char* name) {
    GameObject* go = world.Create(name);
    engine::DontDestroyOnLoad(go);
    return go;
  }

  engine::testing::World world{{.contentDir = DataDir()}};
  // A Ref turns false once its object is destroyed, so a test can ask whether Ward is still there
  // without touching a dangling pointer.
  Ref<GameObject> ward;
  std::vector<LoadRecord> loads;

 private:
  engine::Connection token_{};
};

TEST_F(SceneTest, BuildListComesFromBuildJson) {
  EXPECT_EQ(SceneManager::sceneCountInBuildSettings(), 4);
  EXPECT_EQ(SceneManager::GetSceneNameByBuildIndex(0), "Ward");
  EXPECT_EQ(SceneManager::GetSceneNameByBuildIndex(2), "Garden");
  // With four scenes the valid indexes are 0 to 3, so 4 is the first one past the end. It gives an
  // empty name, just as an unknown name below gives -1.
  EXPECT_EQ(SceneManager::GetSceneNameByBuildIndex(4), "");
  EXPECT_EQ(SceneManager::GetBuildIndexByName("Theatre"), 1);
  EXPECT_EQ(SceneManager::GetBuildIndexByName("Nowhere"), -1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Ward");
  EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 0);
  // The template instance inside the scene came along.
  EXPECT_NE(GameObject::Find("WardRoot/Bed/Pillow"), nullptr);
}

TEST_F(SceneTest, AsyncSingleLoadReportsProgressThenActivates) {
  engine::AsyncOperation op = SceneManager::LoadSceneAsync("Theatre");
  EXPECT_FALSE(op.isDone());
  EXPECT_FLOAT_EQ(op.progress(), 0);

  world.Step();  // built, not yet activated
  EXPECT_FALSE(op.isDone());
  EXPECT_GT(op.progress(), 0);
  // Progress stays at or below 0.9 until activation; 1 is seen together with isDone.
  EXPECT_LE(op.progress(), 0.9f);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Ward");
  EXPECT_TRUE(ward);
  // Between building and activation the new objects cannot be found and their Awake has not run,
  // while Ward is still whole.
  EXPECT_EQ(GameObject::Find("TheatreRoot"), nullptr);
  EXPECT_TRUE(gHooks.empty());

  world.Step();
  EXPECT_TRUE(op.isDone());
  EXPECT_FALSE(op.failed());
  EXPECT_FLOAT_EQ(op.progress(), 1);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Theatre");
  EXPECT_EQ(SceneManager::GetActiveScene()->buildIndex(), 1);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_FALSE(ward);
  EXPECT_NE(GameObject::Find("TheatreRoot"), nullptr);
  EXPECT_NE(GameObject::Find("Lamp"), nullptr);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].scene, "Theatre");
  EXPECT_EQ(loads[0].mode, LoadSceneMode::Single);
  // Fixes the order across the switch: the old scene's OnDestroy calls come before the new scene's
  // Awake, and the child Bed goes before its parent WardRoot.
  EXPECT_EQ(gHooks,
            (std::vector<std::string>{"OnDestroy Bed", "OnDestroy WardRoot", "Awake TheatreRoot"}));
}

TEST_F(SceneTest, AnOperationAskedInAFrameIsNeverDoneInThatFrame) {
  auto* asker = Persistent("Asker")->AddComponent<Asker>();
  asker->scene = "Theatre";
  world.Step();  // Start
  world.RunFor(4 * engine::testing::kFrame);
  // Makes sure the samples at indexes 0 and 1 exist and that back() is a later one.
  ASSERT_GE(asker->done.size(), 3u);
  EXPECT_FALSE(asker->done[0]);
  // The frame after the request is still too early: an async load takes one step to build and
  // another to activate.
  EXPECT_FALSE(asker->done[1]);
  EXPECT_TRUE(asker->done.back());
  for (float p : asker->progress) {
    EXPECT_GE(p, 0);
    EXPECT_LE(p, 1);
  }
  EXPECT_LE(asker->progress[1], 0.9f);
  EXPECT_EQ(asker->activeAtLate[0], "Ward");
  EXPECT_EQ(asker->activeAtLate.back(), "Theatre");
}

TEST_F(SceneTest, LoadSceneCompletesAtTheEndOfTheAskingFrame) {
  auto* asker = Persistent("Asker")->AddComponent<Asker>();
  asker->scene = "Theatre";
  asker->sync = true;
  world.Step();  // Start; Update asks
  ASSERT_EQ(asker->activeAtLate.size(), 1u);
  EXPECT_EQ(asker->activeAtLate[0], "Ward");  // still the old one in its own LateUpdate
  // The switch happened within the same step, but after LateUpdate had taken its sample.
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Theatre");
  EXPECT_FALSE(ward);
  ASSERT_EQ(loads.size(), 1u);
}

TEST_F(SceneTest, ARoutineAwaitsTheOperation) {
  auto* waiter = Persistent("Waiter")->AddComponent<Waiter>();
  // The routine runs on a persistent object, since the load it awaits destroys the objects of
  // Ward.
  waiter->StartRoutine(waiter->Go("Theatre", LoadSceneMode::Single));
  ASSERT_TRUE(world.RunUntil([&] { return waiter->resumedFrame >= 0; }, 1.0));
  EXPECT_GT(waiter->resumedFrame, waiter->askedFrame);
  EXPECT_TRUE(waiter->doneAtResume);
  EXPECT_EQ(waiter->activeAtResume, "Theatre");
}

TEST_F(SceneTest, SingleLoadKeepsOnlyDontDestroyOnLoadObjects) {
  GameObject* keeper = Persistent("Keeper");
  // The raw pointer is used after the load, so this Ref has to confirm first that the object still
  // exists.
  Ref<GameObject> keeperRef(keeper);
  Ref<GameObject> local(world.Create("Local"));
  ASSERT_EQ(keeper->scene(), &world.engine().PersistentScene());
  EXPECT_EQ(keeper->scene()->name(), engine::kPersistentSceneName);

  SceneManager::LoadScene("Theatre");
  EXPECT_TRUE(local);  // deferred to the end of the frame
  world.Step();
  EXPECT_FALSE(local);
  EXPECT_FALSE(ward);
  ASSERT_TRUE(keeperRef);
  EXPECT_EQ(keeper->scene(), &world.engine().PersistentScene());
  EXPECT_TRUE(keeper->activeInHierarchy());
  EXPECT_EQ(GameObject::Find("Keeper"), keeper);

  // A second switch shows that surviving one load does not use up the protection.
  SceneManager::LoadScene("Garden");
  world.Step();
  EXPECT_TRUE(keeperRef);
  EXPECT_EQ(GameObject::Find("TheatreRoot"), nullptr);
}

TEST_F(SceneTest, AdditiveLoadKeepsTheRunningScene) {
  engine::AsyncOperation op = SceneManager::LoadSceneAsync("Garden", LoadSceneMode::Additive);
  ASSERT_TRUE(world.RunUntil([&] { return op.isDone(); }, 1.0));
  EXPECT_TRUE(ward);
  EXPECT_EQ(SceneManager::sceneCount(), 2);
  // An additive load leaves the active scene as it was, even though Garden is now loaded beside
  // it.
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Ward");
  ASSERT_NE(SceneManager::GetSceneByName("Garden"), nullptr);
  EXPECT_EQ(SceneManager::GetSceneByName("Garden")->buildIndex(), 2);
  EXPECT_NE(GameObject::Find("GardenRoot"), nullptr);
  ASSERT_EQ(loads.size(), 1u);
  EXPECT_EQ(loads[0].mode, LoadSceneMode::Additive);

  // A single load then clears both.
  SceneManager::LoadScene("Theatre");
  world.Step();
  EXPECT_FALSE(ward);
  EXPECT_EQ(GameObject::Find("GardenRoot"), nullptr);
  EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(SceneTest, SingleLoadsBackToBackEndInTheLastOne) {
  engine::AsyncOperation first = SceneManager::LoadSceneAsync("Theatre");
  engine::AsyncOperation second = SceneManager::LoadSceneAsync("Garden");
  // Waits for both, as the two operations need not finish in the same frame.
  ASSERT_TRUE(world.RunUntil([&] { return first.isDone() && second.isDone(); }, 1.0));
  world.Step();
  // The first load counts as successful although the second one replaces its scene.
  EXPECT_FALSE(first.failed());
  EXPECT_FALSE(second.failed());
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Garden");
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  EXPECT_EQ(GameObject::Find("TheatreRoot"), nullptr);
  EXPECT_NE(GameObject::Find("GardenRoot"), nullptr);
}

TEST_F(SceneTest, UnloadingAStillLoadingSceneLeavesItsLoadAlone) {
  engine::AsyncOperation load = SceneManager::LoadSceneAsync("Garden", LoadSceneMode::Additive);
  // Asked while Garden is still on its way in. The request fails on its own and does not cancel
  // the pending load.
  engine::AsyncOperation unload = SceneManager::UnloadSceneAsync("Garden");
  ASSERT_TRUE(world.RunUntil([&] { return load.isDone() && unload.isDone(); }, 1.0));
  EXPECT_TRUE(unload.failed());
  EXPECT_TRUE(world.Logged("Scene 'Garden' cannot be unloaded: it is not loaded"));
  EXPECT_FALSE(load.failed());
  EXPECT_NE(GameObject::Find("GardenRoot"), nullptr);

  // The same request succeeds now that Garden is loaded, and a single step completes it.
  engine::AsyncOperation again = SceneManager::UnloadSceneAsync("Garden");
  world.Step();
  EXPECT_TRUE(again.isDone());
  EXPECT_FALSE(again.failed());
  EXPECT_EQ(GameObject::Find("GardenRoot"), nullptr);
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Ward");
}

TEST_F(SceneTest, UnknownOrBrokenScenesLoadNothingAndTheRunningSceneStays) {
  struct Case {
    const char* name;
    std::string logged;
  };
  // The log message starts with the file's full path, so the expected text is built from the same
  // directory the world reads.
  const std::string brokenFile = (DataDir() / "scenes" / "Broken.scene.json").string();
  const Case cases[] = {
      {"Nowhere", "Scene 'Nowhere' couldn't be loaded because it is not in the build list"},
      {"Broken", brokenFile + ": BrokenRoot: Scenes::Tracker.missing: unknown field"},
  };
  // Counted with Ward already loaded. Comparing against it after each attempt catches objects left
  // behind by a scene that failed partway.
  const std::size_t liveBefore = engine::detail::gObjects.LiveCount();
  for (const Case& c : cases) {
    // Each bad scene is tried both ways, four runs in one world, so a failed attempt must not
    // upset the next one.
    for (bool sync : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (sync ? " sync" : " async"));
      world.ClearLogs();
      engine::AsyncOperation op;
      if (sync) {
        SceneManager::LoadScene(c.name);
      } else {
        op = SceneManager::LoadSceneAsync(c.name);
        // Even a name missing from the build list does not fail on the spot; the operation ends in
        // a later step, like a successful one.
        EXPECT_FALSE(op.isDone());
      }
      world.Step();
      world.Step();
      EXPECT_TRUE(world.Logged(c.logged)) << (world.logs().empty() ? "" : world.logs()[0].text);
      if (!sync) {
        EXPECT_TRUE(op.isDone());
        EXPECT_TRUE(op.failed());
      }
      EXPECT_EQ(SceneManager::GetActiveScene()->name(), "Ward");
      EXPECT_EQ(SceneManager::sceneCount(), 1);
      EXPECT_TRUE(ward);
      EXPECT_TRUE(ward->activeInHierarchy());
      EXPECT_EQ(engine::detail::gObjects.LiveCount(), liveBefore);
      EXPECT_TRUE(loads.empty());
      EXPECT_TRUE(gHooks.empty());
    }
  }
}

}  // namespace
