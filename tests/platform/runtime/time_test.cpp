// Time as the frame loop writes it: scaled and unscaled deltas, the cap on clock jumps, and what
// a time scale of zero freezes.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "support/world.h"

namespace {

using engine::Time;
using engine::testing::World;

struct DeltaCase {
  const char* name;
  // Seconds the clock advances for the measured frame.
  double clock;
  float timeScale;
  float unscaled;  // expected unscaledDeltaTime
};

// Unscaled time is capped at a third of a second per frame before scaling, so a jump of 5 s at
// half speed gives 1/3 * 0.5, about 0.167 s. A negative scale counts as zero.
const DeltaCase kDeltas[] = {
    {"Sixtieth", 1.0 / 60, 1.f, 1.f / 60}, {"HalfSpeed", 1.0 / 60, 0.5f, 1.f / 60},
    {"DoubleSpeed", 0.1, 2.f, 0.1f},       {"JustUnderTheCap", 0.3, 1.f, 0.3f},
    {"JumpIsCapped", 5.0, 1.f, 1.f / 3},   {"CappedThenScaled", 5.0, 0.5f, 1.f / 3},
    {"Frozen", 1.0 / 60, 0.f, 1.f / 60},   {"NegativeScaleFreezes", 1.0 / 60, -1.f, 1.f / 60},
};

class TimeDeltaTest : public ::testing::TestWithParam<DeltaCase> {};

TEST_P(TimeDeltaTest, DeltaIsUnscaledTimesScale) {
  const DeltaCase& c = GetParam();
  World world;
  // An ordinary frame first, so the totals are compared as differences from a running clock.
  world.Step();
  const double time0 = Time::time;
  const double unscaled0 = Time::unscaledTime;
  const double real0 = Time::realtimeSinceStartup;
  Time::timeScale = c.timeScale;
  world.Step(c.clock);
  // Clamped at zero like the engine's own delta, so a scale of -1 expects 0 and not -1/60.
  const float expected = c.unscaled * std::max(c.timeScale, 0.f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime, c.unscaled);
  EXPECT_FLOAT_EQ(Time::deltaTime, expected);
  EXPECT_NEAR(Time::time - time0, expected, 1e-6);
  EXPECT_NEAR(Time::unscaledTime - unscaled0, c.unscaled, 1e-6);
  // The real clock is never capped.
  EXPECT_NEAR(Time::realtimeSinceStartup - real0, c.clock, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Scene, TimeDeltaTest, ::testing::ValuesIn(kDeltas),
                         [](const auto& info) { return std::string(info.param.name); });

struct FixedCount : engine::Behaviour {
  int steps = 0;
  void FixedUpdate() override { ++steps; }
};

TEST(TimeScaleTest, ZeroFreezesGameTimeAndFixedStepsWhileRealTimeRuns) {
  World world;
  auto* fixed = world.Add<FixedCount>("Fixed");
  world.RunFor(1.0);
  const double time0 = Time::time;
  const double unscaled0 = Time::unscaledTime;
  const double fixedTime0 = Time::fixedTime;
  const std::int64_t frames0 = Time::frameCount;
  const int steps0 = fixed->steps;

  Time::timeScale = 0.f;
  world.RunFor(1.0);
  // Exact comparison is right here, because a frozen frame adds exactly zero to game time.
  EXPECT_EQ(Time::time, time0);
  EXPECT_EQ(Time::fixedTime, fixedTime0);
  EXPECT_EQ(fixed->steps, steps0);
  EXPECT_FLOAT_EQ(Time::deltaTime, 0.f);
  EXPECT_NEAR(Time::unscaledTime - unscaled0, 1.0, 1e-4);
  EXPECT_EQ(Time::frameCount - frames0, 60);

  // Resuming does not pay back the frozen second.
  Time::timeScale = 1.f;
  world.RunFor(1.0);
  EXPECT_NEAR(Time::time - time0, 1.0, 1e-4);
  // Fixed steps of 0.02 s make 50 per game second. If the frozen second had been saved up, the
  // count would be near 100.
  EXPECT_EQ(fixed->steps - steps0, 50);
}

TEST(TimeScaleTest, FrameCountCountsFinishedFramesAndClockSumsMatch) {
  World world;
  EXPECT_EQ(Time::frameCount, 0);
  EXPECT_EQ(Time::time, 0.0);
  world.RunFor(2.0);
  EXPECT_EQ(Time::frameCount, 120);
  EXPECT_NEAR(Time::time, 2.0, 1e-4);
  // Fixed time moves in whole steps, so it may trail game time by up to one step of 0.02 s.
  EXPECT_NEAR(Time::fixedTime, 2.0, 0.02 + 1e-4);
  EXPECT_NEAR(Time::realtimeSinceStartup, 2.0, 1e-9);
}

// Time is static and outlives any one World, so a scale or a total left by the first engine would
// leak into the second. The inner scope ends the first World before the second is built.
TEST(TimeScaleTest, ANewEngineStartsFromZero) {
  {
    World first;
    Time::timeScale = 0.25f;
    first.RunFor(1.0);
  }
  World second;
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(Time::time, 0.0);
  EXPECT_EQ(Time::frameCount, 0);
  second.Step();
  EXPECT_FLOAT_EQ(Time::deltaTime, 1.f / 60);
}

}  // namespace
