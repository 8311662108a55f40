// The HUD countdown: started by a button, held by the pause, ended by its event; and its text.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "clinic/timer.h"
#include "hud_fixture.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Time;
using hud_testing::HudSceneTest;

TEST_F(HudSceneTest, TheCountdownShowsTenOnItsFirstFrameAndEndsWithItsEvent) {
  auto* timer = engine::FindObjectOfType<Timer>();
  engine::ui::Text* text = timer->timeText.Get();
  GameObject* holder = At("HUD_Canvas/Timer_Holder");
  ASSERT_FALSE(holder->activeSelf());

  Click("HUD_Canvas/HUD/Timer_Button");
  EXPECT_TRUE(holder->activeSelf());
  EXPECT_TRUE(timer->timerIsRunning);
  EXPECT_EQ(text->text, "00:10") << "first frame: just under 10 s, plus one, floored";

  // Click has already stepped a frame, so the countdown began one frame before the current time.
  const double started = Time::time - engine::testing::kFrame;
  world.RunFor(1.0);
  // A little under 9 s remain; plus one and floored, that shows 9.
  EXPECT_EQ(text->text, "00:09");

  // Paused, the countdown holds.
  Click("HUD_Canvas/HUD/Pause_Button");
  // Read after the pause click, so that click's own frame is not counted. The comparison can be
  // exact because a paused timer subtracts nothing.
  const float held = timer->timeRemaining;
  world.RunFor(2.0);
  EXPECT_EQ(timer->timeRemaining, held);
  Click("HUD_Canvas/Pause_Panel/Resume_Button");

  // About 9 s are left, so the 10 s limit leaves some slack.
  ASSERT_TRUE(world.RunUntil([&] { return !timer->timerIsRunning; }, 10.0));
  // The two paused seconds do not count, since game time stood still; otherwise the difference
  // would be near 12.
  EXPECT_NEAR(Time::time - started, 10.0, 0.05);
  EXPECT_TRUE(world.Logged("Time has run out!"));
  EXPECT_TRUE(At("TimeUp")->activeSelf()) << "the end event ran";
  EXPECT_FALSE(holder->activeSelf());
  EXPECT_EQ(timer->timeRemaining, timer->TotalTime) << "reloaded for the next start";
  EXPECT_EQ(world.CountLogged("Time has run out!"), 1);
  world.RunFor(1.0);
  EXPECT_EQ(world.CountLogged("Time has run out!"), 1) << "idle once ended";
}

TEST(TimerFormat, CountsUpToTheNextWholeSecond) {
  // Format adds one second and then floors: 58.5 becomes 59.5 and shows 00:59, while a whole 59
  // becomes 60 and shows 01:00. Just below zero, -0.3 becomes 0.7 and shows 00:00. Minutes run
  // past 59 without an hours field, and NaN reads as zero.
  const struct {
    float seconds;
    const char* shown;
  } cases[] = {
      {9.983f, "00:10"},
      {9.3f, "00:10"},
      {8.9f, "00:09"},
      {0.2f, "00:01"},
      {0.f, "00:01"},
      {-0.3f, "00:00"},
      {59.f, "01:00"},
      {58.5f, "00:59"},
      {125.f, "02:06"},
      {3599.f, "60:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Timer::Format(c.seconds), c.shown) << c.seconds;
  // Such a value is beyond the integer range, so only some text is required, not a particular one.
  EXPECT_FALSE(Timer::Format(1e30f).empty()) << "no overflow for absurd totals";
}

}  // namespace
