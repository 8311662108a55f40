/*
 * Exercises the simulated MAX SDK through its static calls: initialisation, interstitial and
 * rewarded ads, error codes, and where banners sit and when they show. Each test connects handlers
 * first, makes a call, then runs the world past the load latency and compares the recorded events.
 * Full-screen ads go through load, ready, show and close, and have to be loaded again after being
 * shown. Banners are tied to a unit name from CreateBanner to DestroyBanner and load on their own.
 * The configuration of the simulated network has to be changed before Initialise().
 */
#include "platform/sdk/max_sdk.h"

#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "sdk_fixture.h"

namespace engine::sdk {
namespace {

using Events = std::vector<std::string>;

// Adds the start-up, a set of listeners and pointer helpers to the shared fixture. The two unit
// names are kept apart so that an event recorded with its unit shows which ad it belongs to.
class MaxSdkTest : public testing::SdkTest {
 protected:
  static constexpr const char* kInter = "inter-unit";
  static constexpr const char* kRewarded = "rewarded-unit";

  // The country is only the expected answer and does not configure anything: a test that wants
  // another one sets it in the simulation beforehand. The key has to be set before
  // InitializeSdk(), which otherwise never completes.
  void Initialise(const std::string& country = "US") {
    MaxSdkCallbacks::OnSdkInitializedEvent().Connect(
        [this](const MaxSdkBase::SdkConfiguration& c) { Record("initialized " + c.CountryCode); });
    MaxSdk::SetSdkKey("test-key");
    Call([] { MaxSdk::InitializeSdk(); });
    world.RunFor(kLatency + 0.05);
    ASSERT_EQ(TakeEvents(), Events{"initialized " + country});
  }

  // Works for interstitials and rewarded ads alike, since both offer these events. The reward
  // itself is not among them and is connected by the test that needs it. The handlers stay
  // connected, so events of a kind that was not passed in are never recorded.
  void Listen(MaxSdkCallbacks::FullscreenEvents& e) {
    using Info = const MaxSdkBase::AdInfo&;
    using Error = const MaxSdkBase::ErrorInfo&;
    e.OnAdLoadedEvent.Connect([this](const std::string&, Info) { Record("loaded"); });
    e.OnAdLoadFailedEvent.Connect([this](const std::string&, Error err) {
      Record("load failed " + std::to_string(static_cast<int>(err.Code)));
    });
    e.OnAdDisplayedEvent.Connect([this](const std::string&, Info) { Record("displayed"); });
    e.OnAdDisplayFailedEvent.Connect([this](const std::string&, Error err, Info) {
      Record("display failed " + std::to_string(static_cast<int>(err.Code)));
    });
    e.OnAdClickedEvent.Connect([this](const std::string&, Info) { Record("clicked"); });
    e.OnAdHiddenEvent.Connect([this](const std::string&, Info) { Record("hidden"); });
    e.OnAdRevenuePaidEvent.Connect([this](const std::string& unit, Info info) {
      Record("revenue " + unit);
      revenue += info.Revenue;
    });
  }

  FullscreenAdOverlay* Overlay() { return FindObjectOfType<FullscreenAdOverlay>(); }

  /// Through the pointer, as a player or the bot would.
  void ClickAndSettle(const Component& control) {
    // A failed ASSERT returns from this helper only; the calling test goes on to its next check.
    ASSERT_TRUE(ui::Click(control));
    // Gives the event system time to press and release, and the SDK time to deliver the callback,
    // before the caller looks at the events.
    for (int i = 0; i < 3; ++i) world.Step();
  }

  double revenue = 0.0;
};

TEST_F(MaxSdkTest, InterstitialCallbacksComeFromTheFrameLoopInTheDocumentedOrder) {
  Initialise();
  Listen(MaxSdkCallbacks::Interstitial());
  EXPECT_FALSE(MaxSdk::IsInterstitialReady(kInter));

  Call([] { MaxSdk::LoadInterstitial(kInter); });
  // Together with the next run this brackets the latency: silent 0.05 s before it ends, answered
  // 0.05 s after.
  world.RunFor(kLatency - 0.05);
  EXPECT_TRUE(events.empty()) << "the load answers after its latency";
  world.RunFor(0.1);
  EXPECT_EQ(TakeEvents(), Events{"loaded"});
  EXPECT_TRUE(MaxSdk::IsInterstitialReady(kInter));

  Call([] { MaxSdk::ShowInterstitial(kInter); });
  ASSERT_NE(Overlay(), nullptr) << "the ad covers the screen at once";
  world.Step();
  // The overlay is there right after the call, but the callbacks wait for a frame. The revenue is
  // paid on display, not on click or close.
  EXPECT_EQ(TakeEvents(), (Events{"displayed", std::string("revenue ") + kInter}));
  EXPECT_DOUBLE_EQ(revenue, 0.01);
  EXPECT_FALSE(MaxSdk::IsInterstitialReady(kInter)) << "a shown ad must be loaded again";

  ClickAndSettle(*Overlay()->body());
  EXPECT_EQ(TakeEvents(), Events{"clicked"});

  // The close button does nothing before its countdown, by the pointer or by the call.
  ClickAndSettle(*Overlay()->closeButton());
  ASSERT_NE(Overlay(), nullptr) << "closed before its countdown";
  EXPECT_FALSE(Overlay()->Close());
  ASSERT_NE(Overlay(), nullptr);
  world.RunFor(kCloseDelay);
  // The two early attempts to close must not have been stored up: nothing may arrive when the
  // countdown ends, and the ad stays until it is clicked.
  EXPECT_TRUE(events.empty());
  ClickAndSettle(*Overlay()->closeButton());
  EXPECT_EQ(TakeEvents(), Events{"hidden"});
  EXPECT_EQ(Overlay(), nullptr);
}

TEST_F(MaxSdkTest, TheRewardComesOnlyForAnAdWatchedToTheEnd) {
  Initialise();
  Listen(MaxSdkCallbacks::Rewarded());
  int rewards = 0;
  MaxSdkCallbacks::Rewarded().OnAdReceivedRewardEvent.Connect(
      [&](const std::string&, const MaxSdkBase::Reward&, const MaxSdkBase::AdInfo&) {
        Record("reward");
        ++rewards;
      });

  // The ad closed early comes first, and the total of one at the end shows that only the second
  // pass was rewarded.
  for (const bool watched : {false, true}) {
    MaxSdk::LoadRewardedAd(kRewarded);
    world.RunFor(kLatency + 0.05);
    ASSERT_TRUE(MaxSdk::IsRewardedAdReady(kRewarded));
    // Discards the "loaded" event, so that the comparison below starts with the show.
    TakeEvents();
    MaxSdk::ShowRewardedAd(kRewarded);
    // The countdowns run on real time: a stopped game clock does not hold them.
    Time::timeScale = 0.f;
    // The shorter run is long enough for the close button but not for the reward, which is the
    // state in which a player can leave early.
    world.RunFor(watched ? kRewardSeconds : kCloseDelay + 0.1);
    Time::timeScale = 1.f;
    ASSERT_TRUE(Overlay()->Close());
    world.Step();
    // The revenue is expected in both passes: the ad was displayed either way, and only the reward
    // depends on watching to the end. The reward comes before "hidden".
    const Events expected =
        watched ? Events{"displayed", std::string("revenue ") + kRewarded, "reward", "hidden"}
                : Events{"displayed", std::string("revenue ") + kRewarded, "hidden"};
    EXPECT_EQ(TakeEvents(), expected) << (watched ? "watched" : "closed early");
  }
  EXPECT_EQ(rewards, 1);
}

TEST_F(MaxSdkTest, DisplayAndLoadFailuresCarryTheSdkErrorCodes) {
  // Connected before Initialise(), because the first failure happens while the SDK is still down.
  Listen(MaxSdkCallbacks::Interstitial());
  MaxSdk::LoadInterstitial(kInter);
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(TakeEvents(), Events{"load failed -5201"}) << "loading before initialisation";

  Initialise();
  // Nothing has been loaded at this point, which gives -24. The refused show further down has an
  // ad ready and gets -23 because another ad covers the screen.
  Call([] { MaxSdk::ShowInterstitial(kInter); });
  world.Step();
  EXPECT_EQ(TakeEvents(), Events{"display failed -24"});

  sim().FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Interstitial, AdFailure::NoFill);
  MaxSdk::LoadInterstitial(kInter);
  world.RunFor(kLatency + 0.05);
  EXPECT_EQ(TakeEvents(), Events{"load failed 204"});

  MaxSdk::LoadInterstitial(kInter);
  MaxSdk::LoadRewardedAd(kRewarded);
  world.RunFor(kLatency + 0.05);
  TakeEvents();
  // Only the interstitial events are listened to, so this ad covers the screen without adding
  // events of its own to the list checked below.
  MaxSdk::ShowRewardedAd(kRewarded);
  Call([] { MaxSdk::ShowInterstitial(kInter); });
  world.Step();
  EXPECT_EQ(TakeEvents(), Events{"display failed -23"}) << "one full-screen ad at a time";
  EXPECT_TRUE(MaxSdk::IsInterstitialReady(kInter)) << "a refused show keeps the ad";
  // The rewarded ad has to be gone before the interstitial that was kept can be tried again.
  world.RunFor(kRewardSeconds);
  ASSERT_TRUE(Overlay()->Close());
  world.Step();

  // This show is accepted and then fails, which uses up the ad. A show refused because the screen
  // is taken keeps it, so a caller must load again after -4205 but not after -23.
  sim().FailNextShows(AdNetwork::AppLovinMax, AdFormat::Interstitial);
  MaxSdk::ShowInterstitial(kInter);
  EXPECT_EQ(Overlay(), nullptr);
  world.Step();
  EXPECT_EQ(TakeEvents(), Events{"display failed -4205"});
  EXPECT_FALSE(MaxSdk::IsInterstitialReady(kInter));

  // An empty unit name still gets an answer through the load-failed event, with a code of its own.
  MaxSdk::LoadInterstitial("");
  world.RunFor(0.05);
  EXPECT_EQ(TakeEvents(), Events{"load failed -5603"});
}

TEST_F(MaxSdkTest, InitialisationNeedsAKeyAndReportsTheCountry) {
  // No key has been set yet. The SDK stays down and tells the developer through an error in the
  // log, not through a callback.
  MaxSdk::InitializeSdk();
  world.RunFor(1.0);
  EXPECT_FALSE(MaxSdk::IsInitialized());
  bool errorLogged = false;
  for (const auto& line : world.logs()) errorLogged |= line.level == LogLevel::Error;
  EXPECT_TRUE(errorLogged);
  // Starts from a copy of the fixture's configuration, so only the country differs, and applies it
  // before the SDK starts and reads it.
  AdNetworkConfig c = config;
  c.country = "BR";
  sim().Configure(c, 1);
  Initialise("BR");
  EXPECT_TRUE(MaxSdk::IsInitialized());
  EXPECT_EQ(MaxSdk::GetSdkConfiguration().CountryCode, "BR");
}

TEST_F(MaxSdkTest, BannersSitAtTheirPositionsAndShowOnlyWhenLoadedAndAskedFor) {
  Initialise();
  Events banner;
  MaxSdkCallbacks::Banner().OnAdLoadedEvent.Connect(
      [&](const std::string& unit, const MaxSdkBase::AdInfo&) {
        banner.push_back("loaded " + unit);
      });
  MaxSdkCallbacks::Banner().OnAdRevenuePaidEvent.Connect(
      [&](const std::string& unit, const MaxSdkBase::AdInfo&) {
        banner.push_back("revenue " + unit);
      });
  // 1600 x 900 pixels at two pixels a unit; a 320 x 50 banner is 640 x 100 pixels.
  struct Case {
    MaxSdkBase::BannerPosition position;
    float x, y;  // top-left corner, in units
  };
  // In units the screen is 800 x 450. Centred: (800 - 320) / 2 = 240; right: 800 - 320 = 480;
  // bottom: 450 - 50 = 400. Here y counts down from the top, unlike ScreenRect(), which gives
  // pixels from the bottom.
  const Case cases[] = {{MaxSdkBase::BannerPosition::TopCenter, 240, 0},
                        {MaxSdkBase::BannerPosition::TopLeft, 0, 0},
                        {MaxSdkBase::BannerPosition::TopRight, 480, 0},
                        {MaxSdkBase::BannerPosition::BottomCenter, 240, 400}};
  for (const Case& c : cases) {
    const std::string unit = "banner-" + std::to_string(static_cast<int>(c.position));
    // Creating the banner starts its load; no separate call is made before "loaded" arrives.
    MaxSdk::CreateBanner(unit, c.position);
    world.RunFor(kLatency + 0.05);
    EXPECT_EQ(banner, Events{"loaded " + unit});
    ASSERT_NE(FindObjectOfType<BannerAdView>(), nullptr);
    EXPECT_FALSE(FindObjectOfType<BannerAdView>()->visible()) << "banners wait for ShowBanner";
    MaxSdk::ShowBanner(unit);
    world.Step();
    // The revenue comes only once the banner is shown. A loaded but hidden one has earned nothing
    // so far.
    EXPECT_EQ(banner, (Events{"loaded " + unit, "revenue " + unit}));
    banner.clear();
    const MaxSdkBase::Rect r = MaxSdk::GetBannerLayout(unit);
    EXPECT_FLOAT_EQ(r.x, c.x) << unit;
    EXPECT_FLOAT_EQ(r.y, c.y) << unit;
    EXPECT_FLOAT_EQ(r.width, 320.f);
    EXPECT_FLOAT_EQ(r.height, MaxSdkUtils::GetAdaptiveBannerHeight(320.f));
    // The height follows the width: 50 units at 320 wide, 60 at 468. The layout reflects this
    // without a frame in between.
    MaxSdk::SetBannerWidth(unit, 468.f);
    EXPECT_FLOAT_EQ(MaxSdk::GetBannerLayout(unit).height, 60.f);
    // Each pass has to remove its banner, since FindObjectOfType() would otherwise find the one
    // from an earlier position.
    MaxSdk::DestroyBanner(unit);
    world.Step();
    EXPECT_FALSE(FindObjectOfType<BannerAdView>());
    // A unit that no longer exists gives an empty layout, so callers can ask without checking
    // first.
    EXPECT_EQ(MaxSdk::GetBannerLayout(unit).width, 0.f);
  }
}

// --device previews a phone or a tablet in a 1280 x 720 window: the banner is the device's own
// (320 or 728 units) and covers as much of the window as it would of the device's screen.
TEST_F(MaxSdkTest, APreviewedDeviceGetsItsOwnBannerAtItsShareOfTheWindow) {
  Initialise();
  struct Case {
    const char* profile;
    float width;  // units
  };
  for (const Case& c : {Case{"phone", 320.f}, Case{"tablet", 728.f}}) {
    SCOPED_TRACE(c.profile);
    ASSERT_TRUE(Screen::ApplyProfile(c.profile));
    // Taken before SetResolution() below replaces the profile's size with that of the window.
    const DisplayMetrics device{Screen::width(), Screen::height(), Screen::dpi()};
    // A unit is one pixel at 160 dpi, so a 320 dpi screen would have density 2 and a 320 x 50
    // banner would cover 640 x 100 pixels.
    const float deviceDensity = device.dpi / 160.f;
    const float height = MaxSdkUtils::GetAdaptiveBannerHeight(c.width);
    // Banner area in device pixels divided by the area of the device's screen. The density counts
    // twice, once for each side; the cast to double keeps the screen area from being computed in
    // int.
    const double deviceShare = c.width * deviceDensity * height * deviceDensity /
                               (static_cast<double>(device.width) * device.height);
    // What the runner does for --device once the window is open.
    Application::SetDeviceDisplay(device);
    Screen::SetResolution(1280, 720);
    EXPECT_EQ(MaxSdkUtils::IsTablet(), c.width > 320.f);

    MaxSdk::CreateBanner("preview", MaxSdkBase::BannerPosition::TopCenter);
    // Asked for before the load has answered: the wish is remembered and the banner appears when
    // it is ready.
    MaxSdk::ShowBanner("preview");
    world.RunFor(kLatency + 0.05);
    EXPECT_FLOAT_EQ(MaxSdk::GetBannerLayout("preview").width, c.width);
    const ui::Rect r = FindObjectOfType<BannerAdView>()->ScreenRect();
    // Areas are compared, not sides, as the window and the device differ in shape. The tolerance
    // is 2 percent of the expected share.
    EXPECT_NEAR(r.width * r.height / (1280.0 * 720.0), deviceShare, deviceShare * 0.02);
    MaxSdk::DestroyBanner("preview");
    world.Step();
    // Removes the override, so that the next profile and later tests are measured by the real
    // screen again.
    Application::SetDeviceDisplay(std::nullopt);
  }
}

TEST_F(MaxSdkTest, ABannerHandlerMayDestroyBothBannersOfAFailedPair) {
  Initialise();
  int clicks = 0;
  // The fail-over of a dual layout destroys both units from inside a load-failed handler.
  MaxSdkCallbacks::Banner().OnAdLoadFailedEvent.Connect(
      [&](const std::string&, const MaxSdkBase::ErrorInfo&) {
        MaxSdk::DestroyBanner("left");
        MaxSdk::DestroyBanner("right");
      });
  MaxSdkCallbacks::Banner().OnAdClickedEvent.Connect(
      [&](const std::string&, const MaxSdkBase::AdInfo&) { ++clicks; });
  // The failure must not outlast the pair, as "top" further down has to load. Whichever unit
  // reports it, the handler destroys both, so the other one's load must cope with its banner being
  // gone, and the SDK with losing the banner it is reporting on.
  sim().FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Banner, AdFailure::NoFill);
  MaxSdk::CreateBanner("left", MaxSdkBase::BannerPosition::TopLeft);
  MaxSdk::CreateBanner("right", MaxSdkBase::BannerPosition::TopRight);
  MaxSdk::ShowBanner("left");
  MaxSdk::ShowBanner("right");
  world.RunFor(kLatency + 0.1);
  EXPECT_FALSE(FindObjectOfType<BannerAdView>(true));

  MaxSdk::CreateBanner("top", MaxSdkBase::BannerPosition::TopCenter);
  MaxSdk::ShowBanner("top");
  world.RunFor(kLatency + 0.1);
  BannerAdView* view = FindObjectOfType<BannerAdView>();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(ui::Click(*view->button()));
  for (int i = 0; i < 3; ++i) world.Step();
  EXPECT_EQ(clicks, 1);
  // Hiding takes effect at once and keeps the view in the scene, so the pointer can still be used
  // afterwards.
  MaxSdk::HideBanner("top");
  EXPECT_FALSE(view->visible());
}

}  // namespace
}  // namespace engine::sdk
