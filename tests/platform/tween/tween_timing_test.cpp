// Timing on the manual clock: the frame a tween completes in, loops, delays, time scale, and the
// values it leaves behind.

#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/time.h"
#include "platform/scene/math.h"
#include "tween_fixture.h"

namespace {

namespace tw = engine::tween;
using engine::Vec3;
using tween_test::kFrame;
using tween_test::TweenTest;

// The expected frame is (delay + duration * loops) / dt, with the delay counted once: (0.25 + 1 *
// 3) * 120 = 390. A tween of zero length still needs one frame. Summed frame times must not drift
// enough to move the completion by a frame.
TEST_F(TweenTest, CompletesInTheFrameWhoseAccumulatedTimeReachesItsLength) {
  struct Case {
    float duration, delay;
    int loops;
    double dt;
    int frames;  // the frame it completes in
  };
  const Case cases[] = {
      {1.f, 0.f, 1, kFrame, 60},         {1.f, 0.5f, 1, kFrame, 90}, {0.5f, 0.f, 1, 1.0 / 30.0, 15},
      {0.3f, 0.f, 8, kFrame, 144},       {2.f, 0.f, 1, 0.25, 8},     {0.f, 0.f, 1, kFrame, 1},
      {1.f, 0.25f, 3, 1.0 / 120.0, 390},
  };
  for (const Case& k : cases) {
    engine::Transform& t = Target({0, 0, 0});
    int completed = 0;
    tw::Move(t, {1, 2, 3}, k.duration).SetDelay(k.delay).SetLoops(k.loops).OnComplete([&] {
      ++completed;
    });
    // Stopping one frame short and then stepping once pins the completion to a single frame. Too
    // early fails the first check, too late the second.
    Frames(k.frames - 1, k.dt);
    EXPECT_EQ(completed, 0) << "duration " << k.duration << " delay " << k.delay;
    Frames(1, k.dt);
    EXPECT_EQ(completed, 1) << "duration " << k.duration << " delay " << k.delay;
    EXPECT_EQ(t.position(), Vec3(1, 2, 3));
    // Further frames show that the callback does not fire again.
    Frames(30, k.dt);
    EXPECT_EQ(completed, 1);
    engine::DestroyImmediate(t.gameObject());
  }
  // Completed tweens are removed by default, so nothing is left from any of the cases.
  EXPECT_EQ(tw::ActiveCount(), 0);
}

// The start value is read when the delay ends, at frame 30, not when the tween is made. Frame 60
// is then halfway, where OutQuad gives 0.75 and x = 3 * 0.75 = 2.25. A start read at creation
// would give 1 + 2 * 0.75 = 2.5.
TEST_F(TweenTest, MoveFollowsOutQuadByDefaultFromWhereTheTargetIsWhenItStarts) {
  engine::Transform& t = Target({1, 0, 0});
  tw::Move(t, {3, 0, 0}, 1.f).SetDelay(0.5f);
  Frames(15);
  t.SetPosition({0, 0, 0});  // moved during the delay: the tween starts from here
  Frames(45);                // half of the move
  const float e = tw::Evaluate(tw::Ease::OutQuad, 0.5f);
  EXPECT_NEAR(t.position().x, 3.f * e, 1e-4f);
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsCountingInTheNext) {
  // A chain: the second move is made in the first one's completion, in phase 6 of frame 60.
  engine::Transform& t = Target();
  int secondDone = 0;
  tw::Move(t, {1, 0, 0}, 1.f).OnComplete([&] {
    tw::Move(t, {1, 1, 0}, 1.f).SetEase(tw::Ease::Linear).OnComplete([&] { ++secondDone; });
  });
  // Frame 60 completes the first move and creates the second, which must not advance yet. Its
  // first counted frame is 61, so it is halfway at frame 90 and done at 120, not 119.
  Frames(60);
  EXPECT_EQ(t.position(), Vec3(1, 0, 0));
  Frames(30);
  EXPECT_NEAR(t.position().y, 0.5f, 1e-4f);
  Frames(29);
  EXPECT_EQ(secondDone, 0);
  Frames(1);
  EXPECT_EQ(secondDone, 1);
  EXPECT_EQ(t.position(), Vec3(1, 1, 0));
}

// Eight loops of 0.3 s last 2.4 s, or 144 frames. The step callback runs after the setter has
// written the value at the loop's end, so it reads 5 or 2 and nothing in between. The last loop
// reports both a step and the completion, in the same frame.
TEST_F(TweenTest, YoyoOfEightLoopsLastsTheirSumEndsAtTheStartAndStepsEachLoop) {
  float value = 2.f;
  std::vector<float> atStep;
  int completed = 0;
  tw::To([&] { return value; }, [&](float v) { value = v; }, 5.f, 0.3f)
      .SetLoops(8, tw::LoopType::Yoyo)
      .OnStepComplete([&] { atStep.push_back(value); })
      .OnComplete([&] { ++completed; });
  Frames(143);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(atStep.size(), 7u);
  Frames(1);  // 2.4 s
  EXPECT_EQ(completed, 1);
  ASSERT_EQ(atStep.size(), 8u);
  EXPECT_EQ(value, 2.f);
  // Odd loops end at the end value, even ones back at the start.
  for (std::size_t i = 0; i < atStep.size(); ++i) {
    EXPECT_NEAR(atStep[i], i % 2 == 0 ? 5.f : 2.f, 1e-5f) << "loop " << i;
  }
}

// After 45 frames, 0.75 s, both tweens are one and a half loops in. Restart begins again at 0 and
// reads 0.5, while Incremental adds each finished loop's change and reads 1 + 0.5. At the end they
// stand at 1 and 3.
TEST_F(TweenTest, RestartAndIncrementalLoops) {
  float restart = 0.f, incremental = 0.f;
  int restartSteps = 0;
  tw::To([&] { return restart; }, [&](float v) { restart = v; }, 1.f, 0.5f)
      .SetEase(tw::Ease::Linear)
      .SetLoops(3, tw::LoopType::Restart)
      .OnStepComplete([&] { ++restartSteps; });
  tw::To([&] { return incremental; }, [&](float v) { incremental = v; }, 1.f, 0.5f)
      .SetEase(tw::Ease::Linear)
      .SetLoops(3, tw::LoopType::Incremental);
  Frames(45);  // halfway through the second loop
  EXPECT_NEAR(restart, 0.5f, 1e-4f);
  EXPECT_NEAR(incremental, 1.5f, 1e-4f);
  Frames(45);
  EXPECT_EQ(restartSteps, 3);
  EXPECT_EQ(restart, 1.f);
  EXPECT_NEAR(incremental, 3.f, 1e-5f);
}

// A loop count of -1 means no end. In 600 frames, 10 s, there are 100 loops of 0.1 s, each
// reported as a step and none as a completion.
TEST_F(TweenTest, InfiniteLoopsNeverComplete) {
  float value = 0.f;
  int steps = 0, completed = 0;
  const tw::Tween t = tw::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.1f)
                          .SetLoops(-1, tw::LoopType::Yoyo)
                          .OnStepComplete([&] { ++steps; })
                          .OnComplete([&] { ++completed; });
  Frames(600);
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(completed, 0);
  EXPECT_TRUE(t.IsActive());
  // Such a tween does not end by itself, and its closures refer to locals of this test, so it is
  // killed while they still exist.
  t.Kill();
  EXPECT_FALSE(t.IsActive());
}

// Both tweens gain 0.25 in the first 15 frames. At scale 0 only the real-time one goes on, to
// 0.75. At scale 0.5, 30 frames add 0.25 to the game-time one, while the other reaches its end
// after 15 of them.
TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensButNotRealTimeOnes) {
  float game = 0.f, real = 0.f;
  tw::To([&] { return game; }, [&](float v) { game = v; }, 1.f, 1.f).SetEase(tw::Ease::Linear);
  tw::To([&] { return real; }, [&](float v) { real = v; }, 1.f, 1.f)
      .SetEase(tw::Ease::Linear)
      .SetUpdate(true);
  Frames(15);
  engine::Time::timeScale = 0.f;
  Frames(30);
  EXPECT_NEAR(game, 0.25f, 1e-4f);
  EXPECT_NEAR(real, 0.75f, 1e-4f);
  engine::Time::timeScale = 0.5f;
  Frames(30);
  EXPECT_NEAR(game, 0.5f, 1e-4f);
  EXPECT_EQ(real, 1.f);
  // The scale is shared by the whole program and is put back so that what runs next has normal
  // speed.
  engine::Time::timeScale = 1.f;
}

TEST_F(TweenTest, PlayBackwardsFromTheEndReturnsToTheStartAndStays) {
  engine::Transform& t = Target({1, 1, 1});
  int completed = 0;
  // Without SetAutoKill(false) the tween would be removed on completing and the handle could not
  // play it backwards.
  const tw::Tween m =
      tw::Move(t, {4, 5, 6}, 1.f).SetAutoKill(false).OnComplete([&] { ++completed; });
  Frames(60);
  EXPECT_TRUE(m.IsComplete());
  EXPECT_TRUE(m.IsActive());
  m.PlayBackwards();
  Frames(30);
  // Playing backwards runs the same eased curve in reverse, so halfway x is 1 + 3 * 0.75 = 3.25,
  // the value it also had halfway on the way out.
  EXPECT_NEAR(t.position().x, 1.f + 3.f * tw::Evaluate(tw::Ease::OutQuad, 0.5f), 1e-4f);
  Frames(30);
  EXPECT_EQ(t.position(), Vec3(1, 1, 1));
  EXPECT_FALSE(m.IsPlaying());
  EXPECT_TRUE(m.IsActive());
  Frames(30);
  EXPECT_EQ(t.position(), Vec3(1, 1, 1));
  m.PlayForward();
  Frames(60);
  EXPECT_EQ(t.position(), Vec3(4, 5, 6));
  // Both forward runs count as completions. Arriving at the start backwards stops the tween but
  // does not call the callback.
  EXPECT_EQ(completed, 2);
}

// The given end is added to the start value: (2, 0, 0) + (1, 0, -1) = (3, 0, -1), and scale 1 +
// 0.5 = 1.5.
TEST_F(TweenTest, RelativeEndsCountFromTheStart) {
  engine::Transform& t = Target({2, 0, 0});
  tw::Move(t, {1, 0, -1}, 0.5f).SetRelative();
  tw::Scale(t, 0.5f, 0.5f).SetRelative();
  Frames(30);
  EXPECT_EQ(t.position(), Vec3(3, 0, -1));
  EXPECT_EQ(t.localScale(), Vec3(1.5f));
}

}  // namespace
