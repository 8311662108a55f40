// Destruction: deferred to the end of the frame, delayed by game time, or at once; what goes with
// an object; and safety when hooks destroy or create while the frame walks its lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "recorder.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::RefBase;
using engine::Time;
using engine::Transform;
using engine::testing::World;
using scene_test::Journal;
using scene_test::Recorder;
using scene_test::TakeJournal;
using Lines = std::vector<std::string>;

struct Plain : engine::Behaviour {};

class DestroyTest : public engine::testing::WorldTest {
 protected:
  // The journal is not part of the fixture, so it is emptied on both sides of a test to keep lines
  // from one out of the next.
  void SetUp() override { TakeJournal(); }
  void TearDown() override { TakeJournal(); }

  // Parent P with a recorder, child C with a recorder, grandchild G with a plain behaviour.
  struct Tree {
    // Held as Refs because they can be asked after the teardown, when raw pointers would dangle.
    Ref<GameObject> p, c, g;
    Ref<Recorder> pr, cr;
    Ref<Plain> gp;
    Ref<Transform> ct;
  };
  // Adding a recorder runs its Awake and OnEnable at once, so the journal already has lines on
  // return; Start waits for the first frame. Tests that care only about the teardown step once and
  // empty the journal first.
  Tree MakeTree() {
    Tree t;
    t.pr = world.Add<Recorder>("P");
    t.p = t.pr->gameObject();
    t.cr = world.Add<Recorder>("C", t.p->transform());
    t.c = t.cr->gameObject();
    t.ct = t.c->transform();
    t.gp = world.Add<Plain>("G", t.c->transform());
    t.g = t.gp->gameObject();
    return t;
  }
};

TEST_F(DestroyTest, DestroyKeepsTheObjectUntilTheFrameEnds) {
  Tree t = MakeTree();
  world.Step();
  TakeJournal();
  engine::Destroy(t.p.Get());
  EXPECT_TRUE(t.p);
  EXPECT_TRUE(t.p->IsDestroyRequested());
  // The request itself runs no hook; it only marks the object.
  EXPECT_EQ(TakeJournal(), Lines{});
  world.Step();
  // Children are torn down before their parent, and each behaviour gets OnDisable before
  // OnDestroy. TakeEvents leaves the per-frame update lines out, so only these four remain.
  EXPECT_EQ(scene_test::TakeEvents(),
            (Lines{"C.OnDisable", "C.OnDestroy", "P.OnDisable", "P.OnDestroy"}));
  for (const RefBase* r :
       std::initializer_list<const RefBase*>{&t.p, &t.c, &t.g, &t.pr, &t.cr, &t.gp, &t.ct}) {
    EXPECT_FALSE(*r);
  }
  EXPECT_EQ(t.pr.Get(), nullptr);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->rootCount(), 0);
}

TEST_F(DestroyTest, DestroyingAChildLeavesTheParent) {
  Tree t = MakeTree();
  engine::Destroy(t.c.Get());
  world.Step();
  EXPECT_FALSE(t.c);
  EXPECT_FALSE(t.g);
  ASSERT_TRUE(t.p);
  EXPECT_TRUE(t.pr);
  EXPECT_EQ(t.p->transform()->childCount(), 0);
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->rootCount(), 1);
}

TEST_F(DestroyTest, DestroyingAComponentRemovesOnlyIt) {
  Tree t = MakeTree();
  auto* extra = t.c->AddComponent<Plain>();
  world.Step();
  TakeJournal();
  engine::Destroy(t.cr.Get());
  // Until the frame ends the component is still attached and can be found.
  EXPECT_EQ(t.c->GetComponent<Recorder>(), t.cr.Get());
  world.Step();
  EXPECT_EQ(scene_test::TakeEvents(), (Lines{"C.OnDisable", "C.OnDestroy"}));
  EXPECT_FALSE(t.cr);
  ASSERT_TRUE(t.c);
  EXPECT_EQ(t.c->GetComponent<Recorder>(), nullptr);
  EXPECT_EQ(t.c->GetComponent<Plain>(), extra);
  EXPECT_EQ(t.c->components().size(), 2u);  // Transform and Plain
  EXPECT_TRUE(t.g);
  EXPECT_TRUE(t.pr);
}

// Both ways of destroying are refused with a logged error, and the object keeps its Transform.
TEST_F(DestroyTest, TheTransformCannotBeDestroyedAlone) {
  GameObject* go = world.Create("A");
  Ref<Transform> tr = go->transform();
  engine::DestroyImmediate(tr.Get());
  engine::Destroy(tr.Get());
  world.Step();
  EXPECT_TRUE(tr);
  EXPECT_EQ(go->transform(), tr.Get());
  EXPECT_TRUE(
      world.Logged("Destroying the Transform of \"A\" is not allowed; destroy the object instead"));
}

TEST_F(DestroyTest, DestroyImmediateTearsDownAtOnce) {
  Tree t = MakeTree();
  engine::DestroyImmediate(t.p.Get());
  // No frame has run, so the journal opens with the Awake and OnEnable lines of the setup and has
  // no Start. Teardown still calls OnDisable and OnDestroy on behaviours that were never started.
  EXPECT_EQ(scene_test::TakeEvents(),
            (Lines{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "C.OnDisable", "C.OnDestroy",
                   "P.OnDisable", "P.OnDestroy"}));
  EXPECT_FALSE(t.p);
  EXPECT_FALSE(t.g);
  EXPECT_FALSE(t.cr);
  world.Step();
  EXPECT_EQ(TakeJournal(), Lines{});
}

// However often an object is requested, alone or through its parent, its hooks run once. The Ref
// to "B" is passed again after its object is gone, which must be as harmless as a null.
TEST_F(DestroyTest, RepeatedAndNullDestroysAreHarmless) {
  Tree t = MakeTree();
  engine::Destroy(t.p.Get());
  engine::Destroy(t.p.Get());
  engine::Destroy(t.c.Get());  // goes with its parent anyway
  engine::Destroy(nullptr);
  engine::DestroyImmediate(nullptr);
  engine::Destroy(Ref<GameObject>());
  world.Step();
  EXPECT_FALSE(t.p);
  EXPECT_EQ(scene_test::TakeEvents(),
            (Lines{"P.Awake", "P.OnEnable", "C.Awake", "C.OnEnable", "P.Start", "C.Start",
                   "C.OnDisable", "C.OnDestroy", "P.OnDisable", "P.OnDestroy"}));
  Ref<GameObject> gone = world.Create("B");
  engine::DestroyImmediate(gone);
  engine::Destroy(gone);
  engine::DestroyImmediate(gone);
  world.Step();
  EXPECT_FALSE(gone);
}

// The requests overlap, with the grandchild ahead of its root and the child after it, so the frame
// end meets entries whose objects have already gone with an ancestor.
TEST_F(DestroyTest, ChildThenParentInOneFrame) {
  Tree t = MakeTree();
  engine::Destroy(t.g.Get());
  engine::Destroy(t.p.Get());
  engine::Destroy(t.c.Get());
  world.Step();
  EXPECT_FALSE(t.p);
  EXPECT_FALSE(t.c);
  EXPECT_FALSE(t.g);
}

struct DelayCase {
  const char* name;
  float delay;
  float timeScale;
  int frames;  // frames of 1/60 s until the object is gone; 0: never within ten seconds
};

// At 60 frames per second 1.5 s is 90 frames, and half speed doubles that to 180. A delay below
// one frame still ends with the first frame.
const DelayCase kDelays[] = {
    {"OneAndAHalfSeconds", 1.5f, 1.f, 90},  {"HalfSpeedWaitsTwiceAsLong", 1.5f, 0.5f, 180},
    {"FrozenTimeNeverComes", 1.5f, 0.f, 0}, {"ZeroIsTheFrameEnd", 0.f, 1.f, 1},
    {"ShorterThanAFrame", 0.001f, 1.f, 1},
};

class DelayedDestroyTest : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayedDestroyTest, WaitsGameTime) {
  const DelayCase& c = GetParam();
  World world;
  world.Step();
  Time::timeScale = c.timeScale;
  Ref<GameObject> go = world.Create("Doomed");
  engine::Destroy(go, c.delay);
  // A delayed destroy does not show as requested while it is waiting; only a delay of zero sets
  // the flag at once.
  EXPECT_EQ(go->IsDestroyRequested(), c.delay <= 0);
  int frames = 0;
  while (go && frames < 600) {
    world.Step();
    ++frames;
  }
  // An object that outlives all 600 frames is reported as 0, matching the table's value for never.
  EXPECT_EQ(go ? 0 : frames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Scene, DelayedDestroyTest, ::testing::ValuesIn(kDelays),
                         [](const auto& info) { return std::string(info.param.name); });

// Half a second is 30 frames. The delay applies to the behaviour alone, so "A" must still be found
// afterwards.
TEST_F(DestroyTest, DelayedDestroyOfAComponentKeepsTheObject) {
  Ref<Recorder> r = world.Add<Recorder>("A");
  engine::Destroy(r, 0.5f);
  world.RunFor(0.5);
  EXPECT_FALSE(r);
  EXPECT_TRUE(world.Create("probe"));
  EXPECT_NE(GameObject::Find("A"), nullptr);
}

// Three recorders A, B, C walk one Update list in that order; B destroys something mid-walk.
struct MidWalkCase {
  const char* name;
  const char* hook;    // the hook of B that destroys
  const char* target;  // A, B (self), C, or B's behaviour alone ("B:behaviour")
  bool immediate;
  Lines frame;  // the journal of that frame, FixedUpdate left out
};

// An immediate destroy cuts the victim's remaining hooks: killing A from B's Update comes after
// A.Update, so only A.LateUpdate is missing, while killing C also drops C.Update. The others keep
// their places, so nobody is skipped or called twice. Deferred cases show the full frame with the
// teardown at its end.
const MidWalkCase kMidWalk[] = {
    {"ImmediateSelf",
     "Update",
     "B",
     true,
     {"A.Update", "B.Update", "B.OnDisable", "B.OnDestroy", "C.Update", "A.LateUpdate",
      "C.LateUpdate"}},
    {"ImmediateOwnBehaviour",
     "Update",
     "B:behaviour",
     true,
     {"A.Update", "B.Update", "B.OnDisable", "B.OnDestroy", "C.Update", "A.LateUpdate",
      "C.LateUpdate"}},
    {"ImmediateLater",
     "Update",
     "C",
     true,
     {"A.Update", "B.Update", "C.OnDisable", "C.OnDestroy", "A.LateUpdate", "B.LateUpdate"}},
    {"ImmediateEarlier",
     "Update",
     "A",
     true,
     {"A.Update", "B.Update", "A.OnDisable", "A.OnDestroy", "C.Update", "B.LateUpdate",
      "C.LateUpdate"}},
    {"ImmediateInLateUpdate",
     "LateUpdate",
     "C",
     true,
     {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.OnDisable",
      "C.OnDestroy"}},
    {"ImmediateInFixedUpdate",
     "FixedUpdate",
     "A",
     true,
     {"A.OnDisable", "A.OnDestroy", "B.Update", "C.Update", "B.LateUpdate", "C.LateUpdate"}},
    {"DeferredSelf",
     "Update",
     "B",
     false,
     {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate",
      "B.OnDisable", "B.OnDestroy"}},
    {"DeferredEarlier",
     "Update",
     "A",
     false,
     {"A.Update", "B.Update", "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate",
      "A.OnDisable", "A.OnDestroy"}},
};

class MidWalkDestroyTest : public ::testing::TestWithParam<MidWalkCase> {};

// Fixed steps run 50 times a second against 60 frames, so not every frame has one. Dropping those
// lines lets the cases share one form of expected journal.
Lines WithoutFixed(Lines lines) {
  std::erase_if(lines, [](const std::string& l) { return l.ends_with(".FixedUpdate"); });
  return lines;
}

TEST_P(MidWalkDestroyTest, WalkSurvives) {
  const MidWalkCase& c = GetParam();
  World world;
  Recorder* a = world.Add<Recorder>("A");
  Recorder* b = world.Add<Recorder>("B");
  Recorder* cc = world.Add<Recorder>("C");
  world.Step();
  // Two frames get Start out of the way and also set up the fixed step: after two frames 0.033 s
  // has passed, one step, and the third reaches 0.05 s, the second step. The FixedUpdate case
  // depends on that frame having one.
  world.Step();
  TakeJournal();
  const std::string target = c.target;
  // The casts give the branches a common type, since a GameObject pointer and a Recorder pointer
  // do not convert to each other.
  engine::Object* victim = target == "A"   ? static_cast<engine::Object*>(a->gameObject())
                           : target == "C" ? cc->gameObject()
                           : target == "B" ? static_cast<engine::Object*>(b->gameObject())
                                           : b;
  Ref<engine::Object> doomed = victim;
  auto fired = std::make_shared<bool>(false);
  const bool immediate = c.immediate;
  b->On(c.hook, [victim, fired, immediate](Recorder&) {
    // B survives some cases and its hook runs again in the next frame, when victim points to a
    // destroyed object. The flag limits the destroy to the first call.
    if (*fired) return;
    *fired = true;
    if (immediate) {
      engine::DestroyImmediate(victim);
    } else {
      engine::Destroy(victim);
    }
  });
  world.Step();
  EXPECT_EQ(WithoutFixed(TakeJournal()), c.frame);
  EXPECT_FALSE(doomed);
  // The next frame walks only the survivors.
  world.Step();
  // Derived from the case: whoever has no OnDestroy line in the first frame gets an Update and a
  // LateUpdate in the next. Two loops are needed because all the Update lines come before the
  // first LateUpdate.
  Lines next;
  for (const char* who : {"A", "B", "C"}) {
    if (c.frame.end() == std::find(c.frame.begin(), c.frame.end(), std::string(who) + ".OnDestroy"))
      next.push_back(std::string(who) + ".Update");
  }
  for (const char* who : {"A", "B", "C"}) {
    if (c.frame.end() == std::find(c.frame.begin(), c.frame.end(), std::string(who) + ".OnDestroy"))
      next.push_back(std::string(who) + ".LateUpdate");
  }
  EXPECT_EQ(WithoutFixed(TakeJournal()), next);
}

INSTANTIATE_TEST_SUITE_P(Scene, MidWalkDestroyTest, ::testing::ValuesIn(kMidWalk),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DestroyTest, DestroyingEveryoneFromOneUpdate) {
  std::vector<Ref<Recorder>> all;
  for (int i = 0; i < 8; ++i) all.emplace_back(world.Add<Recorder>("R" + std::to_string(i)));
  world.Step();
  auto fired = std::make_shared<bool>(false);
  // R3 acts in the middle of the walk, after R0 to R2 have updated and before R4 to R7, so the
  // walk loses entries on both sides as well as the current one.
  all[3]->On("Update", [&all, fired](Recorder&) {
    if (*fired) return;
    *fired = true;
    for (auto& r : all) {
      if (r) engine::DestroyImmediate(r->gameObject());
    }
  });
  world.Step();
  for (auto& r : all) EXPECT_FALSE(r);
  world.Step();
  EXPECT_EQ(engine::SceneManager::GetActiveScene()->rootCount(), 0);
}

// The hook runs while the frame end is already working through its destroys. A destroy requested
// there is still handled in that frame end, while the object created there survives it.
TEST_F(DestroyTest, OnDestroyMayDestroyAndCreate) {
  Recorder* a = world.Add<Recorder>("A");
  Ref<GameObject> other = world.Create("Other");
  Ref<GameObject> spawned;
  a->On("OnDestroy", [&](Recorder&) {
    engine::Destroy(other);
    spawned = world.Add<Recorder>("Spawned")->gameObject();
  });
  engine::Destroy(a->gameObject());
  world.Step();
  EXPECT_FALSE(other);  // destroyed in the same frame end
  ASSERT_TRUE(spawned);
  TakeJournal();
  world.Step();
  // Awake and OnEnable ran on creation and were emptied from the journal above, so only Start is
  // left for this frame.
  EXPECT_EQ(scene_test::TakeEvents(), Lines{"Spawned.Start"});
}

TEST_F(DestroyTest, CreatingFromEveryHookWaitsForTheNextFrame) {
  Recorder* a = world.Add<Recorder>("A");
  world.Step();
  // The second frame makes the next one contain a fixed step, without which the FixedUpdate hook
  // would not fire and made would stay at 2.
  world.Step();
  int made = 0;
  for (const char* hook : {"FixedUpdate", "Update", "LateUpdate"}) {
    a->On(hook, [this, &made, hook](Recorder& self) {
      // Clears the hook so it creates a single object; otherwise the following frame would create
      // more and add their Awake lines to the expected journal.
      self.On(hook, nullptr);
      ++made;
      world.Add<Recorder>(std::string("From") + hook);
    });
  }
  TakeJournal();
  world.Step();
  EXPECT_EQ(made, 3);
  EXPECT_EQ(scene_test::TakeEvents(),
            (Lines{"FromFixedUpdate.Awake", "FromFixedUpdate.OnEnable", "FromUpdate.Awake",
                   "FromUpdate.OnEnable", "FromLateUpdate.Awake", "FromLateUpdate.OnEnable"}));
  world.Step();
  EXPECT_EQ(scene_test::TakeEvents(),
            (Lines{"FromFixedUpdate.Start", "FromUpdate.Start", "FromLateUpdate.Start"}));
}

// A behaviour that destroys itself at once from the hooks the engine calls outside a walk.
struct SelfCase {
  const char* name;
  const char* hook;
  // True destroys the object with everything on it, false only the behaviour, which leaves the
  // object alive.
  bool wholeObject;
  Lines journal;
};

// None of the journals has an Update line, even when the destroy comes from Start in a frame that
// would go on to update. The OnEnable case shows an extra OnDisable and OnEnable because the test
// toggles the behaviour to fire its hook.
const SelfCase kSelf[] = {
    {"FromStart",
     "Start",
     true,
     {"A.Awake", "A.OnEnable", "A.Start", "A.OnDisable", "A.OnDestroy"}},
    {"BehaviourFromStart",
     "Start",
     false,
     {"A.Awake", "A.OnEnable", "A.Start", "A.OnDisable", "A.OnDestroy"}},
    {"FromOnEnable",
     "OnEnable",
     true,
     {"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnEnable", "A.OnDisable", "A.OnDestroy"}},
    {"FromOnDisable", "OnDisable", true, {"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnDestroy"}},
};

class SelfDestroyTest : public ::testing::TestWithParam<SelfCase> {};

TEST_P(SelfDestroyTest, GoneAtOnceAndNeverUpdated) {
  const SelfCase& c = GetParam();
  World world;
  TakeJournal();
  Recorder* r = world.Add<Recorder>("A");
  Ref<Recorder> ref = r;
  Ref<GameObject> go = r->gameObject();
  const bool whole = c.wholeObject;
  r->On(c.hook, [whole](Recorder& self) {
    // Destroying an enabled behaviour calls OnDisable, so this hook is cleared first to keep the
    // lambda from entering itself again.
    self.On("OnDisable", nullptr);
    if (whole) {
      engine::DestroyImmediate(self.gameObject());
    } else {
      engine::DestroyImmediate(&self);
    }
  });
  // Adding the recorder already ran OnEnable, before the hook could be set, so it has to be
  // switched off and on again. Start needs no help, as the first frame calls it.
  if (std::string_view(c.hook) == "OnEnable") {
    r->SetEnabled(false);
    r->SetEnabled(true);
  } else if (std::string_view(c.hook) == "OnDisable") {
    r->SetEnabled(false);
  }
  world.Step();
  world.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(static_cast<bool>(go), !whole);
  EXPECT_EQ(TakeJournal(), c.journal);
}

INSTANTIATE_TEST_SUITE_P(Scene, SelfDestroyTest, ::testing::ValuesIn(kSelf),
                         [](const auto& info) { return std::string(info.param.name); });

// Hooks that run during a teardown and destroy at once something the teardown is walking.
struct TeardownCase {
  const char* name;
  const char* destroyed;  // what the test destroys: "P", "C", or "C:behaviour"
  const char* hook;       // the hook of C's recorder that reacts
  const char* target;     // what it destroys at once: "P", "C", "C:other"
};

// The reacting hook always belongs to C's recorder. Its target is a sibling not yet finished, the
// object that holds it, or the parent above the object being torn down.
const TeardownCase kTeardown[] = {
    {"OnDestroyKillsASiblingBehaviour", "P", "OnDestroy", "C:other"},
    {"OnDisableKillsASiblingBehaviour", "P", "OnDisable", "C:other"},
    {"OnDestroyKillsItsOwnObject", "C:behaviour", "OnDestroy", "C"},
    {"OnDisableKillsItsOwnObject", "C:behaviour", "OnDisable", "C"},
    {"OnDestroyKillsTheParent", "C", "OnDestroy", "P"},
    {"OnDisableKillsTheParent", "C", "OnDisable", "P"},
};

class TeardownReentryTest : public ::testing::TestWithParam<TeardownCase> {};

TEST_P(TeardownReentryTest, EachHookOnceAndNothingLeft) {
  const TeardownCase& c = GetParam();
  World world;
  Recorder* pr = world.Add<Recorder>("P");
  Recorder* cr = world.Add<Recorder>("C", pr->transform());
  // A second recorder on the same object, whose lines appear in the journal under "C#2".
  auto* other = cr->gameObject()->AddComponent<scene_test::OtherRecorder>();
  world.Step();
  TakeJournal();
  auto pick = [&](std::string_view what) -> engine::Object* {
    if (what == "P") return pr->gameObject();
    if (what == "C") return cr->gameObject();
    if (what == "C:other") return other;
    return cr;
  };
  engine::Object* target = pick(c.target);
  cr->On(c.hook, [target](Recorder& self) {
    // Both hooks are cleared before the destroy, because the nested teardown can reach this same
    // recorder and would run the lambda again.
    self.On("OnDisable", nullptr);
    self.On("OnDestroy", nullptr);
    engine::DestroyImmediate(target);
  });
  // P goes when the test destroys it or when the hook does; in the remaining cases only C is lost.
  const bool all = std::string_view(c.target) == "P" || std::string_view(c.destroyed) == "P";
  Ref<GameObject> p = pr->gameObject(), child = cr->gameObject();
  Ref<Recorder> r = cr;
  engine::Destroy(pick(c.destroyed));
  world.Step();
  world.Step();
  EXPECT_FALSE(r);
  EXPECT_FALSE(child);
  EXPECT_EQ(static_cast<bool>(p), !all);
  const Lines events = scene_test::TakeEvents();
  // Each recorder on C must see OnDestroy exactly once, although two teardowns overlap on it. For
  // OnDisable the test sets only an upper limit of one.
  for (const char* who : {"C", "C#2"}) {
    EXPECT_EQ(std::count(events.begin(), events.end(), std::string(who) + ".OnDestroy"), 1) << who;
    EXPECT_LE(std::count(events.begin(), events.end(), std::string(who) + ".OnDisable"), 1) << who;
  }
  EXPECT_EQ(std::count(events.begin(), events.end(), "P.OnDestroy"), all ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Scene, TeardownReentryTest, ::testing::ValuesIn(kTeardown),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the slot index of a handle, to prove a slot was reused.
struct SlotPeek : RefBase {
  static std::uint32_t Of(const RefBase& r) {
    // The index is read through a SlotPeek because C++ lets a derived class reach a protected base
    // member only through its own type. The handle is therefore copied into the base part of p
    // first.
    SlotPeek p;
    static_cast<RefBase&>(p) = r;
    return p.index_;
  }
};

TEST_F(DestroyTest, StaleRefToAReusedSlotStaysNull) {
  Ref<GameObject> old = world.Create("Old");
  const std::uint32_t slot = SlotPeek::Of(old);
  engine::DestroyImmediate(old);
  Ref<GameObject> reuser;
  // An object and its Transform each take a slot, so either may land in the freed one and both are
  // checked. The loop ends at the first reuse, or gives up after eight objects.
  for (int i = 0; i < 8 && !reuser; ++i) {
    GameObject* go = world.Create("New");
    if (SlotPeek::Of(Ref<GameObject>(go)) == slot) reuser = go;
    if (SlotPeek::Of(Ref<Transform>(go->transform())) == slot) reuser = go;
  }
  ASSERT_TRUE(reuser) << "the freed slot was never handed out again";
  EXPECT_FALSE(old);
  EXPECT_EQ(old.Get(), nullptr);
  EXPECT_FALSE(old == Ref<GameObject>(reuser));
  // A Ref whose object is gone reads as null but is still told apart from one that was never
  // assigned.
  EXPECT_FALSE(old.IsUnset());
}

}  // namespace
