/*
 * Runs the simulated LevelPlay SDK through initialisation, interstitials, rewarded video, a banner
 * and the mediation debugger. Tests connect handlers to the shared event objects, call the agent,
 * then advance the world so that the answers arrive, and compare what was recorded or counted with
 * the expected order. Most of them start with Initialise(), since a load before that fails. Ads on
 * screen are found as scene objects and clicked through the event system. The time scale and the
 * audio pause are static state that the interstitial tests change, so those tests put the time
 * scale back at the end.
 */
#include "platform/sdk/levelplay_sdk.h"

#include <gtest/gtest.h>

#include "platform/audio/audio_listener.h"
#include "platform/input/input_injector.h"
#include "platform/input/key_code.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/sdk/ad_network_debugger.h"
#include "platform/sdk/ad_network_dev_tools.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "sdk_fixture.h"

namespace engine::sdk {
namespace {

using Events = std::vector<std::string>;

class LevelPlayTest : public testing::SdkTest {
 protected:
  // Base classes are constructed before this member, so the world already exists when the agent is
  // fetched.
  IronSourceAgent& agent = IronSource::Agent();

  // Connects its own handler, so call it once per test: a second call would record "init
  // completed" twice. TakeEvents() empties the list, which lets a test start from a clean one. A
  // failed ASSERT leaves only this helper, not the calling test.
  void Initialise() {
    IronSourceEvents::Get().onSdkInitializationCompletedEvent.Connect(
        [this] { Record("init completed"); });
    Call([&] { agent.Init("app-key"); });
    world.RunFor(kLatency + 0.05);
    ASSERT_EQ(TakeEvents(), Events{"init completed"});
  }

  // Impressions have an event of their own, shared by the ad formats, so this is connected apart
  // from the handlers of a format. The revenue is optional; a missing one adds nothing to the sum.
  void ListenImpressions() {
    IronSourceEvents::Get().onImpressionDataReadyEvent.Connect(
        [this](const IronSourceImpressionData& d) {
          Record("impression " + d.adFormat + " " + d.country);
          revenue += d.revenue.value_or(0.0);
        });
  }

  // Looked up anew on each call, because every shown ad has its own overlay and a kept pointer
  // would outlive it.
  FullscreenAdOverlay* Overlay() { return FindObjectOfType<FullscreenAdOverlay>(); }
  double revenue = 0.0;
};

// Three attempts share one counter: an empty key, an unreachable network, then a good start. As
// the counter ends at 1, the two earlier attempts are also shown not to complete late.
TEST_F(LevelPlayTest, InitCompletesUnlessTheKeyIsEmptyOrTheNetworkUnreachable) {
  int completed = 0;
  IronSourceEvents::Get().onSdkInitializationCompletedEvent.Connect([&] { ++completed; });
  agent.Init("");
  world.RunFor(1.0);
  EXPECT_EQ(completed, 0);

  sim().SetUnreachable(AdNetwork::LevelPlay, true);
  agent.Init("app-key");
  world.RunFor(1.0);
  EXPECT_EQ(completed, 0);
  EXPECT_FALSE(agent.IsInitialized());
  Events failures;
  IronSourceInterstitialEvents::Get().onAdLoadFailedEvent.Connect(
      [&](const IronSourceError& e) { failures.push_back(std::to_string(e.getCode())); });
  // The agent is still down after the failed Init(), so the load is answered with an error event
  // instead of being dropped silently.
  agent.LoadInterstitial();
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(failures, Events{"625"}) << "load before init success";

  sim().SetUnreachable(AdNetwork::LevelPlay, false);
  agent.Init("app-key");
  // Brackets the latency: nothing 0.05 s before it is over, exactly one completion 0.05 s after.
  world.RunFor(kLatency - 0.05);
  EXPECT_EQ(completed, 0);
  world.RunFor(0.1);
  EXPECT_EQ(completed, 1);
  EXPECT_TRUE(agent.IsInitialized());
}

TEST_F(LevelPlayTest, AnInterstitialReportsInOrderAndHoldsTheGameWhileShown) {
  Initialise();
  ListenImpressions();
  auto& ev = IronSourceInterstitialEvents::Get();
  ev.onAdReadyEvent.Connect([this](const IronSourceAdInfo&) { Record("ready"); });
  ev.onAdOpenedEvent.Connect([this](const IronSourceAdInfo&) { Record("opened"); });
  ev.onAdShowSucceededEvent.Connect([this](const IronSourceAdInfo&) { Record("succeeded"); });
  ev.onAdClickedEvent.Connect([this](const IronSourceAdInfo&) { Record("clicked"); });
  ev.onAdClosedEvent.Connect([this](const IronSourceAdInfo&) { Record("closed"); });
  agent.SetPauseGame(true);
  // A value other than the default 1, so that a close which merely reset the scale to 1 would be
  // noticed.
  Time::timeScale = 0.5f;

  Call([&] { agent.LoadInterstitial(); });
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(TakeEvents(), Events{"ready"});
  ASSERT_TRUE(agent.IsInterstitialReady());
  Call([&] { agent.ShowInterstitial(); });
  // The hold takes effect inside ShowInterstitial(), before any frame runs, whereas the events
  // below need a Step().
  EXPECT_EQ(Time::timeScale, 0.f);
  EXPECT_TRUE(AudioListener::pause);
  world.Step();
  EXPECT_EQ(TakeEvents(), (Events{"opened", "succeeded", "impression interstitial US"}));
  EXPECT_DOUBLE_EQ(revenue, 0.01);

  ASSERT_TRUE(ui::Click(*Overlay()->body()));
  // The click gets three frames to pass through the event system and for its callback to be
  // delivered.
  for (int i = 0; i < 3; ++i) world.Step();
  EXPECT_EQ(TakeEvents(), Events{"clicked"});
  // The close button works only after its countdown, which has to run although the time scale is 0
  // here.
  world.RunFor(kCloseDelay);
  ASSERT_TRUE(ui::Click(*Overlay()->closeButton()));
  for (int i = 0; i < 3; ++i) world.Step();
  EXPECT_EQ(TakeEvents(), Events{"closed"});
  EXPECT_EQ(Time::timeScale, 0.5f) << "the game's own time scale comes back";
  EXPECT_FALSE(AudioListener::pause);
  // The scale is static and would otherwise leak into whatever runs next in this process.
  Time::timeScale = 1.f;
}

// The game may change the setting while an ad is up; the time scale it ends with is its own.
TEST_F(LevelPlayTest, TheGameComesBackWhateverThePauseSettingDoesDuringTheAd) {
  // First case: the scale goes 0.5, 0 while shown, and 0.5 again, although the setting is off by
  // the time the ad closes. Second case: nothing was held at the show, so the 0.25 the game sets
  // during the ad must survive; going back to the 0.5 from before the show would be wrong.
  struct Case {
    const char* name;
    bool pauseAtShow;
    bool pauseDuringAd;
    float scaleSetDuringAd;  // negative: the game leaves it alone
    float scaleAfter;
  };
  const Case cases[] = {
      {"held, then the setting turned off", true, false, -1.f, 0.5f},
      {"not held, then the setting turned on", false, true, 0.25f, 0.25f},
  };
  Initialise();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Time::timeScale = 0.5f;
    agent.SetPauseGame(c.pauseAtShow);
    agent.LoadInterstitial();
    world.RunFor(kLatency + 0.05);
    ASSERT_TRUE(agent.IsInterstitialReady());
    agent.ShowInterstitial();
    world.Step();
    EXPECT_EQ(Time::timeScale, c.pauseAtShow ? 0.f : 0.5f);
    // Set before the setting is switched, so turning the pause on in mid-ad meets a scale the game
    // has just chosen.
    if (c.scaleSetDuringAd >= 0.f) Time::timeScale = c.scaleSetDuringAd;
    agent.SetPauseGame(c.pauseDuringAd);
    world.RunFor(kCloseDelay + 0.1);
    ASSERT_TRUE(ui::Click(*Overlay()->closeButton()));
    for (int i = 0; i < 3; ++i) world.Step();
    EXPECT_EQ(Time::timeScale, c.scaleAfter);
    EXPECT_FALSE(AudioListener::pause);
  }
  // Both settings are put back, as the last case leaves the pause turned on.
  agent.SetPauseGame(false);
  Time::timeScale = 1.f;
}

TEST_F(LevelPlayTest, RewardedVideoAvailabilityRewardAndShowFailure) {
  Initialise();
  ListenImpressions();
  auto& ev = IronSourceRewardedVideoEvents::Get();
  ev.onAdAvailableEvent.Connect([this](const IronSourceAdInfo&) { Record("available"); });
  ev.onAdUnavailableEvent.Connect([this] { Record("unavailable"); });
  ev.onAdOpenedEvent.Connect([this](const IronSourceAdInfo&) { Record("opened"); });
  ev.onAdRewardedEvent.Connect([this](const IronSourcePlacement& p, const IronSourceAdInfo&) {
    Record("rewarded " + p.getPlacementName());
  });
  ev.onAdClosedEvent.Connect([this](const IronSourceAdInfo&) { Record("closed"); });
  ev.onAdShowFailedEvent.Connect([this](const IronSourceError& e, const IronSourceAdInfo&) {
    Record("show failed " + std::to_string(e.getCode()));
  });

  // Affects the next rewarded load only: the second load further down succeeds without any reset.
  // A failed load is reported through the unavailable event, not through an error code.
  sim().FailNextLoads(AdNetwork::LevelPlay, AdFormat::Rewarded, AdFailure::NoFill);
  agent.LoadRewardedVideo();
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(TakeEvents(), Events{"unavailable"});
  Call([&] { agent.ShowRewardedVideo(); });
  world.Step();
  // Just the failure: no "opened" and no impression, so a refused show earns nothing.
  EXPECT_EQ(TakeEvents(), Events{"show failed 628"});

  agent.LoadRewardedVideo();
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(TakeEvents(), Events{"available"});
  // The placement name passed here has to come back in the reward event; the earlier show without
  // an argument never gets that far.
  agent.ShowRewardedVideo("Hide_Banner");
  world.RunFor(kRewardSeconds);
  ASSERT_TRUE(Overlay()->Close());
  world.Step();
  // The order is part of the contract checked here: the reward is delivered before "closed", so a
  // handler for the close can already know whether it was earned.
  EXPECT_EQ(TakeEvents(),
            (Events{"opened", "impression rewarded_video US", "rewarded Hide_Banner", "closed"}));
}

// The click handler removes the banner whose click is being reported. The remaining events of that
// click must still arrive, and the later LoadBanner() must work with a fresh view.
TEST_F(LevelPlayTest, TheSmartBannerSitsAtTheTopAndItsClickHandlerMayDestroyIt) {
  Initialise();
  ListenImpressions();
  auto& ev = IronSourceBannerEvents::Get();
  ev.onAdLoadedEvent.Connect([this](const IronSourceAdInfo&) { Record("loaded"); });
  ev.onAdClickedEvent.Connect([this](const IronSourceAdInfo&) {
    Record("clicked");
    agent.DestroyBanner();  // the adapter repairs its banner this way
  });
  ev.onAdScreenPresentedEvent.Connect([this](const IronSourceAdInfo&) { Record("presented"); });
  ev.onAdScreenDismissedEvent.Connect([this](const IronSourceAdInfo&) { Record("dismissed"); });

  agent.LoadBanner(IronSourceBannerSize::SMART, IronSourceBannerPosition::TOP);
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(TakeEvents(), (Events{"loaded", "impression banner US"}));
  BannerAdView* view = FindObjectOfType<BannerAdView>();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->visible()) << "a loaded banner shows at once";
  // 320 x 50 units at two pixels a unit, centred at the top of 1600 x 900.
  const ui::Rect r = view->ScreenRect();
  // Worked out in pixels: x = (1600 - 640) / 2 = 480. The y axis points up, so a banner touching
  // the top edge starts at 900 - 100 = 800.
  EXPECT_FLOAT_EQ(r.x, 480.f);
  EXPECT_FLOAT_EQ(r.y, 800.f);
  EXPECT_FLOAT_EQ(r.width, 640.f);
  EXPECT_FLOAT_EQ(r.height, 100.f);

  ASSERT_TRUE(ui::Click(*view->button()));
  for (int i = 0; i < 3; ++i) world.Step();
  // "presented" and "dismissed" follow although the handler of "clicked" has already destroyed the
  // banner.
  EXPECT_EQ(TakeEvents(), (Events{"clicked", "presented", "dismissed"}));
  EXPECT_EQ(FindObjectOfType<BannerAdView>(true), nullptr);

  sim().FailNextLoads(AdNetwork::LevelPlay, AdFormat::Banner, AdFailure::NoFill);
  int failures = 0;
  // The check of the code sits inside the handler and would pass unnoticed if the event never
  // came; the counter proves that it did.
  ev.onAdLoadFailedEvent.Connect([&](const IronSourceError& e) {
    EXPECT_EQ(e.getCode(), 509);
    ++failures;
  });
  agent.LoadBanner(IronSourceBannerSize::SMART, IronSourceBannerPosition::TOP);
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(failures, 1);
  // A failed load leaves a view in the scene, but a hidden one.
  EXPECT_FALSE(FindObjectOfType<BannerAdView>()->visible());
}

TEST_F(LevelPlayTest, TheMediationDebuggerOpensOnF2AndShowsTheLastResults) {
  SdkDevTools::Install();
  Initialise();
  // Only sets a flag that the debugger prints; the load below is still processed while it is set.
  agent.OnApplicationPause(true);
  EXPECT_TRUE(agent.applicationPaused());
  sim().FailNextLoads(AdNetwork::LevelPlay, AdFormat::Interstitial, AdFailure::Timeout);
  agent.LoadInterstitial();
  world.RunFor(10.0 + 0.1);  // the default time-out

  // The key is injected as input, so it takes frames before the debugger exists; Find() straight
  // after the tap would be too early.
  InputInjector::TapKey(KeyCode::F2);
  world.Step();
  world.Step();
  MediationDebugger* debugger = MediationDebugger::Find();
  ASSERT_NE(debugger, nullptr);
  const std::string report = debugger->Report();
  EXPECT_NE(report.find("LevelPlay</b>   initialised   application paused"), std::string::npos)
      << report;
  EXPECT_NE(report.find("1. ironSource"), std::string::npos) << report;
  // 510 is how a timed-out load is reported, unlike the 509 of a banner without fill.
  EXPECT_NE(report.find("last load: failed 510"), std::string::npos) << report;

  ASSERT_TRUE(ui::Click(*debugger->closeButton()));
  for (int i = 0; i < 3; ++i) world.Step();
  EXPECT_EQ(MediationDebugger::Find(), nullptr);
}

}  // namespace
}  // namespace engine::sdk
