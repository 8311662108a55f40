// Invoke / InvokeRepeating: called in the frame whose game time reaches the delay, cancelled by
// hand or with the owner.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

#include "platform/runtime/time.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/destroy.h"
#include "support/world.h"

namespace {

using engine::InvokeHandle;
using engine::Time;
using engine::testing::kFrame;
using Frames = std::vector<std::int64_t>;

// Records the frame number of each invoked call, so the tests can compare exact lists of frames
// against delays worked out by hand. The InvokeTest fixture points its callers at one shared list,
// and a test that needs to tell two callers apart gives one its own. Many tests step once first,
// so that the delay counts from frame 0 at time zero. Calls come only while the world runs, never
// from Invoke itself.
struct Caller : engine::Behaviour {
  Frames* calls = nullptr;
  void Record() { calls->push_back(Time::frameCount); }
  InvokeHandle Later(float seconds) {
    return Invoke([this] { Record(); }, seconds);
  }
  InvokeHandle Every(float seconds, float interval) {
    return InvokeRepeating([this] { Record(); }, seconds, interval);
  }
};

class InvokeTest : public engine::testing::WorldTest {
 protected:
  Caller* Make(const char* name = "Caller") {
    Caller* c = world.Add<Caller>(name);
    c->calls = &calls;
    return c;
  }
  Frames calls;
};

TEST_F(InvokeTest, InvokeRunsOnceInTheFrameThatReachesTheDelay) {
  Caller* c = Make();
  world.Step();  // frame 0
  c->Later(1.f);
  EXPECT_TRUE(c->IsInvoking());
  world.RunFor(2.0);
  // At 60 frames a second, a one-second delay set at frame 0 is reached in frame 60. The second
  // run second shows that it does not fire again.
  EXPECT_EQ(calls, Frames({60}));
  EXPECT_FALSE(c->IsInvoking());
}

TEST_F(InvokeTest, InvokeRepeatingKeepsItsInterval) {
  Caller* c = Make();
  world.Step();
  c->Every(0.5f, 0.25f);
  world.RunFor(76 * kFrame);
  // Half a second is 30 frames and the interval 15. The run covers frames 1 to 76, so the next
  // call, due at 90, is still pending.
  EXPECT_EQ(calls, Frames({30, 45, 60, 75}));
  EXPECT_TRUE(c->IsInvoking());
}

// 0.02 s is a little more than its float, so summed frame times fall behind the clock.
TEST_F(InvokeTest, LongDelaysAndLongRepeatsDoNotSlipAFrame) {
  constexpr double kStep = 0.02;
  Caller* once = Make("Once");
  Frames repeats;
  Caller* every = Make("Every");
  every->calls = &repeats;
  world.Step(kStep);  // frame 0
  once->Later(100.f);
  every->Every(1.f, 1.f);
  // 200 seconds are 10000 frames, and the last repeat is due in the very last of them, so a slip
  // of one frame would also cost a call.
  world.RunFor(200.0, kStep);
  EXPECT_EQ(calls, Frames({5000}));
  ASSERT_EQ(repeats.size(), 200u);
  for (std::size_t k = 0; k < repeats.size(); ++k) {
    // A second is 50 frames at this step, so call 0 comes in frame 50 and call 199 in frame 10000.
    ASSERT_EQ(repeats[k], static_cast<std::int64_t>(50 * (k + 1))) << "call " << k;
  }
}

TEST_F(InvokeTest, TimeScaleZeroHoldsInvokes) {
  Caller* c = Make();
  world.Step();
  c->Later(0.5f);
  Time::timeScale = 0.f;
  // A whole second passes here, twice the delay, but game time stands still, so nothing comes due.
  world.RunFor(1.0);
  EXPECT_TRUE(calls.empty());
  Time::timeScale = 1.f;
  world.RunFor(0.5);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(InvokeTest, CancelInvokeByHandleOrAll) {
  Caller* c = Make();
  const InvokeHandle a = c->Later(0.1f);
  c->Every(0.1f, 0.1f);
  c->CancelInvoke(a);
  EXPECT_TRUE(c->IsInvoking()) << "the repeating one is still pending";
  world.RunFor(0.25);
  // The repeating call falls at 0.1 and 0.2 seconds; a surviving one-shot would make it three.
  EXPECT_EQ(calls.size(), 2u) << "cancelled one-shot ran, or repeating did not";
  c->CancelInvoke();
  EXPECT_FALSE(c->IsInvoking());
  world.RunFor(0.5);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(InvokeTest, CancelOnlyTouchesTheOwnInvokes) {
  Caller* c = Make("C");
  Caller* d = Make("D");
  const InvokeHandle theirs = d->Later(0.1f);
  c->Later(0.1f);
  // A handle that belongs to another owner is ignored, so the one call counted below is d's.
  c->CancelInvoke(theirs);
  c->CancelInvoke();
  EXPECT_TRUE(d->IsInvoking());
  world.RunFor(0.2);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(InvokeTest, RepeatingInvokeCanCancelItselfFromItsCall) {
  Caller* c = Make();
  int n = 0;
  c->InvokeRepeating(
      [&] {
        // The entry is cancelled while its own function is running, so the scheduler must cope
        // with losing the one it is working on.
        if (++n == 3) c->CancelInvoke();
      },
      0.f, 0.05f);
  world.RunFor(1.0);
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(c->IsInvoking());
}

TEST_F(InvokeTest, InvokeWithNoDelayAddedFromAnInvokeWaitsForTheNextFrame) {
  Caller* c = Make();
  // The function captures itself by reference in order to re-arm, so this variable has to outlive
  // the pending calls. Were a zero delay served within the same frame, the loop would never end.
  std::function<void()> again = [&] {
    c->Record();
    c->Invoke(again, 0.f);
  };
  c->Invoke(again, 0.f);
  world.RunFor(3 * kFrame);
  EXPECT_EQ(calls, Frames({0, 1, 2}));
}

TEST_F(InvokeTest, AThrowingInvokeIsLoggedAndTheOthersStillRun) {
  Caller* c = Make();
  c->Invoke([] { throw std::runtime_error("boom"); }, 0.f);
  c->Later(0.f);
  world.Step();
  EXPECT_TRUE(world.Logged("Invoked function failed with an exception: boom"));
  EXPECT_EQ(calls.size(), 1u);
  c->Later(0.f);  // the scheduler is not left mid-run
  world.Step();
  EXPECT_EQ(calls.size(), 2u);
}

class InvokeOwnerDestroyed : public ::testing::TestWithParam<bool> {};

TEST_P(InvokeOwnerDestroyed, CancelsItsInvokes) {
  engine::testing::World world;
  Frames calls;
  auto* c = world.Add<Caller>();
  c->calls = &calls;
  c->Later(0.1f);
  // The interval is shorter than a frame, so a call is already due when the owner is destroyed.
  c->Every(0.f, 0.01f);  // due again in the next frame
  world.Step();
  ASSERT_EQ(calls.size(), 1u);
  if (GetParam()) {
    engine::DestroyImmediate(c->gameObject());
  } else {
    engine::Destroy(c->gameObject());
  }
  world.RunFor(0.5);
  // Immediate destruction drops the due call, leaving 1. Deferred destruction lets the owner live
  // into the next frame, where the repeat runs once more, making 2. The 0.1 second one-shot does
  // not run in either case.
  EXPECT_EQ(calls.size(), GetParam() ? 1u : 2u) << "ran after its owner was destroyed";
}

INSTANTIATE_TEST_SUITE_P(Invoke, InvokeOwnerDestroyed, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "immediate" : "deferred"; });

}  // namespace
