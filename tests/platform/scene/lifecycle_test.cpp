// The behaviour lifecycle and the order of one frame, journaled hook by hook.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "recorder.h"
#include "support/world.h"

// One lifecycle case clones a Recorder through Instantiate. OtherRecorder and StepCounter are
// added directly and have no entry here.
ORCHARD_REGISTER_TYPE(scene_test::Recorder, "SceneTest::Recorder")

namespace {

using engine::GameObject;
using engine::Time;
using engine::testing::World;
using scene_test::Journal;
using scene_test::Recorder;
using Lines = std::vector<std::string>;

constexpr const char* kFrameEnd = "|";

// One frame, closed by a marker in the journal.
void Frame(World& w) {
  // The marker is pushed after Step returns, so everything the frame ran, including destruction at
  // its end, stands before the bar.
  w.Step();
  Journal().push_back(kFrameEnd);
}

// The journal without FixedUpdate and LateUpdate, which the frame-order tests pin on their own.
Lines TakeFrames() {
  // Taking the lines also empties the journal. The filter looks at the hook suffix, so "A.Update"
  // stays, as do markers such as "|" and "asked".
  Lines out;
  for (auto& line : scene_test::TakeJournal()) {
    if (!line.ends_with(".FixedUpdate") && !line.ends_with(".LateUpdate")) out.push_back(line);
  }
  return out;
}

Recorder* AddRecorder(World& w, const char* name, engine::Transform* parent = nullptr) {
  return w.Add<Recorder>(name, parent);
}

struct LifecycleCase {
  // Becomes part of the test name, so it must be unique in its table and hold just letters and
  // digits.
  const char* name;
  std::function<void(World&)> script;
  Lines expected;
};

const LifecycleCase kLifecycle[] = {
    {"ActiveObjectWakesAtOnceAndStartsNextFrame",
     [](World& w) {
       // Awake and OnEnable run inside this call, before any frame. Start waits for the first
       // frame and is absent from the second.
       AddRecorder(w, "A");
       Frame(w);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "|", "A.Update", "|"}},
    {"InactiveObjectWakesAtFirstActivation",
     [](World& w) {
       GameObject* go = w.Create("A");
       // The object has to be inactive before the Recorder is added, otherwise Awake would run
       // inside AddComponent.
       go->SetActive(false);
       go->AddComponent<Recorder>();
       Frame(w);
       go->SetActive(true);
       Frame(w);
     },
     {"|", "A.Awake", "A.OnEnable", "A.Start", "A.Update", "|"}},
    {"DisabledBehaviourStillAwakesWithItsObject",
     [](World& w) {
       GameObject* go = w.Create("A");
       go->SetActive(false);
       Recorder* r = go->AddComponent<Recorder>();
       // Disabled before its object was ever active, the behaviour gets Awake on activation but
       // neither OnEnable nor Start. Both follow once it is enabled.
       r->SetEnabled(false);
       go->SetActive(true);
       Frame(w);
       r->SetEnabled(true);
       Frame(w);
       Frame(w);
     },
     {"A.Awake", "|", "A.OnEnable", "A.Start", "A.Update", "|", "A.Update", "|"}},
    {"DisabledBeforeItsFirstFrameStartsOnlyOnceEnabled",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       // OnEnable has already run inside AddRecorder, so OnDisable answers it here. Start stays
       // owed through two silent frames and runs in the third.
       r->SetEnabled(false);
       Frame(w);
       Frame(w);
       r->SetEnabled(true);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.OnDisable", "|", "|", "A.OnEnable", "A.Start", "A.Update", "|"}},
    {"ReEnablingNeverRepeatsAwakeOrStart",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       Frame(w);
       r->SetEnabled(false);
       // Setting the value it already has does nothing: the journal shows one OnDisable here and
       // one OnEnable for the repeated call below.
       r->SetEnabled(false);
       Frame(w);
       r->SetEnabled(true);
       r->SetEnabled(true);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "|", "A.OnDisable", "|", "A.OnEnable",
      "A.Update", "|"}},
    {"DeactivatingTheObjectDisablesItsBehaviours",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       Frame(w);
       r->gameObject()->SetActive(false);
       Frame(w);
       r->gameObject()->SetActive(true);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "|", "A.OnDisable", "|", "A.OnEnable",
      "A.Update", "|"}},
    {"DisabledBehaviourIgnoresObjectActivation",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       // The behaviour's own flag is separate from the object's. With it off, switching the object
       // off and on adds no hooks and brings no Start.
       r->SetEnabled(false);
       r->gameObject()->SetActive(false);
       r->gameObject()->SetActive(true);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.OnDisable", "|"}},
    {"ChildrenFollowTheirParentsActivation",
     [](World& w) {
       Recorder* p = AddRecorder(w, "P");
       AddRecorder(w, "C", p->transform());
       Frame(w);
       // One call on the parent reaches the child as well, and in both directions P's hook runs
       // before C's.
       p->gameObject()->SetActive(false);
       Frame(w);
       p->gameObject()->SetActive(true);
       Frame(w);
     },
     {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start", "P.Update",
      "C.Update", "|", "P.OnDisable", "C.OnDisable", "|", "P.OnEnable", "C.OnEnable", "P.Update",
      "C.Update", "|"}},
    {"ChildOfAnInactiveParentWakesWithIt",
     [](World& w) {
       GameObject* p = w.Create("P");
       p->SetActive(false);
       AddRecorder(w, "C", p->transform());
       // P gets its Recorder after C got one, yet P wakes first: the order follows the hierarchy,
       // not the time of adding.
       p->AddComponent<Recorder>();
       Frame(w);
       p->SetActive(true);
       Frame(w);
     },
     {"|", "P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start", "P.Update",
      "C.Update", "|"}},
    {"InactiveChildSleepsThroughItsParentWaking",
     [](World& w) {
       GameObject* p = w.Create("P");
       p->SetActive(false);
       GameObject* c = w.Create("C", p->transform());
       // The child's own flag is off, so activating P does not reach its Recorder, and C writes
       // nothing at all.
       c->SetActive(false);
       c->AddComponent<Recorder>();
       p->AddComponent<Recorder>();
       p->SetActive(true);
       Frame(w);
     },
     {"P.Awake", "P.OnEnable", "P.Start", "P.Update", "|"}},
    {"EachBehaviourOfAnObjectGetsAwakeThenOnEnable",
     [](World& w) {
       GameObject* go = w.Create("A");
       go->SetActive(false);
       go->AddComponent<Recorder>();
       // The second recorder on the object journals as "A#2". Awake and OnEnable run as a pair per
       // behaviour, not all Awakes first. No frame is stepped, so the expected list has no bar.
       go->AddComponent<scene_test::OtherRecorder>();
       go->SetActive(true);
     },
     {"A.Awake", "A.OnEnable", "A#2.Awake", "A#2.OnEnable"}},
    {"DestroyRunsOnDisableThenOnDestroyAtFrameEndChildrenFirst",
     [](World& w) {
       Recorder* p = AddRecorder(w, "P");
       AddRecorder(w, "C", p->transform());
       Frame(w);
       // Destroy only queues the object: "asked" comes before any teardown hook, and both objects
       // still get an Update. Then C is torn down before P, the reverse of the waking order.
       engine::Destroy(p->gameObject());
       Journal().push_back("asked");
       Frame(w);
     },
     {"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start", "P.Update",
      "C.Update", "|", "asked", "P.Update", "C.Update", "C.OnDisable", "C.OnDestroy", "P.OnDisable",
      "P.OnDestroy", "|"}},
    {"NoOnDestroyWithoutAwake",
     [](World& w) {
       GameObject* go = w.Create("A");
       go->SetActive(false);
       go->AddComponent<Recorder>();
       // The object was never active, so its Recorder never had Awake, and the teardown hooks stay
       // silent too.
       engine::Destroy(go);
       Frame(w);
     },
     {"|"}},
    {"DeactivatedThenDestroyedGetsOnlyOnDestroy",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       r->gameObject()->SetActive(false);
       // OnDisable already ran when the object was deactivated, so destruction must not repeat it.
       engine::Destroy(r->gameObject());
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnDestroy", "|"}},
    {"DisabledBehaviourDestroyedGetsOnlyOnDestroy",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       Frame(w);
       r->SetEnabled(false);
       // Destroys the component alone, not its object, and follows the same rule: OnDisable is not
       // run twice.
       engine::Destroy(r);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "|", "A.OnDisable", "A.OnDestroy", "|"}},
    {"DestroyedObjectLivesOutItsFrame",
     [](World& w) {
       Recorder* r = AddRecorder(w, "A");
       // Asked before the first frame, destruction still lets Start and Update run. The empty
       // second frame shows that A is gone.
       engine::Destroy(r->gameObject());
       Frame(w);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.OnDisable", "A.OnDestroy", "|", "|"}},
    {"InstantiateWakesBeforeReturningAndStartsNextFrame",
     [](World& w) {
       // The template lies outside the scene, so adding a Recorder to it wakes nothing and
       // "template" is the first line. The copy journals under the same name, Seed.
       GameObject* tmpl = w.engine().CreateLooseObject("Seed");
       tmpl->AddComponent<Recorder>();
       Journal().push_back("template");
       engine::Instantiate(*tmpl);
       Journal().push_back("returned");
       Frame(w);
     },
     {"template", "Seed.Awake", "Seed.OnEnable", "returned", "Seed.Start", "Seed.Update", "|"}},
    {"AddedDuringStartWakesAtOnceAndStartsNextFrame",
     [](World& w) {
       Recorder* a = AddRecorder(w, "A");
       // B wakes inside A's Start but joins neither the Start pass under way nor this frame's
       // Update. Its own Start runs in the next frame, before A's Update.
       a->On("Start", [&w](Recorder&) { AddRecorder(w, "B"); });
       Frame(w);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "B.Awake", "B.OnEnable", "A.Update", "|", "B.Start",
      "A.Update", "B.Update", "|"}},
    {"AddedDuringUpdateSkipsTheRestOfThatFrame",
     [](World& w) {
       Recorder* a = AddRecorder(w, "A");
       // The handler runs again in the second frame, and without this flag it would add another B
       // there. Holding the flag by shared pointer gives copies of the handler one common state.
       auto spawned = std::make_shared<bool>(false);
       a->On("Update", [&w, spawned](Recorder&) {
         if (*spawned) return;
         *spawned = true;
         AddRecorder(w, "B");
       });
       Frame(w);
       Frame(w);
     },
     {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "B.Awake", "B.OnEnable", "|", "B.Start",
      "A.Update", "B.Update", "|"}},
};

class LifecycleTableTest : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleTableTest, JournalMatches) {
  // Declared outside the block so that it outlives the World. The lines are taken while the World
  // is still alive, which keeps its destruction out of the comparison.
  Lines got;
  {
    World world;
    scene_test::TakeJournal();
    GetParam().script(world);
    got = TakeFrames();
  }
  EXPECT_EQ(got, GetParam().expected);
  // Drops whatever the World's destruction may have written, so it cannot leak into a later test.
  scene_test::TakeJournal();
}

INSTANTIATE_TEST_SUITE_P(Scene, LifecycleTableTest, ::testing::ValuesIn(kLifecycle),
                         [](const auto& info) { return std::string(info.param.name); });

class FrameOrderTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override { scene_test::TakeJournal(); }
  void TearDown() override { scene_test::TakeJournal(); }
};

TEST_F(FrameOrderTest, FixedThenStartThenUpdateThenLate) {
  AddRecorder(world, "A");
  world.Step();  // no fixed step yet: 1/60 s < 0.02 s
  // Brings the total to 0.033 s: one fixed step, 0.013 s left. The measured frame adds 0.017 s,
  // which makes 0.03 s and again exactly one fixed step.
  world.Step();
  scene_test::TakeJournal();
  AddRecorder(world, "B");
  // Removes B's Awake and OnEnable. B then misses FixedUpdate in the measured frame, because fixed
  // steps come before its Start.
  scene_test::TakeJournal();
  world.Step();
  EXPECT_EQ(scene_test::TakeJournal(), (Lines{"A.FixedUpdate", "B.Start", "A.Update", "B.Update",
                                              "A.LateUpdate", "B.LateUpdate"}));
}

TEST_F(FrameOrderTest, FirstFrameOfACreatedObject) {
  AddRecorder(world, "A");
  world.Step(0.05);  // two fixed steps, before A has started
  EXPECT_EQ(scene_test::TakeJournal(),
            (Lines{"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
  world.Step(0.05);  // 0.01 carried over: three steps
  EXPECT_EQ(scene_test::TakeJournal(),
            (Lines{"A.FixedUpdate", "A.FixedUpdate", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
}

// Counts fixed steps per frame and checks the time each hook sees.
struct StepCounter : engine::Behaviour {
  std::vector<int> perFrame;
  // Fixed steps seen since the last Update. They run before Update in the same frame, so Update
  // can store the count and reset it.
  int current = 0;
  // -1 marks a hook that has not run, which no real delta could be mistaken for.
  float fixedDelta = -1.f;
  float frameDelta = -1.f;
  void FixedUpdate() override {
    ++current;
    // Inside a fixed step deltaTime holds the fixed step length; in Update it holds the scaled
    // frame time.
    fixedDelta = Time::deltaTime;
    EXPECT_TRUE(Time::inFixedTimeStep);
  }
  void Update() override {
    perFrame.push_back(current);
    current = 0;
    frameDelta = Time::deltaTime;
    EXPECT_FALSE(Time::inFixedTimeStep);
  }
};

struct FixedCase {
  const char* name;
  double frame;
  float timeScale;
  int frames;
  std::vector<int> perFrame;  // fixed steps in each frame after the one that ran Start
};

// Counts follow from total scaled time divided by 0.02 s, rounded down. Thirtieths reach 1, 3, 5
// and 6 steps after one to four frames; without the first frame that gives 2, 2, 1. The 5 s jump
// is cut to 1/3 s a frame, so totals of 16, 33, 50 and 66 give 17, 17, 16.
const FixedCase kFixed[] = {
    {"SixtiethsGiveFiveInSix", 1.0 / 60, 1.f, 12, {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0}},
    {"ThirtiethsAlternateOneAndTwo", 1.0 / 30, 1.f, 6, {2, 2, 1, 2, 2, 1}},
    {"ExactFiftiethsGiveOneEach", 0.02, 1.f, 5, {1, 1, 1, 1, 1}},
    {"TenthGivesFive", 0.1, 1.f, 2, {5, 5}},
    {"HalfSpeedHalvesTheSteps", 1.0 / 60, 0.5f, 12, {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0}},
    {"ClockJumpIsCappedAtAThird", 5.0, 1.f, 3, {17, 17, 16}},
    {"TimeScaleZeroRunsNone", 1.0 / 60, 0.f, 30, std::vector<int>(30, 0)},
};

class FixedStepTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedStepTest, StepsPerFrame) {
  const FixedCase& c = GetParam();
  World world;
  auto* counter = world.Add<StepCounter>("Counter");
  // Set before the first Step so that the time carried over from that frame is scaled too;
  // otherwise the half-speed row would begin with too much left over.
  Time::timeScale = c.timeScale;
  world.Step(c.frame);  // Start, and the first Update: the counter was not in the list yet
  // Forgets the first frame's entry but not its leftover time. With thirtieths 0.013 s remains, so
  // the next frame has 0.047 s and runs two steps.
  counter->perFrame.clear();
  for (int i = 0; i < c.frames; ++i) world.Step(c.frame);
  EXPECT_EQ(counter->perFrame, c.perFrame);
  // At scale zero FixedUpdate never runs and fixedDelta would still be -1.
  if (c.timeScale > 0) {
    EXPECT_FLOAT_EQ(counter->fixedDelta, Time::fixedDeltaTime);
    // The frame is capped first and scaled afterwards: 5 s gives 1/3 s, and a sixtieth at half
    // speed gives 1/120 s. The fixed delta above stays unscaled.
    EXPECT_FLOAT_EQ(counter->frameDelta,
                    static_cast<float>(std::min(c.frame, 1.0 / 3)) * c.timeScale);
  }
}

INSTANTIATE_TEST_SUITE_P(Scene, FixedStepTest, ::testing::ValuesIn(kFixed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
