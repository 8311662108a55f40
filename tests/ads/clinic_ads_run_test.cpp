// The shipped game from its first scene, headless, on the development ad configuration served
// by an in-process copy of the dev server, with the shipped MAX adapter and the test LevelPlay
// adapter over the simulator filling every request or none: the clinic's own ad moments reach the
// orchestration, the game clock is held exactly where the ads hold it, and nothing filling is no
// error.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/ad_loading_prompt.h"
#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/ads_manager.h"
#include "ads/ads_provider.h"
#include "ads/applovin_ads_manager.h"
#include "ads/pause_on_show.h"
#include "ads/vireo_timer.h"
#include "ads_fixture.h"
#include "clinic/ui_manager.h"
#include "interaction/tool_usage_tracker.h"
#include "platform/app/application.h"
#include "platform/net/game_server.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "shell/main_menu.h"
#include "shell/settings_keys.h"
#include "simulated_adapters.h"
#include "support/http_server.h"
#include "support/world.h"

namespace ads_test {
namespace {

using engine::Time;

/// The shipped MAX adapter's reload after a close: it waits in game time, then loads.
constexpr double kMaxReloadSeconds =
    AppLovinAdsManager::kInitCheckDelay + AppLovinAdsManager::kReloadDelay + kLoadSeconds + 0.1;

std::string ActiveScene() {
  const engine::Scene* s = engine::SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

class ClinicAdsRun : public engine::testing::WorldTest,
                     public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(engine::GameServer::SetBaseUrl(server.BaseUrl()).ok());
    AdSettings::Reset();
    AddIds::Reset();
    AdsProvider::ResetStatics();
    Adds::KeepLogOn(true);
    ConfigureSimulator(fill(), fill());
    levelPlay = std::make_unique<SimulatedLevelPlayAdapter>();
    ASSERT_TRUE(world.LoadScene("Splash"));
  }
  void TearDown() override {
    Adds::KeepLogOn(false);
    AdSettings::Reset();
    AddIds::Reset();
    AdsProvider::ResetStatics();
    engine::GameServer::Reset();
  }

  double fill() const { return GetParam(); }
  bool fills() const { return fill() > 0.0; }

  /// After a request that passed its gates: the ad on screen, closed as a player would, or
  /// nothing at all and the fallback reported.
  void ExpectServedAndClose(int impressions) {
    EXPECT_EQ(events[AddsCalling::kImpressionEvent], impressions);
    if (!fills()) {
      EXPECT_EQ(ShownAd(), nullptr);
      EXPECT_EQ(events[AddsCalling::kInhouseShownEvent], impressions);
      world.RunFor(kReloadSeconds + 0.1);
      return;
    }
    ASSERT_EQ(ShownNetwork(), "AppLovinMax") << "the development configuration asks MAX first";
    world.RunFor(kCloseDelay + 0.05);
    ASSERT_TRUE(ShownAd()->Close());
    world.RunFor(kMaxReloadSeconds);
  }

  bool ErrorLogged() const {
    for (const auto& line : world.logs()) {
      if (line.level == engine::LogLevel::Error) return true;
    }
    return false;
  }

  engine::testing::HttpServer server{engine::Application::DefaultContentDir() / "dev-server"};
  std::unique_ptr<SimulatedLevelPlayAdapter> levelPlay;
  EventTally events;
};

TEST_P(ClinicAdsRun, AdsComeAtTheClinicsMomentsAndHoldTheClockOnlyWhereTheyShould) {
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 12.0));
  ASSERT_TRUE(AdsProvider::Is_JsonLoaded);
  ASSERT_NE(Adds::Instance(), nullptr);
  ASSERT_EQ(Adds::Instance()->DisableInhouse, Adds::Status::No);
  ASSERT_EQ(AddIds::AdsMissCount, 1) << "a first launch lets its first request go";
  AddsCalling* calling = AddsCalling::Instance();
  VireoAds::VireoTimer* timer = VireoAds::VireoTimer::Instance();
  AdLoadingPrompt* prompt = AdLoadingPrompt::Instance();
  ASSERT_NE(calling, nullptr);
  ASSERT_NE(timer, nullptr);
  ASSERT_NE(prompt, nullptr);
  EXPECT_FALSE(prompt->IsShowing());

  // The menu's play button: a first launch lets its first interstitial go, silently.
  auto* menu = engine::FindObjectOfType<MainMenu>();
  ASSERT_NE(menu, nullptr);
  menu->Play();
  EXPECT_EQ(ShownAd(), nullptr);
  EXPECT_EQ(events[AddsCalling::kImpressionEvent], 0);
  EXPECT_EQ(AddIds::AdsMissCount, 0);
  EXPECT_EQ(SettingsKeys::kShow_Ads.Get(), 0);
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "GamePlay"; }, 10.0));
  ASSERT_EQ(AddsCalling::Instance(), calling) << "the ad objects outlive the menu";
  ASSERT_EQ(VireoAds::VireoTimer::Instance(), timer);
  world.RunFor(1.0);

  // The pause button: the pause holds the clock; the ad does not release it.
  auto* hud = engine::FindObjectOfType<FP::UIManager>();
  ASSERT_NE(hud, nullptr);
  hud->PauseGame();
  EXPECT_EQ(SettingsKeys::kShow_Ads.Get(), 1);
  EXPECT_EQ(Time::timeScale, 0.f);
  ExpectServedAndClose(1);
  EXPECT_EQ(Time::timeScale, 0.f);
  hud->ResumeGame();
  EXPECT_EQ(Time::timeScale, 1.f);
  world.RunFor(kMaxReloadSeconds);  // the reload of the ad closed during the pause

  // Every third taking of the same instrument.
  auto* tools = ToolUsageTracker::Instance();
  ASSERT_NE(tools, nullptr);
  tools->UseTool("scalp");
  tools->UseTool("scalp");
  EXPECT_EQ(events[AddsCalling::kImpressionEvent], 1);
  tools->UseTool("scalp");
  ExpectServedAndClose(2);

  // The ad timer runs out: its ad comes behind the loading prompt after 3 s of real time, and
  // the game goes on meanwhile.
  ASSERT_TRUE(world.RunUntil([&] { return events[VireoAds::VireoTimer::kTimerAdEvent] == 1; },
                             timer->TimeToEnd + 1.0));
  EXPECT_TRUE(prompt->IsShowing());
  EXPECT_EQ(Time::timeScale, 1.f) << "the timer's ad leaves the clock running";
  const double gameTime = Time::time;
  world.RunFor(VireoAds::VireoTimer::kTimerAdLoadingSeconds - 0.1);
  EXPECT_TRUE(prompt->IsShowing());
  EXPECT_GT(Time::time - gameTime, VireoAds::VireoTimer::kTimerAdLoadingSeconds - 0.2);
  world.RunFor(0.2);
  EXPECT_FALSE(prompt->IsShowing());
  EXPECT_EQ(Time::timeScale, 1.f);
  ExpectServedAndClose(3);

  // A request with ConsiderTime stops the clock outright while the prompt waits, and gives
  // back the scale it found.
  ASSERT_TRUE(world.RunUntil([&] { return !timer->IsInCoolDown; }, 30.0));
  AdsManager::Interstitial_Ad_WithAdLoading(2.f, true);
  EXPECT_TRUE(prompt->IsShowing());
  EXPECT_EQ(Time::timeScale, 0.f) << "the clock is stopped while the prompt waits";
  EXPECT_EQ(calling->CurrentTime, 1.f);
  const double held = Time::time;
  world.RunFor(1.9);
  EXPECT_LT(Time::time - held, 0.01);
  world.RunFor(0.2);
  EXPECT_FALSE(prompt->IsShowing());
  EXPECT_EQ(Time::timeScale, 1.f);
  ExpectServedAndClose(4);

  EXPECT_EQ(events[AddsCalling::kSkippedByTimerEvent], 0);
  EXPECT_FALSE(ErrorLogged());
}

INSTANTIATE_TEST_SUITE_P(Fill, ClinicAdsRun, ::testing::Values(1.0, 0.0),
                         [](const auto& info) { return info.param > 0 ? "Full" : "None"; });

}  // namespace
}  // namespace ads_test
