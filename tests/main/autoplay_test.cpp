// The autoplay bot in the shipped clinic: it plays through the HUD and the look drag, so a round
// that goes through shows the whole path works; a broken step is reported as an error.

#include "main/autoplay.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/get_region.h"
#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager.h"
#include "platform/content/content.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/view/screen.h"
#include "shell/settings_keys.h"
#include "support/world.h"
#include "tutorial/tutorial_manager.h"

namespace {

using engine::LogLevel;

// Closing the incision of a worm patient completes a stitch its board does not list: the board
// says so, by design.
constexpr std::string_view kStitchNotListed = "Disease not found in selected tasks.";

std::string Problems(const engine::testing::World& world) {
  std::string out;
  for (const auto& line : world.logs()) {
    if (line.level < LogLevel::Warning) continue;
    if (line.text == kStitchNotListed) continue;
    // No ad server in tests: the first scene's ad settings fall back to their built-in values.
    if (line.text.starts_with("Remote ad configuration not loaded") ||
        line.text == GetRegion::kIpError) {
      continue;
    }
    out += line.text + "\n";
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
  // Rounds with an operation (cut, a pluck per worm, the stitches) or a washing (the beam sweeps
  // the patient until the row ticks) take the better part of a minute.
  EXPECT_GE(t.patientsCalled, 4);
  using Kind = Assign_roles::CustomEnum;
  EXPECT_GE(t.tasksTicked[static_cast<std::size_t>(Kind::Belly_Worm)], 1);
  EXPECT_GE(t.tasksTicked[static_cast<std::size_t>(Kind::Washing)], 1)
      << "every patient that needs washing is washed";
  EXPECT_GE(t.patientsSentAway, t.patientsCalled - 1);
  EXPECT_GE(t.reactions, t.patientsSentAway) << "it faces each patient and taps it";
  // Every patient gets an instrument: the tosses back leave them where they can be taken again.
  EXPECT_GE(t.instrumentsTaken, t.patientsSentAway);
  EXPECT_GE(t.instrumentsThrown, t.instrumentsTaken - 1) << "every instrument taken goes back";
  EXPECT_TRUE(world.Logged("Spawning"));
  EXPECT_EQ(Problems(world), "");
}

// The hand procedures need no instrument: caterpillars and babies are taken off by hand, and every
// third patient is punched and must cry.
TEST_F(AutoplayTest, CaterpillarsAndBabiesComeOffByHandAndAPunchedPatientCries) {
  Start(true);
  auto* tutorial = engine::FindObjectOfType<TutorialManager>();
  auto* hanger = engine::FindObjectOfType<FP::Hanger>();
  ASSERT_NE(tutorial, nullptr);
  ASSERT_NE(hanger, nullptr);
  tutorial->Dummy_Fruit = engine::Content::GetPrefab("Patient_Orange");
  hanger->Spawn_Fruit = {
      engine::Ref<engine::GameObject>(engine::Content::GetPrefab("Patient_Banana")),
      engine::Ref<engine::GameObject>(engine::Content::GetPrefab("Patient_Banana"))};
  ASSERT_TRUE(world.RunUntil([&] { return bot->tally().patientsSentAway >= 3; }, 300.0))
      << Problems(world);
  const auto& t = bot->tally();
  using Kind = Assign_roles::CustomEnum;
  EXPECT_EQ(t.caterpillarsRemoved, 1);
  EXPECT_EQ(t.babiesDelivered, 2);
  EXPECT_EQ(t.tasksTicked[static_cast<std::size_t>(Kind::Insects)], 1);
  EXPECT_EQ(t.tasksTicked[static_cast<std::size_t>(Kind::Pregnant)], 2);
  EXPECT_GE(t.punches, 1);
  EXPECT_EQ(t.tearsSeen, t.punches) << "each punch brings a tear";
  EXPECT_EQ(world.CountLogged("ReachedComplete!"), 1)
      << "the caterpillar was pulled once, on purpose";
  EXPECT_EQ(Problems(world), "");
}

// A fresh install: the bot reads every dialogue, treats the tutorial patient step by step as the
// dialogues ask, sends it away and goes on with the fixed second patient.
TEST_F(AutoplayTest, OnAFreshInstallItPlaysTheTutorialThenTreatsTheNextPatients) {
  Start(false);
  ASSERT_TRUE(world.RunUntil(
      [&] { return world.Logged("Autoplay: the first-run tutorial is done"); }, 120.0))
      << Problems(world);
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 1);
  const auto& t = bot->tally();
  EXPECT_EQ(t.patientsCalled, 1);
  EXPECT_EQ(t.patientsTreated, 1) << "insects, delivery and stitching all ticked";
  EXPECT_GE(t.dialogueLinesRead, 12);
  ASSERT_TRUE(world.RunUntil([&] { return bot->tally().patientsSentAway >= 2; }, 90.0))
      << Problems(world);
  EXPECT_TRUE(world.Logged("Autoplay: patient 2 is in: Patient_Pear"));
  const std::string line = bot->Summary(0);
  EXPECT_NE(line.find(" errors=0 tutorial=done scenes=GamePlay"), std::string::npos) << line;
  // The fixed second patient has worms: closing its incision completes a stitch it does not list.
  std::string problems = Problems(world);
  for (std::size_t at;
       (at = problems.find("Disease not found in selected tasks.\n")) != std::string::npos;) {
    problems.erase(at, std::string("Disease not found in selected tasks.\n").size());
  }
  EXPECT_EQ(problems, "");
}

TEST_F(AutoplayTest, FromTheFirstSceneItPassesTheSplashAndPressesPlayOnTheMenu) {
  Adds::KeepLogOn(true);  // the first scene's ad settings would silence the log this test reads
  engine::Screen::SetResolution(1920, 1080);
  SettingsKeys::kTutorialCompleted.Set(1);
  ASSERT_TRUE(world.LoadScene(engine::SceneManager::GetSceneNameByBuildIndex(0)));
  bot = orchard::Autoplay::Create();
  world.RunFor(9.5);
  EXPECT_EQ(bot->tally().menuPlays, 0) << "nothing to press during the splash";
  world.RunFor(20.0);
  EXPECT_EQ(bot->tally().menuPlays, 1);
  EXPECT_TRUE(world.Logged("Autoplay: pressing Play on the main menu"));
  EXPECT_GE(bot->tally().patientsCalled, 1) << "and then it plays the clinic";
  EXPECT_EQ(Problems(world), "");
}

TEST_F(AutoplayTest, AMenuWithoutPlayIsReportedAsAnError) {
  engine::Screen::SetResolution(1920, 1080);
  ASSERT_TRUE(world.LoadScene("MainMenu"));
  engine::GameObject::Find("Play_Button")->SetActive(false);
  bot = orchard::Autoplay::Create();
  world.RunFor(2.0);
  EXPECT_TRUE(world.Logged("Autoplay: the main menu shows no Play button"));
  EXPECT_EQ(bot->tally().menuPlays, 0);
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

TEST_F(AutoplayTest, TheSummaryCountsTheRowsTheBoardTicksByKind) {
  Start(true);
  auto* gm = engine::FindObjectOfType<FP::GameManager>();
  ASSERT_NE(gm, nullptr);
  ASSERT_TRUE(world.RunUntil([gm] { return gm->Current_Fruit.Get() != nullptr; }, 30.0));
  Assign_roles* roles = gm->Current_Fruit->GetComponent<Assign_roles>();
  ASSERT_NE(roles, nullptr);
  ASSERT_FALSE(roles->selectedEnums.empty());
  std::array<int, orchard::Autoplay::kAilmentKinds> expected{};
  // Every row but the last: counted, but the patient is not treated yet.
  for (std::size_t i = 0; i + 1 < roles->selectedEnums.size(); ++i) {
    roles->CompleteTask(roles->selectedEnums[i]);
    ++expected[static_cast<std::size_t>(roles->selectedEnums[i])];
  }
  world.RunFor(1.5);
  EXPECT_EQ(bot->tally().tasksTicked, expected);
  EXPECT_EQ(bot->tally().patientsTreated, 0);
  roles->CompleteTask(roles->selectedEnums.back());
  ++expected[static_cast<std::size_t>(roles->selectedEnums.back())];
  world.RunFor(1.5);
  EXPECT_EQ(bot->tally().tasksTicked, expected);
  EXPECT_EQ(bot->tally().patientsTreated, 1);
  // A row is counted once however long it stays ticked.
  world.RunFor(3.0);
  EXPECT_EQ(bot->tally().tasksTicked, expected);

  const std::string line = bot->Summary(2);
  EXPECT_EQ(line.rfind("autoplay: patients=", 0), 0u) << line;
  EXPECT_NE(line.find(" treated=1 tasks=Belly_Worm:"), std::string::npos) << line;
  EXPECT_NE(line.find(",Insects:"), std::string::npos) << line;
  EXPECT_NE(line.find(",Washing:"), std::string::npos) << line;
  EXPECT_NE(line.find(" errors=2 tutorial=done scenes=GamePlay"), std::string::npos) << line;
  // The clinic started on its own has no orchestrator: no ad was shown.
  EXPECT_TRUE(line.ends_with(" ads=impressions:0,revenue:0.0000")) << line;
}

// A full-screen test ad over the clinic mid-round: the bot closes it once it offers its close (a
// rewarded one once its reward is earned, as a person who wants the reward would) and plays on
// without a fault.
struct AdCase {
  const char* format;
  double closeDelay, rewardSeconds;
};
class AutoplayAdTest : public AutoplayTest, public ::testing::WithParamInterface<AdCase> {};

TEST_P(AutoplayAdTest, ItClosesAFullScreenAdOnceItMayAndPlaysOn) {
  const AdCase c = GetParam();
  Start(true);
  world.RunFor(20.0);
  const int calledBefore = bot->tally().patientsCalled;
  bool closed = false, rewarded = false;
  auto* ad = engine::sdk::FullscreenAdOverlay::Open(
      {"AppLovinMax", c.format, "AppLovin", c.closeDelay, c.rewardSeconds});
  ad->onClosed = [&](bool earned) {
    closed = true;
    rewarded = earned;
  };
  world.RunFor(std::max(c.closeDelay, c.rewardSeconds) - 0.5);
  EXPECT_FALSE(closed) << "closed before it allowed it";
  world.RunFor(1.5);
  EXPECT_TRUE(closed);
  EXPECT_EQ(rewarded, c.rewardSeconds > 0);
  EXPECT_EQ(bot->tally().adsClosed, 1);
  world.RunFor(60.0);
  EXPECT_GT(bot->tally().patientsCalled, calledBefore) << "the round went on";
  EXPECT_EQ(Problems(world), "");
}

INSTANTIATE_TEST_SUITE_P(Formats, AutoplayAdTest,
                         ::testing::Values(AdCase{"interstitial", 5, 0},
                                           AdCase{"rewarded", 5, 15}));

TEST_F(AutoplayTest, TheSummaryEndsWithTheOrchestratorsImpressionsAndRevenue) {
  Start(true);
  auto* calling = world.Add<AddsCalling>("AddsCalling");
  world.Step();
  calling->IntCount = 7;
  calling->TotalRevenue = 0.0123456;
  const std::string line = bot->Summary(0);
  EXPECT_NE(line.find(" tutorial=done scenes=GamePlay ads="), std::string::npos) << line;
  EXPECT_TRUE(line.ends_with(" ads=impressions:7,revenue:0.0123")) << line;
}

}  // namespace
