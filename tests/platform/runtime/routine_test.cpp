// Routines: when each wait resumes, nesting without stack growth, and the rules that stop a
// routine (its owner going away, explicit stops, exceptions). Under ASan these tests also prove
// that no routine resumes on a destroyed owner.

#include <gtest/gtest.h>

#include <coroutine>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/runtime/routine.h"
#include "platform/runtime/time.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/destroy.h"
#include "support/world.h"

namespace {

using engine::Routine;
using engine::RoutineHandle;
using engine::Time;
using engine::testing::World;
using engine::testing::WorldTest;
using Trace = std::vector<std::string>;

/// Counts the routine frames torn down, so a stopped routine is seen to free its locals.
struct FrameGuard {
  int* freed;
  // Destroying a coroutine frame runs the destructors of its live locals, so the count rises both
  // when a routine finishes and when it is stopped at a wait.
  ~FrameGuard() { ++*freed; }
};

// Counters live in the test, not the behaviour, so they can be read after the owner is gone.
struct Probe : engine::Behaviour {
  // The three pointers stay null until the test sets them. A test that adds a Probe without Make
  // must set the ones its routine uses: Ticker needs ticks and freed but no trace, since it notes
  // nothing.
  Trace* trace = nullptr;
  int* ticks = nullptr;
  int* freed = nullptr;
  // Serves as the condition in Gated and as the switch in ThrowsAtOnce, where the default false
  // means throw.
  bool gate = false;
  int quick = 0;
  int unwound = 0;
  // The test assigns this from the return value of StartRoutine, so a routine can read it only
  // after its first wait.
  RoutineHandle self;

  void Note(std::string s) { trace->push_back(std::move(s)); }

  Routine Steps() {
    Note("a");
    co_await engine::NextFrame();
    Note("b");
  }
  // Has no end of its own, so its guard is released only by a stop or the loss of the owner. The
  // tick comes after the wait, which means starting it counts nothing and each frame adds one.
  Routine Ticker() {
    FrameGuard guard{freed};
    while (true) {
      co_await engine::NextFrame();
      ++*ticks;
    }
  }
  // Holds a guard here and another inside Ticker, so tearing down the whole nest adds two to
  // freed.
  Routine NestedTicker() {
    FrameGuard guard{freed};
    co_await Ticker();
  }
  // Crosses from each kind of frame wait to another, so the notes show where in a frame each one
  // resumes.
  Routine Phases() {
    Note("start");
    co_await engine::NextFrame();
    Note("next-frame");
    co_await engine::EndOfFrame();
    Note("end-of-frame");
    co_await engine::NextFixedStep();
    Note(Time::inFixedTimeStep ? "fixed-step" : "fixed-step outside a step");
    co_await engine::EndOfFrame();
    Note("end-of-frame");
  }
  Routine FixedSteps(int n) {
    for (int i = 0; i < n; ++i) {
      co_await engine::NextFixedStep();
      Note("step");
    }
  }
  // Both waits read the same gate: it must turn true to pass Until, and then turn false again to
  // pass While.
  Routine Gated() {
    co_await engine::Until([this] { return gate; });
    Note("until");
    co_await engine::While([this] { return gate; });
    Note("while");
  }
  Routine Child() {
    Note("child");
    co_await engine::NextFrame();
    Note("child resumed");
  }
  Routine Parent() {
    Note("parent");
    co_await Child();
    Note("parent after child");
  }
  // The co_return makes this a coroutine although it has no wait, so awaiting it exercises a child
  // that is finished by the time its parent would suspend.
  Routine Quick() {
    ++quick;
    co_return;
  }
  Routine QuickChildren() {
    Note("a");
    co_await Quick();
    Note("b");
    co_await Quick();
    Note("c");
  }
  // The wait in the middle splits the work: the first n children run inside StartRoutine, the
  // other n inside the frame pass that resumes the routine.
  Routine ManyQuick(int n) {
    for (int i = 0; i < n; ++i) co_await Quick();
    Note("first loop");
    co_await engine::NextFrame();
    for (int i = 0; i < n; ++i) co_await Quick();
    Note("second loop");
  }
  // Each level except the innermost adds one to unwound after its child ends, so Deep(2000, ...)
  // builds 2001 frames and counts 2000. With wait set, the entire chain hangs on the single
  // NextFrame at depth 0.
  Routine Deep(int depth, bool wait) {
    if (depth == 0) {
      if (wait) co_await engine::NextFrame();
      co_return;
    }
    co_await Deep(depth - 1, wait);
    ++unwound;
  }
  // Waits first because self is still empty while StartRoutine is running the body. Stopping a
  // routine that is executing marks it as not running at once, but its code carries on to the next
  // co_await, which does not return.
  Routine StopsItself() {
    co_await engine::NextFrame();
    Note("before stop");
    StopRoutine(self);
    Note(self.IsRunning() ? "still running" : "stopped");
    co_await engine::NextFrame();
    Note("resumed after stop");
  }
  Routine StopsAllFromChild() {
    FrameGuard guard{freed};
    co_await StopAllChild();
    Note("parent resumed after stop");
  }
  // The stop comes from the child while the parent is suspended on it, so neither note after a
  // wait may appear. Only the parent carries a guard.
  Routine StopAllChild() {
    co_await engine::NextFrame();
    StopAllRoutines();
    co_await engine::NextFrame();
    Note("child resumed after stop");
  }
  Routine DestroysOwner(bool immediate) {
    int* out = ticks;              // the owner may be freed below
    co_await engine::NextFrame();  // destroy from inside a frame: a deferred one ends it
    if (immediate) {
      engine::DestroyImmediate(gameObject());
    } else {
      engine::Destroy(gameObject());
    }
    // After an immediate destroy, this is dangling, so the count goes through the local copied
    // into the coroutine frame. A count of 1 means the body ran on to its next wait; a resumption
    // after that would add 100.
    ++*out;
    co_await engine::NextFrame();
    *out += 100;
  }
  // The wait puts the kill inside the scheduler's pass, where other routines may be due to resume
  // after this one.
  Routine DestroysOther(engine::GameObject* other) {
    co_await engine::NextFrame();
    engine::DestroyImmediate(other);
  }
  // The int is not a std::exception, so it has no message to log and takes the other reporting
  // path.
  Routine Throws(bool standard) {
    co_await engine::NextFrame();
    if (standard) throw std::runtime_error("boom");
    throw 42;
  }
  Routine ThrowingChild() {
    FrameGuard guard{freed};
    co_await Throws(true);
    Note("parent after throwing child");
  }
  // The co_return matters even when it is not reached: it makes the function a coroutine, so the
  // throw happens in the routine body and not in the plain call that creates the Routine argument.
  Routine ThrowsAtOnce() {
    if (!gate) throw std::runtime_error("at once");
    co_return;
  }
};

struct Waiter : engine::Behaviour {
  bool realtime = false;
  float seconds = 0.f;
  bool done = false;
  Routine Await() {
    if (realtime) {
      co_await engine::WaitRealtime(seconds);
    } else {
      co_await engine::Wait(seconds);
    }
    done = true;
  }
  // Start runs in the first frame stepped after the behaviour is added, so the wait begins inside
  // that frame and not when the test adds the Waiter.
  void Start() override { StartRoutine(Await()); }
};

// Records the frame's phases around the routine resumptions.
struct PhaseProbe : Probe {
  void FixedUpdate() override { Note("fixed"); }
  void Update() override { Note("update"); }
  void LateUpdate() override { Note("late"); }
};

class RoutineTest : public WorldTest {
 protected:
  // Hooks a new Probe up to the fixture's counters. Probes made here share them, so with several
  // owners in one test the counts are sums.
  Probe* Make(const std::string& name = "Probe", engine::Transform* parent = nullptr) {
    Probe* p = world.Add<Probe>(name, parent);
    p->trace = &trace;
    p->ticks = &ticks;
    p->freed = &freed;
    return p;
  }
  Trace trace;
  int ticks = 0;
  int freed = 0;
};

// The body runs inside StartRoutine up to its first wait, so "a" is there before any frame. One
// frame later it finishes, and the handle reports that without being told.
TEST_F(RoutineTest, StartRunsAtOnceUpToTheFirstWait) {
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->Steps());
  EXPECT_EQ(trace, Trace({"a"}));
  EXPECT_TRUE(h.IsRunning());
  world.Step();
  EXPECT_EQ(trace, Trace({"a", "b"}));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_FALSE(RoutineHandle{}.IsRunning());
}

struct WaitCase {
  const char* what;
  bool realtime;
  // Clock seconds per frame, before the cap and the time scale are applied.
  double dt;
  float timeScale;
  float seconds;
  int frames;  // frames after the one that began the wait
};

class WaitFrames : public ::testing::TestWithParam<WaitCase> {};

// Checks both sides of the boundary: still waiting after frames - 1 further frames, done after
// exactly frames. With frames equal to 1 the loop is skipped and only the last step counts.
TEST_P(WaitFrames, ResumesInTheFirstFrameThatReachesTheWait) {
  const WaitCase& c = GetParam();
  World world;
  auto* w = world.Add<Waiter>();
  w->realtime = c.realtime;
  w->seconds = c.seconds;
  // Has to follow the construction of World, because a new engine puts the scale back to 1.
  Time::timeScale = c.timeScale;
  world.Step(c.dt);  // Start begins the wait inside this frame
  for (int i = 1; i < c.frames; ++i) {
    world.Step(c.dt);
    ASSERT_FALSE(w->done) << "resumed early, after " << i << " frames";
  }
  world.Step(c.dt);
  EXPECT_TRUE(w->done) << "not resumed after " << c.frames << " frames";
}

// Frame counts follow from the step. At 13 ms, 76 frames give 0.988 s and 77 give 1.001 s.
// Half-second frames are capped at a third of a second, so one game second takes 3 of them, while
// the realtime wait sees the full 0.5 s and takes 2. Three steps of 0.1 sum to just under 0.3f,
// which rounds up to about 0.30000001, so an exact comparison would resume a frame late. The two
// long waits would expose rounding error that builds up over thousands of frames.
INSTANTIATE_TEST_SUITE_P(
    Routine, WaitFrames,
    ::testing::Values(WaitCase{"one_second", false, 1.0 / 60, 1.f, 1.f, 60},
                      WaitCase{"half_second", false, 1.0 / 60, 1.f, 0.5f, 30},
                      WaitCase{"zero_waits_a_frame", false, 1.0 / 60, 1.f, 0.f, 1},
                      WaitCase{"odd_13ms_steps", false, 0.013, 1.f, 1.f, 77},
                      WaitCase{"tenths_sum_below_target", false, 0.1, 1.f, 0.3f, 3},
                      WaitCase{"step_overshoots", false, 0.3, 1.f, 1.f, 4},
                      WaitCase{"steps_of_70ms", false, 0.07, 1.f, 0.35f, 5},
                      WaitCase{"double_speed", false, 1.0 / 60, 2.f, 1.f, 30},
                      WaitCase{"half_speed", false, 1.0 / 60, 0.5f, 0.25f, 30},
                      WaitCase{"long_frames_are_capped", false, 0.5, 1.f, 1.f, 3},
                      WaitCase{"long_wait_in_50hz_frames", false, 0.02, 1.f, 100.f, 5000},
                      WaitCase{"long_wait_in_tenth_frames", false, 0.1, 1.f, 120.f, 1200},
                      WaitCase{"realtime_frozen_game", true, 1.0 / 60, 0.f, 0.5f, 30},
                      WaitCase{"realtime_tenths_frozen", true, 0.1, 0.f, 0.3f, 3},
                      WaitCase{"realtime_ignores_speed", true, 1.0 / 60, 2.f, 0.5f, 30},
                      WaitCase{"realtime_is_uncapped", true, 0.5, 1.f, 1.f, 2}),
    [](const auto& info) { return std::string(info.param.what); });

// The game wait must need its full 60 running frames: 59 after the thaw are too few and the next
// one completes it. The 180 frozen frames add nothing.
TEST_F(RoutineTest, GameTimeWaitsFreezeAtTimeScaleZeroAndRealtimeWaitsRunOn) {
  auto* game = world.Add<Waiter>("Game");
  game->seconds = 1.f;
  auto* real = world.Add<Waiter>("Real");
  real->realtime = true;
  real->seconds = 1.f;
  world.Step();  // both waits begin
  Time::timeScale = 0.f;
  world.RunFor(3.0);
  EXPECT_TRUE(real->done);
  EXPECT_FALSE(game->done);
  Time::timeScale = 1.f;
  world.RunFor(59 * engine::testing::kFrame);
  EXPECT_FALSE(game->done) << "frozen time counted towards the wait";
  world.Step();
  EXPECT_TRUE(game->done);
}

// Fixed steps are 0.02 s, so steps of 0.01 s give one in every second frame. The expected order
// places NextFrame between Update and LateUpdate, EndOfFrame after LateUpdate, and NextFixedStep
// right after FixedUpdate. The third frame has no fixed step, so the routine sits it out.
TEST_F(RoutineTest, FrameWaitsResumeInTheirPhase) {
  auto* p = world.Add<PhaseProbe>();
  p->trace = &trace;
  world.Step(0.01);  // no fixed step yet: 0.01 s accumulated
  trace.clear();
  p->StartRoutine(p->Phases());
  world.Step(0.01);  // a fixed step
  world.Step(0.01);  // none
  world.Step(0.01);  // a fixed step
  EXPECT_EQ(trace,
            Trace({"start", "fixed", "update", "next-frame", "late", "end-of-frame", "update",
                   "late", "fixed", "fixed-step", "update", "late", "end-of-frame"}));
}

TEST_F(RoutineTest, EachFixedStepOfAFrameResumesOnce) {
  auto* p = world.Add<PhaseProbe>();
  p->trace = &trace;
  world.Step(0.01);
  trace.clear();
  p->StartRoutine(p->FixedSteps(4));
  // With the 0.01 s left from before, 0.07 s is accumulated: three steps of 0.02 s and 0.01 s
  // over. A wait begun during one step resumes in the following one, so the fourth pass of the
  // loop is still pending when the frame ends.
  world.Step(0.06);  // three fixed steps
  EXPECT_EQ(trace, Trace({"fixed", "step", "fixed", "step", "fixed", "step", "update", "late"}));
}

// The gate is true at the start, so Until passes in the next frame and the routine moves on to
// While, which the same true gate holds back. The second half starts with a false gate to show
// Until holding over several frames.
TEST_F(RoutineTest, UntilAndWhileCheckTheirConditionInLaterFrames) {
  Probe* p = Make();
  p->gate = true;
  p->StartRoutine(p->Gated());
  EXPECT_TRUE(trace.empty()) << "a condition that already holds still waits for a later frame";
  world.Step();
  EXPECT_EQ(trace, Trace({"until"}));
  world.RunFor(0.1);
  EXPECT_EQ(trace, Trace({"until"})) << "While resumed although its condition still held";
  p->gate = false;
  world.Step();
  EXPECT_EQ(trace, Trace({"until", "while"}));

  trace.clear();
  p->gate = false;
  p->StartRoutine(p->Gated());
  world.RunFor(0.1);
  EXPECT_TRUE(trace.empty());
  p->gate = true;
  world.Step();
  EXPECT_EQ(trace, Trace({"until"}));
}

TEST_F(RoutineTest, NestedRoutineRunsInsideItsParentAndReturnsWhenItEnds) {
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->Parent());
  EXPECT_EQ(trace, Trace({"parent", "child"}));
  // The child's end and the parent's continuation fall in the same frame; returning from a child
  // costs no extra wait.
  world.Step();
  EXPECT_EQ(trace, Trace({"parent", "child", "child resumed", "parent after child"}));
  EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, ChildThatEndsWithoutWaitingDoesNotSuspendItsParent) {
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->QuickChildren());
  EXPECT_EQ(trace, Trace({"a", "b", "c"}));
  EXPECT_EQ(p->quick, 2);
  EXPECT_FALSE(h.IsRunning());
}

// One step must unwind all 2000 levels, since only the innermost one waits. Without the wait the
// same chain runs down and back up inside StartRoutine.
TEST_F(RoutineTest, DeepNestingUnwindsAfterTheInnermostWait) {
  constexpr int kDepth = 2000;
  Probe* p = Make();
  const RoutineHandle waits = p->StartRoutine(p->Deep(kDepth, true));
  EXPECT_EQ(p->unwound, 0);
  EXPECT_TRUE(waits.IsRunning());
  world.Step();
  EXPECT_EQ(p->unwound, kDepth);
  EXPECT_FALSE(waits.IsRunning());

  p->unwound = 0;
  p->StartRoutine(p->Deep(kDepth, false));
  EXPECT_EQ(p->unwound, kDepth);
}

// g++ debug and ASan builds overflow the stack on ~1e5 chained symmetric transfers.
TEST_F(RoutineTest, LongLoopOfQuickChildrenKeepsTheStackFlat) {
  constexpr int kCount = 100000;
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->ManyQuick(kCount));
  EXPECT_EQ(p->quick, kCount);
  EXPECT_EQ(trace, Trace({"first loop"}));
  world.Step();  // the second loop runs from the scheduler, not from StartRoutine
  EXPECT_EQ(p->quick, 2 * kCount);
  EXPECT_EQ(trace, Trace({"first loop", "second loop"}));
  EXPECT_FALSE(h.IsRunning());
}

enum class Loss {
  DestroyObject,
  DestroyBehaviour,
  DestroyImmediateObject,
  DestroyImmediateBehaviour,
  DeactivateObject,
  DeactivateParent
};

struct LossCase {
  const char* what;
  Loss loss;
  // Counted per routine, and the test runs two of them.
  int ticksAfter;  // a deferred destroy lets the routine run on until the end of that frame
};

class RoutineOwnerLoss : public ::testing::TestWithParam<LossCase> {};

// One plain and one nested ticker run on the same owner, so each frame adds 2 ticks and a full
// teardown adds 3 to freed, one for the plain routine and two for the nested one. A deferred
// destroy allows one more frame, giving 2 + 2 * 1 = 4 ticks; the other losses leave the count at
// 2.
TEST_P(RoutineOwnerLoss, StopsTheRoutineAndFreesItsFrames) {
  const LossCase& c = GetParam();
  World world;
  int ticks = 0;
  int freed = 0;
  engine::GameObject* parent = world.Create("Parent");
  auto* p = world.Add<Probe>("Owner", parent->transform());
  p->ticks = &ticks;
  p->freed = &freed;
  const RoutineHandle plain = p->StartRoutine(p->Ticker());
  const RoutineHandle nested = p->StartRoutine(p->NestedTicker());
  world.Step();
  ASSERT_EQ(ticks, 2);

  switch (c.loss) {
    case Loss::DestroyObject:
      engine::Destroy(p->gameObject());
      break;
    case Loss::DestroyBehaviour:
      engine::Destroy(p);
      break;
    case Loss::DestroyImmediateObject:
      engine::DestroyImmediate(p->gameObject());
      break;
    case Loss::DestroyImmediateBehaviour:
      engine::DestroyImmediate(p);
      break;
    case Loss::DeactivateObject:
      p->gameObject()->SetActive(false);
      break;
    case Loss::DeactivateParent:
      parent->SetActive(false);
      break;
  }
  world.RunFor(0.2);
  EXPECT_EQ(ticks, 2 + 2 * c.ticksAfter);
  EXPECT_FALSE(plain.IsRunning());
  EXPECT_FALSE(nested.IsRunning());
  EXPECT_EQ(freed, 3) << "every routine frame, nested ones included, is torn down";

  // Only the deactivation cases leave p alive, so it must not be touched for the others. Both
  // objects are switched on because either may be the one that was switched off.
  if (c.loss == Loss::DeactivateObject || c.loss == Loss::DeactivateParent) {
    parent->SetActive(true);
    p->gameObject()->SetActive(true);
    world.RunFor(0.2);
    EXPECT_EQ(ticks, 2) << "reactivation restarted a stopped routine";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Routine, RoutineOwnerLoss,
    ::testing::Values(LossCase{"destroy_object", Loss::DestroyObject, 1},
                      LossCase{"destroy_behaviour", Loss::DestroyBehaviour, 1},
                      LossCase{"destroy_immediate_object", Loss::DestroyImmediateObject, 0},
                      LossCase{"destroy_immediate_behaviour", Loss::DestroyImmediateBehaviour, 0},
                      LossCase{"deactivate_object", Loss::DeactivateObject, 0},
                      LossCase{"deactivate_parent", Loss::DeactivateParent, 0}),
    [](const auto& info) { return std::string(info.param.what); });

// Routines depend on the object being active, not on the behaviour being enabled, both for running
// on and for being started.
TEST_F(RoutineTest, DisablingTheBehaviourDoesNotStopItsRoutines) {
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->Ticker());
  p->SetEnabled(false);
  world.RunFor(5 * engine::testing::kFrame);
  EXPECT_EQ(ticks, 5);
  EXPECT_TRUE(h.IsRunning());
  EXPECT_TRUE(p->StartRoutine(p->Steps())) << "a disabled behaviour on an active object starts";
}

TEST_F(RoutineTest, StopRoutineStopsOnlyThatRoutine) {
  Probe* p = Make();
  const RoutineHandle a = p->StartRoutine(p->Ticker());
  const RoutineHandle b = p->StartRoutine(p->Ticker());
  world.Step();
  p->StopRoutine(a);
  EXPECT_FALSE(a.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  EXPECT_EQ(freed, 1);
  world.RunFor(3 * engine::testing::kFrame);
  // Both routines ticked in the first frame, and b alone ticked in the three after the stop.
  EXPECT_EQ(ticks, 2 + 3);
  p->StopRoutine(a);                // already stopped
  p->StopRoutine(RoutineHandle{});  // empty
  EXPECT_TRUE(b.IsRunning());
}

// The first routine has finished before the second starts, so its place may be taken over. A
// handle must therefore identify the routine itself, or the old one would stop the new one.
TEST_F(RoutineTest, StaleHandleDoesNotStopTheRoutineThatReusedItsSlot) {
  Probe* p = Make();
  const RoutineHandle old = p->StartRoutine(p->Steps());
  world.Step();
  ASSERT_FALSE(old.IsRunning());
  const RoutineHandle fresh = p->StartRoutine(p->Ticker());
  EXPECT_FALSE(old.IsRunning());
  p->StopRoutine(old);
  EXPECT_TRUE(fresh.IsRunning());
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThisOwner) {
  Probe* p = Make("P");
  Probe* q = Make("Q");
  p->StartRoutine(p->Ticker());
  p->StartRoutine(p->NestedTicker());
  const RoutineHandle other = q->StartRoutine(q->Ticker());
  p->StopAllRoutines();
  // Checked before any frame runs: stopping releases the frames at once, one for the ticker and
  // two for the nested one. The two later ticks come from Q.
  EXPECT_EQ(freed, 3);
  world.RunFor(2 * engine::testing::kFrame);
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(other.IsRunning());
}

TEST_F(RoutineTest, RoutineThatStopsItselfRunsOnToItsNextWaitOnly) {
  Probe* p = Make();
  p->self = p->StartRoutine(p->StopsItself());
  world.RunFor(0.1);
  EXPECT_EQ(trace, Trace({"before stop", "stopped"}));
  EXPECT_FALSE(p->self.IsRunning());
}

TEST_F(RoutineTest, StopAllFromANestedChildEndsTheWholeRoutine) {
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->StopsAllFromChild());
  world.RunFor(0.1);
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(freed, 1);
}

class RoutineDestroysOwner : public ::testing::TestWithParam<bool> {};

TEST_P(RoutineDestroysOwner, NeverResumesAfterwards) {
  World world;
  int out = 0;
  auto* p = world.Add<Probe>();
  p->ticks = &out;
  // The parameter is true for DestroyImmediate and false for the destroy at the end of the frame.
  const RoutineHandle h = p->StartRoutine(p->DestroysOwner(GetParam()));
  world.RunFor(0.1);
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(h.IsRunning());
}

INSTANTIATE_TEST_SUITE_P(Routine, RoutineDestroysOwner, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "immediate" : "deferred"; });

TEST_F(RoutineTest, OwnerDestroyedByAnotherRoutineInTheSamePassDoesNotResume) {
  Probe* killer = Make("Killer");
  Probe* victim = Make("Victim");
  // Start order matters here: the killer is resumed first and destroys an owner whose routine is
  // due in the same pass. No tick may be counted, yet the victim's frame must still be freed.
  killer->StartRoutine(killer->DestroysOther(victim->gameObject()));
  victim->StartRoutine(victim->Ticker());  // waits in the same pass, after the killer
  world.RunFor(0.1);
  EXPECT_EQ(ticks, 0);
  EXPECT_EQ(freed, 1);
}

TEST_F(RoutineTest, ExceptionIsLoggedAndStopsOnlyThatRoutine) {
  Probe* p = Make();
  const RoutineHandle bad = p->StartRoutine(p->Throws(true));
  const RoutineHandle odd = p->StartRoutine(p->Throws(false));
  const RoutineHandle good = p->StartRoutine(p->Ticker());
  world.RunFor(0.1);
  EXPECT_EQ(world.CountLogged("Routine stopped by an exception: boom"), 1);
  EXPECT_EQ(world.CountLogged("Routine stopped by an unknown exception"), 1);
  EXPECT_FALSE(bad.IsRunning());
  EXPECT_FALSE(odd.IsRunning());
  EXPECT_TRUE(good.IsRunning());
  // The ticker resumes in all six frames of 0.1 s, including the one in which the two other
  // routines throw.
  EXPECT_EQ(ticks, 6);
}

// The exception from the child ends the parent too, instead of resuming it, and the guard shows
// that the parent's frame is freed.
TEST_F(RoutineTest, ExceptionInANestedChildEndsTheWholeRoutine) {
  Probe* p = Make();
  const RoutineHandle h = p->StartRoutine(p->ThrowingChild());
  world.RunFor(0.1);
  EXPECT_TRUE(world.Logged("Routine stopped by an exception: boom"));
  EXPECT_TRUE(trace.empty());
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(freed, 1);
}

TEST_F(RoutineTest, ExceptionBeforeTheFirstWaitDoesNotEscapeStartRoutine) {
  Probe* p = Make();
  RoutineHandle h;
  EXPECT_NO_THROW(h = p->StartRoutine(p->ThrowsAtOnce()));
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(world.Logged("Routine stopped by an exception: at once"));
  // A further frame runs the scheduler after a routine that died before it ever waited.
  world.Step();
}

TEST_F(RoutineTest, StartOnAnInactiveObjectLogsAndReturnsAnEmptyHandle) {
  Probe* off = Make("Off");
  off->gameObject()->SetActive(false);
  engine::GameObject* parent = world.Create("Hidden");
  // Added while the parent is still active, so this object becomes inactive only through its
  // parent, whereas "Off" is switched off itself.
  Probe* below = Make("Below", parent->transform());
  parent->SetActive(false);

  for (Probe* p : {off, below}) {
    const RoutineHandle h = p->StartRoutine(p->Steps());
    EXPECT_FALSE(h);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(world.Logged("Routine couldn't be started because the game object '" +
                             p->gameObject()->name + "' is inactive"));
  }
  EXPECT_TRUE(trace.empty()) << "the routine body ran";
}

}  // namespace

namespace {

// An awaitable from outside the engine (std::suspend_always) would leave the routine hanging
// forever; it is stopped with an error instead, and its frame is freed.
struct Stranger : engine::Behaviour {
  bool after = false;
  engine::Routine Run() {
    // This type comes from the standard library and registers with no scheduler, so nothing would
    // ever resume the routine. The test expects it to be stopped inside StartRoutine, before any
    // frame.
    co_await std::suspend_always{};
    after = true;
  }
};

TEST(RoutineForeignAwait, IsStoppedWithAnError) {
  engine::testing::World world;
  auto* s = world.Add<Stranger>();
  const engine::RoutineHandle h = s->StartRoutine(s->Run());
  EXPECT_FALSE(h.IsRunning());
  world.RunFor(0.1);
  EXPECT_FALSE(s->after);
  EXPECT_TRUE(
      world.Logged("A routine awaited something that is not an engine wait; it was stopped"));
}

}  // namespace
