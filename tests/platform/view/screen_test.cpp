/*
 * Applies device profiles, orientations and window sizes to Screen and checks the size and safe
 * area that come out. The calls are static but act on the state of the current engine, which
 * WorldTest or a local World supplies, so a test must have its world before it changes anything. A
 * profile is applied first, and later turns or resolutions work on top of it. Safe areas are
 * written as x, y, width, height in pixels.
 */
#include <gtest/gtest.h>

#include "platform/view/screen.h"
#include "support/world.h"

namespace engine::testing {
namespace {

TEST_F(WorldTest, ProfilesSetSizeDpiAndSafeArea) {
  struct Case {
    const char* profile;
    int width, height;
    float dpi;
    ScreenRect safeArea;
  };
  const Case cases[] = {
      {"phone", 2400, 1080, 420.f, {96, 0, 2304, 1080}},
      {"tablet", 2048, 1536, 264.f, {0, 0, 2048, 1536}},
      {"desktop", 1920, 1080, 96.f, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    ASSERT_TRUE(Screen::ApplyProfile(c.profile));
    EXPECT_EQ(Screen::profileName(), c.profile);
    EXPECT_EQ(Screen::width(), c.width);
    EXPECT_EQ(Screen::height(), c.height);
    EXPECT_EQ(Screen::dpi(), c.dpi);
    EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
    EXPECT_EQ(Screen::safeArea(), c.safeArea);
  }
  EXPECT_FALSE(Screen::ApplyProfile("watch"));
  // The refused name changes nothing: the table's last row is still in force.
  EXPECT_EQ(Screen::profileName(), "desktop");
}

// The screen belongs to its engine: a phone set up in one run is gone in the next, and reading
// with no engine at all gives the desktop.
TEST(Screen, EachEngineStartsOnTheDesktop) {
  {
    World world;
    ASSERT_TRUE(Screen::ApplyProfile("phone"));
    Screen::SetOrientation(ScreenOrientation::Portrait);
    Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  }
  EXPECT_EQ(Screen::profileName(), "desktop");
  // The new engine must not inherit the portrait turn or the sleep timeout set in the first one.
  World world;
  EXPECT_EQ(Screen::profileName(), "desktop");
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_EQ(Screen::height(), 1080);
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
}

TEST_F(WorldTest, TurningThePhoneMovesTheNotch) {
  Screen::ApplyProfile("phone");
  struct Case {
    ScreenOrientation orientation;
    int width, height;
    ScreenRect safeArea;
  };
  // The rows share one engine, so their order matters: AutoRotation keeps the size and area of the
  // row before it. The 96 pixel strip moves with the turn. It takes x 0 to 96 in LandscapeLeft and
  // x 2304 to 2400 in LandscapeRight.
  const Case cases[] = {
      {ScreenOrientation::Portrait, 1080, 2400, {0, 0, 1080, 2304}},
      {ScreenOrientation::LandscapeRight, 2400, 1080, {0, 0, 2304, 1080}},
      {ScreenOrientation::PortraitUpsideDown, 1080, 2400, {0, 96, 1080, 2304}},
      {ScreenOrientation::AutoRotation, 1080, 2400, {0, 96, 1080, 2304}},
      {ScreenOrientation::LandscapeLeft, 2400, 1080, {96, 0, 2304, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    Screen::SetOrientation(c.orientation);
    EXPECT_EQ(Screen::width(), c.width);
    EXPECT_EQ(Screen::height(), c.height);
    EXPECT_EQ(Screen::safeArea(), c.safeArea);
  }
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
}

TEST_F(WorldTest, TheWindowSizeReplacesTheProfileSizeButKeepsItsInsets) {
  EXPECT_EQ(Screen::width(), 1920) << "the desktop before anything is set";
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::SystemSetting);
  Screen::ApplyProfile("phone");
  Screen::SetResolution(1200, 540);
  EXPECT_EQ(Screen::width(), 1200);
  EXPECT_EQ(Screen::height(), 540);
  // The inset stays at 96 pixels and is not scaled with the window: 1200 - 96 = 1104.
  EXPECT_EQ(Screen::safeArea(), (ScreenRect{96, 0, 1104, 540}));
  Screen::SetOrientation(ScreenOrientation::Portrait);
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 1200);
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace engine::testing
