// The autoplay bot in the shipped clinic: it plays through the HUD and the look drag, so a round
// that goes through shows the whole path works; a broken step is reported as an error.

#include "main/autoplay.h"

#include <gtest/gtest.h>

#include <string>

#include "clinic/game_manager.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager.h"
#include "platform/input/screen.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::LogLevel;

std::string Problems(const engine::testing::World& world) {
  std::string out;
  for (const auto& line : world.logs()) {
    if (line.level >= LogLevel::Warning) out += line.text + "\n";
  }
  return out;
}

class AutoplayTest : public engine::testing::WorldTest {
 protected:
  void Start(bool returningPlayer) {
    engine::Screen::SetResolution(1920, 1080);
    if (returningPlayer) SettingsKeys::kTutorialCompleted.Set(1);
    ASSERT_TRUE(world.LoadScene("GamePlay")) << Problems(world);
    bot = orchard::Autoplay::Create();
  }
  orchard::Autoplay* bot = nullptr;
};

TEST_F(AutoplayTest, AReturningPlayerRoundCallsTreatsAndSendsAwayPatients) {
  Start(true);
  world.RunFor(200.0);
  const auto& t = bot->tally();
  EXPECT_GE(t.patientsCalled, 12);
  EXPECT_GE(t.patientsSentAway, t.patientsCalled - 1);
  EXPECT_GE(t.reactions, t.patientsSentAway) << "it faces each patient and taps it";
  // Every patient gets an instrument: the tosses back leave them where they can be taken again.
  EXPECT_GE(t.instrumentsTaken, t.patientsSentAway);
  EXPECT_GE(t.instrumentsThrown, t.instrumentsTaken - 1) << "every instrument taken goes back";
  EXPECT_TRUE(world.Logged("Spawning"));
  EXPECT_EQ(Problems(world), "");
}

TEST_F(AutoplayTest, OnAFreshInstallItCallsTheTutorialPatientAndWaits) {
  Start(false);
  world.RunFor(20.0);
  EXPECT_EQ(bot->tally().patientsCalled, 1);
  EXPECT_TRUE(world.Logged("Autoplay: the first-run tutorial has the controls; waiting for it"));
  EXPECT_EQ(Problems(world), "");
}

TEST_F(AutoplayTest, AButtonThatNeverShowsIsReportedAsAnError) {
  Start(true);
  // Detection that finds nothing: a person aiming at the buzzer would never get its button.
  world.Step();
  auto* detection = engine::FindObjectOfType<DetectionSystem>();
  ASSERT_NE(detection, nullptr);
  detection->layerMask = engine::LayerMask(0);
  world.RunFor(5.0);
  EXPECT_TRUE(world.Logged("Autoplay: aiming at the buzzer shows no action button"));
  EXPECT_EQ(bot->tally().patientsCalled, 0);
}

}  // namespace
