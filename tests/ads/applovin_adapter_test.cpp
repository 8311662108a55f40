/*
 * Drives the AppLovin MAX adapter over the ad network simulator and checks its start-up, reload
 * sequence, full-screen ads and banners. Start adds the adapter and runs the clock until the first
 * full-screen loads are answered; banner tests then mostly choose a layout with BannerSettings.
 * Results are read from the simulator's counters, the banner views in the scene and the timer and
 * calling objects, while the LevelPlay adapter counts the banners handed over to it. Failures are
 * queued in the simulator and hit the next load or show, so they must be set before the call they
 * are meant for.
 */
#include "ads/applovin_ads_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ads/hide_banner_handler.h"
#include "ads/sdk_key_manager.h"
#include "ads/vireo_analytics.h"
#include "ads_fixture.h"
#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/runtime/random.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace ads_test {
namespace {

using engine::Time;
using engine::sdk::AdFailure;
using engine::sdk::AdFormat;
using engine::sdk::AdNetwork;
using engine::sdk::AdNetworkSimulator;
using engine::sdk::BannerAdView;
using engine::sdk::BannerAnchor;
using engine::sdk::MaxSdk;
using engine::sdk::MaxSdkCallbacks;

constexpr const char* kBanner1 = "max-banner-1";
constexpr const char* kBanner2 = "max-banner-2";
constexpr const char* kInter = "max-inter";
constexpr const char* kRewarded = "max-rewarded";

// Start-up wait, SDK initialisation, first loads, with a little slack.
constexpr double kStarted =
    AppLovinAdsManager::kStartUpDelay + 2 * kLoadSeconds + AppLovinAdsManager::kInitCheckDelay;
// Start-up, initialisation wait, reload wait, load latency.
constexpr double kReloaded =
    AppLovinAdsManager::kInitCheckDelay + AppLovinAdsManager::kReloadDelay + kLoadSeconds + 0.3;

// The display decides the banner width: the tests expect 320 on the phone and 468 on the tablet.
constexpr engine::DisplayMetrics kPhone{2400, 1080, 400.f};
constexpr engine::DisplayMetrics kTablet{2048, 1536, 264.f};

// Equality compares anchor and width, while the order looks at the anchor alone. That is enough
// for sorting, since no expected layout has two banners at one anchor.
struct Banner {
  BannerAnchor anchor;
  float width;
  friend bool operator==(const Banner&, const Banner&) = default;
  friend bool operator<(const Banner& a, const Banner& b) { return a.anchor < b.anchor; }
};

/// The banners on screen, by anchor.
std::vector<Banner> Visible() {
  std::vector<Banner> out;
  for (const BannerAdView* view : engine::FindObjectsOfType<BannerAdView>()) {
    if (view->visible()) out.push_back({view->anchor(), view->size().x});
  }
  // Sorted by anchor, so a comparison with a fixed list does not depend on the order in which the
  // views are found.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> BannerTypeEvents() {
  std::vector<std::string> out;
  for (const auto& event : engine::sdk::AnalyticsSdk::Get().events()) {
    // rfind from position 0 can only match at the very start, so this tests for a prefix.
    if (event.name.rfind("BannerType", 0) == 0) out.push_back(event.name);
  }
  return out;
}

class AppLovinTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    world.Add<VireoAnalytics>("Analytics");
    AddIds::AppLovinBannerId = kBanner1;
    AddIds::AppLovinBanner2Id = kBanner2;
    AddIds::AppLovinInterstitialId = kInter;
    AddIds::AppLovinRVId = kRewarded;
    timer->Stop = true;  // no timer ads in the way
    engine::Application::SetDeviceDisplay(kPhone);
    // MAX fills every request and LevelPlay none, so a visible ad is from MAX; the LevelPlay
    // adapter is there to count the banner requests it is given.
    ConfigureSimulator(1.0, 0.0);
    levelPlay = std::make_unique<SimulatedLevelPlayAdapter>();
    inHouse = std::make_unique<RecordingInHouse>();
  }
  void TearDown() override {
    inHouse.reset();
    levelPlay.reset();
    // The time scale is process-wide; a test that stopped the clock would otherwise freeze the
    // next one.
    Time::timeScale = 1.f;
    AdsTest::TearDown();
  }

  /// The adapter created and past its start-up, both full-screen ads loaded.
  void Start() {
    manager = world.Add<AppLovinAdsManager>("AppLovinAdsManager");
    manager->ShowDebug = true;
    world.RunFor(kStarted);
  }

  /// MAX shows the banners; the ad settings' own banner request (7 s in) has passed.
  void BannerSettings(Adds::BannerType type, Adds::SmartType smart) {
    // Once 7.1 s have passed there is nothing left to wait for, so loops can call this for each
    // case. A layout set earlier could be picked up by the automatic request and blur the result.
    world.RunUntil([] { return Time::time > Adds::kBannerDelaySeconds + 0.1; }, 10.0);
    adds->BannerPrefKey = Adds::AdPrefKey::Max;
    adds->Banner = type;
    adds->smartType = smart;
  }

  void ShowBanners() {
    // Goes through the orchestrator rather than the adapter, so BannerSettings has to name MAX
    // first. One load time later each requested unit has either loaded or failed.
    calling->ShowBanner();
    world.RunFor(kLoadSeconds + 0.1);
  }

  bool Logged(const std::string& text) const {
    for (const auto& line : world.logs()) {
      if (line.text.find(text) != std::string::npos) return true;
    }
    return false;
  }

  AppLovinAdsManager* manager = nullptr;
  std::unique_ptr<RecordingInHouse> inHouse;
};

// ---------------------------------------------------------------------------------------------
// Start-up and registration
// ---------------------------------------------------------------------------------------------

TEST_F(AppLovinTest, StartsThreeRealSecondsAfterActivationWithTheAssetKeyNeverLogged) {
  Time::timeScale = 0.f;  // the wait is in real time
  manager = world.Add<AppLovinAdsManager>("AppLovinAdsManager");
  manager->ShowDebug = true;
  // The adapter can be found from activation on, well before its SDK is up, so a caller has to ask
  // whether an ad is loaded.
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::AppLovin), manager);
  EXPECT_TRUE(manager->StartUpPending());
  world.RunFor(AppLovinAdsManager::kStartUpDelay - 0.1);
  EXPECT_TRUE(manager->StartUpPending());
  EXPECT_FALSE(Logged(AppLovinAdsManager::kInitializingLog));

  world.RunFor(0.2);
  EXPECT_FALSE(manager->StartUpPending());
  EXPECT_TRUE(Logged(AppLovinAdsManager::kInitializingLog));
  world.RunFor(2 * kLoadSeconds + 0.1);
  EXPECT_TRUE(MaxSdk::IsInitialized());
  EXPECT_TRUE(manager->IsInterstitialLoaded());
  EXPECT_TRUE(manager->IsRewardedLoaded());

  auto asset = SdkKeyManager::GetSdkObject();
  ASSERT_TRUE(asset.ok());
  const std::string key = asset.value()->ApplovinSdkKey;
  for (const auto& line : world.logs()) EXPECT_EQ(line.text.find(key), std::string::npos);
}

TEST_F(AppLovinTest, ABrokenKeyAssetIsReportedWithoutQuotingTheKey) {
  auto shipped = SdkKeyManager::GetSdkObject();
  ASSERT_TRUE(shipped.ok());
  const std::string key = shipped.value()->ApplovinSdkKey;
  // A copy of the content whose key asset lost its closing quote: the JSON parser's message
  // quotes the text it stopped at, the key.
  engine::testing::TempDir content;
  const std::filesystem::path shippedDir = engine::Application::DefaultContentDir();
  std::filesystem::copy_file(shippedDir / "build.json", content.path() / "build.json");
  std::filesystem::copy(shippedDir / "ads", content.path() / "ads");
  std::ofstream(content.path() / "ads" / "ApplovinSdkKey.asset.json", std::ios::trunc)
      << "{\n  \"ApplovinSdkKey\": \"" << key << "\n}\n";
  // Puts the shipped content back on every way out, including a failed ASSERT, which returns
  // early. It is declared after the TempDir and so destroyed before it: the shipped folder is
  // mounted again before the temporary one is deleted.
  struct Remount {
    std::filesystem::path dir;
    ~Remount() { engine::Content::Mount(dir); }
  } remount{shippedDir};
  ASSERT_TRUE(engine::Content::Mount(content.path()));
  Start();

  EXPECT_TRUE(Logged("no SDK key"));
  EXPECT_TRUE(Logged("line 3"));  // where it broke is still told
  EXPECT_FALSE(MaxSdk::IsInitialized());
  for (const auto& line : world.logs()) {
    // Sixteen characters are enough to catch a key that a message cuts short.
    EXPECT_EQ(line.text.find(key.substr(0, 16)), std::string::npos) << line.text;
  }
}

TEST_F(AppLovinTest, OnlyTheFirstCopyIsTheAdapterAndItLeavesTheRegistryWhenDestroyed) {
  Start();
  auto* second = world.Add<AppLovinAdsManager>("Second");
  EXPECT_EQ(AppLovinAdsManager::Instance(), manager);
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::AppLovin), manager);
  EXPECT_FALSE(second->StartUpPending());
  // Destroying a later copy must not clear the registry entry of the first; an adapter may remove
  // only itself.
  engine::DestroyImmediate(second->gameObject());
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::AppLovin), manager);

  engine::DestroyImmediate(manager->gameObject());
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::AppLovin), nullptr);
  EXPECT_EQ(AppLovinAdsManager::Instance(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The reload sequence
// ---------------------------------------------------------------------------------------------

TEST_F(AppLovinTest, AReloadDuringTheStartUpWaitSkipsTheInitCheckAndLoadsAfterOneSecond) {
  manager = world.Add<AppLovinAdsManager>("AppLovinAdsManager");
  manager->ShowDebug = true;
  world.RunFor(1.0);
  // The state an ad leaves behind: timer held and app-open ads blocked. A reload releases the
  // timer once its check is done or skipped, and the app-open ads after the 1 s wait that follows.
  timer->IsAdPlaying = true;
  calling->CanShowAppOpen = false;
  manager->LoadAds();
  // No 0.2 s check: the timer is released at once.
  EXPECT_FALSE(timer->IsAdPlaying);
  world.RunFor(AppLovinAdsManager::kReloadDelay - 0.1);
  EXPECT_FALSE(calling->CanShowAppOpen);
  EXPECT_EQ(AdNetworkSimulator::Get().status(AdNetwork::AppLovinMax).formats[0].loads, 0);
  world.RunFor(0.2);
  EXPECT_TRUE(calling->CanShowAppOpen);
  EXPECT_FALSE(Logged(AppLovinAdsManager::kNotInitializedLog));
  EXPECT_TRUE(manager->StartUpPending()) << "the start-up goes on";
  // The load was asked for (and refused: the SDK is not up yet).
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_EQ(AdNetworkSimulator::Get().status(AdNetwork::AppLovinMax).formats[0].loads, 1);
  EXPECT_FALSE(MaxSdk::IsInitialized());
}

TEST_F(AppLovinTest, AReloadFindingTheSdkNotStartedRestartsTheStartUpAndHoldsTheTimer) {
  // The SDK answers its start only after 5 s.
  auto config = AdNetworkSimulator::Get().config();
  config.networks[0].initSeconds = 5.0;
  AdNetworkSimulator::Get().Configure(config, 1);
  manager = world.Add<AppLovinAdsManager>("AppLovinAdsManager");
  manager->ShowDebug = true;
  world.RunFor(AppLovinAdsManager::kStartUpDelay + 0.1);
  ASSERT_FALSE(manager->StartUpPending());

  timer->IsAdPlaying = true;
  calling->CanShowAppOpen = false;
  manager->LoadAds();
  // 0.2 + 1 + 0.1 s would be enough for a normal reload, so the flags still held below show that
  // the sequence ended at the failed check.
  world.RunFor(AppLovinAdsManager::kInitCheckDelay + AppLovinAdsManager::kReloadDelay + 0.1);
  EXPECT_TRUE(Logged(AppLovinAdsManager::kNotInitializedLog));
  EXPECT_TRUE(timer->IsAdPlaying);
  EXPECT_FALSE(calling->CanShowAppOpen);
  // The restarted start-up is not the pending one: the next reload checks again.
  EXPECT_FALSE(manager->StartUpPending());

  // About 6.4 s have now gone by since the first start, enough for the 5 s answer and the loads
  // that follow it.
  world.RunFor(5.0);
  ASSERT_TRUE(MaxSdk::IsInitialized());
  EXPECT_TRUE(manager->IsInterstitialLoaded()) << "the SDK's start loads both";
  manager->LoadAds();
  world.RunFor(kReloaded);
  EXPECT_FALSE(timer->IsAdPlaying);
  EXPECT_TRUE(calling->CanShowAppOpen);

  // Two start-ups ran, yet each event is handled once.
  manager->ShowInterstitial();
  world.Step();
  CloseShownAd();
  // An event handler connected by both start-ups would count this one impression twice.
  EXPECT_EQ(calling->IntCount, 1);
}

TEST_F(AppLovinTest, TheReloadWaitsInGameTimeAndANewOneReplacesThePending) {
  Start();
  timer->IsAdPlaying = true;
  calling->CanShowAppOpen = false;
  // Unlike the start-up wait, the reload counts scaled time and stands still with the game.
  Time::timeScale = 0.f;
  manager->LoadAds();
  world.RunFor(5.0);
  EXPECT_TRUE(timer->IsAdPlaying) << "frozen with the game clock";
  Time::timeScale = 1.f;
  world.RunFor(AppLovinAdsManager::kInitCheckDelay + 0.05);
  EXPECT_FALSE(timer->IsAdPlaying);

  // Half-way through the 1 s wait another reload starts the sequence over.
  world.RunFor(0.5);
  manager->LoadAds();
  // The first sequence would now be 1.15 s into its 1 s wait and have unblocked app-open ads. The
  // new one has spent 0.2 s on the check and 0.4 s of its wait, so it needs 0.6 s more.
  world.RunFor(0.6);
  EXPECT_FALSE(calling->CanShowAppOpen);
  world.RunFor(AppLovinAdsManager::kInitCheckDelay + AppLovinAdsManager::kReloadDelay);
  EXPECT_TRUE(calling->CanShowAppOpen);
}

TEST_F(AppLovinTest, AFailedInterstitialLoadWaitsForTheNextReload) {
  AdNetworkSimulator::Get().FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Interstitial,
                                          AdFailure::NoFill);
  Start();
  EXPECT_FALSE(manager->IsInterstitialLoaded());
  EXPECT_TRUE(manager->IsRewardedLoaded());
  world.RunFor(20.0);
  EXPECT_FALSE(manager->IsInterstitialLoaded()) << "no timed retry";

  manager->LoadAds();
  world.RunFor(kReloaded);
  EXPECT_TRUE(manager->IsInterstitialLoaded());
  // formats[1] is the rewarded ad; its only load is the one from the start-up.
  EXPECT_EQ(AdNetworkSimulator::Get().status(AdNetwork::AppLovinMax).formats[1].loads, 1)
      << "a ready rewarded ad is not loaded again";
}

// ---------------------------------------------------------------------------------------------
// Full-screen ads: rewards, reloads, revenue
// ---------------------------------------------------------------------------------------------

TEST_F(AppLovinTest, ARewardIsPaidOnlyWhenWatchedToTheEndAndOnlyOnce) {
  // closeAfter counts from the moment the ad is on screen: past kCloseDelay it may be closed, past
  // kRewardSeconds the reward is earned.
  struct Case {
    const char* name;
    double closeAfter;
    int paid;
  };
  for (const Case& c : {Case{"closed early", kCloseDelay + 0.05, 0},
                        Case{"watched to the end", kRewardSeconds + 0.05, 1}}) {
    SCOPED_TRACE(c.name);
    // Both passes use one adapter, so the second pass shows the ad that was reloaded after the
    // first one's close.
    if (manager == nullptr) Start();
    ASSERT_TRUE(manager->IsRewardedLoaded());
    int paid = 0;
    AdsManager::Rewarded_Ad([&paid] { ++paid; });
    world.Step();
    ASSERT_EQ(ShownNetwork(), "AppLovinMax");
    EXPECT_EQ(paid, 0) << "not on display";
    world.RunFor(c.closeAfter);
    ASSERT_TRUE(ShownAd()->Close());
    world.RunFor(kReloaded);
    EXPECT_EQ(paid, c.paid);
    // An unpaid callback stays in Reward() and a paid one has been taken out, so the slot is full
    // exactly when nothing was paid.
    EXPECT_EQ(static_cast<bool>(AddsCalling::Reward()), c.paid == 0) << "still pending";
    EXPECT_TRUE(manager->IsRewardedLoaded()) << "reloaded after the close";
    EXPECT_FALSE(timer->IsAdPlaying);
    // The callback left by the early close refers to this pass's local paid and must not outlive
    // it.
    AddsCalling::Reward() = nullptr;
  }
}

TEST_F(AppLovinTest, PaidImpressionsAreCountedAndTheirRevenueSummed) {
  double reported = 0.0;
  Start();
  // Sums the revenue from the same events the adapter receives, so the expected total does not
  // depend on the simulator's prices.
  auto count = [&reported](const std::string&, const engine::sdk::MaxSdkBase::AdInfo& info) {
    reported += info.Revenue;
  };
  const auto inter = MaxSdkCallbacks::Interstitial().OnAdRevenuePaidEvent.Connect(count);
  const auto rewarded = MaxSdkCallbacks::Rewarded().OnAdRevenuePaidEvent.Connect(count);

  manager->ShowInterstitial();
  world.Step();
  CloseShownAd();
  world.RunFor(kReloaded);
  manager->ShowRewarded();
  world.Step();
  CloseShownAd();

  EXPECT_EQ(calling->IntCount, 2);
  EXPECT_GT(reported, 0.0);
  EXPECT_DOUBLE_EQ(calling->TotalRevenue, reported);
  EXPECT_EQ(calling->country, AdNetworkSimulator::Get().config().country);
  // The callbacks are shared by the whole process and the listener refers to the local reported,
  // so it must be disconnected before the test returns.
  MaxSdkCallbacks::Interstitial().OnAdRevenuePaidEvent.Disconnect(inter);
  MaxSdkCallbacks::Rewarded().OnAdRevenuePaidEvent.Disconnect(rewarded);
}

TEST_F(AppLovinTest, ADisplayFailureCountsNothingAndReloads) {
  Start();
  // Queued after Start, so a loaded ad is at hand and it is the display that fails.
  AdNetworkSimulator::Get().FailNextShows(AdNetwork::AppLovinMax, AdFormat::Interstitial);
  timer->IsAdPlaying = true;
  manager->ShowInterstitial();
  world.RunFor(kReloaded);
  EXPECT_EQ(ShownAd(), nullptr);
  EXPECT_EQ(calling->IntCount, 0);
  EXPECT_FALSE(timer->IsAdPlaying) << "the reload ran";
  EXPECT_TRUE(manager->IsInterstitialLoaded());

  manager->ShowInterstitial();
  world.Step();
  EXPECT_EQ(ShownNetwork(), "AppLovinMax");
}

// ---------------------------------------------------------------------------------------------
// Banner layouts and fail-over
// ---------------------------------------------------------------------------------------------

TEST_F(AppLovinTest, EachLayoutPutsItsBannersAtTheTopWithTheDevicesWidth) {
  struct Case {
    const char* name;
    Adds::BannerType type;
    Adds::SmartType smart;
    bool tablet;
    std::vector<Banner> banners;
  };
  // TopBanner gives one centred banner whether smartType says Dual or Single, while SmartBanner
  // follows it. The width depends on the device, not on the layout.
  const Case cases[] = {
      {"top banner",
       Adds::BannerType::TopBanner,
       Adds::SmartType::Dual,
       false,
       {{BannerAnchor::TopCenter, 320.f}}},
      {"top banner on a tablet",
       Adds::BannerType::TopBanner,
       Adds::SmartType::Single,
       true,
       {{BannerAnchor::TopCenter, 468.f}}},
      {"smart single",
       Adds::BannerType::SmartBanner,
       Adds::SmartType::Single,
       false,
       {{BannerAnchor::TopCenter, 320.f}}},
      {"smart dual on a tablet",
       Adds::BannerType::SmartBanner,
       Adds::SmartType::Dual,
       true,
       {{BannerAnchor::TopLeft, 468.f}, {BannerAnchor::TopRight, 468.f}}},
      {"none", Adds::BannerType::None, Adds::SmartType::Dual, false, {}},
  };
  Start();
  BannerSettings(Adds::BannerType::None, Adds::SmartType::Single);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Application::SetDeviceDisplay(c.tablet ? kTablet : kPhone);
    adds->Banner = c.type;
    adds->smartType = c.smart;
    manager->ShowBanner();
    // Marked as showing by hand, so that a loaded banner has something to take down. With
    // BannerType::None nothing loads and the marks must stay.
    inHouse->showing[InHouseSlot::TopBanner] = inHouse->showing[InHouseSlot::SmartBanner] = true;
    world.RunFor(kLoadSeconds + 0.1);
    EXPECT_EQ(Visible(), c.banners);
    // A banner that loaded takes the in-house banner slots down.
    EXPECT_EQ(inHouse->IsShowing(InHouseSlot::TopBanner), c.banners.empty());
    calling->HideBanner();
    world.Step();
    EXPECT_TRUE(Visible().empty());
  }
}

TEST_F(AppLovinTest, AFailedBannerGoesToLevelPlayUnlessItsPartnerOfThePairStays) {
  struct Case {
    const char* name;
    Adds::BannerType type;
    Adds::SmartType smart;
    int failures;  // of the next banner loads: the pair loads left, then right
    bool failOver;
    std::vector<Banner> banners;
    int levelPlayShows;
  };
  // A lone banner that fails goes to LevelPlay if fail-over is on. In a pair, one failure hits the
  // left unit, which loads first, and the right one stays without any fail-over; two failures
  // leave nothing on screen, and then LevelPlay is asked once, not twice.
  const Case cases[] = {
      {"top banner fails", Adds::BannerType::TopBanner, Adds::SmartType::Dual, 1, true, {}, 1},
      {"single fails", Adds::BannerType::SmartBanner, Adds::SmartType::Single, 1, true, {}, 1},
      {"single fails, fail-over off",
       Adds::BannerType::SmartBanner,
       Adds::SmartType::Single,
       1,
       false,
       {},
       0},
      {"left of the pair fails",
       Adds::BannerType::SmartBanner,
       Adds::SmartType::Dual,
       1,
       true,
       {{BannerAnchor::TopRight, 320.f}},
       0},
      {"both of the pair fail",
       Adds::BannerType::SmartBanner,
       Adds::SmartType::Dual,
       2,
       true,
       {},
       1},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BannerSettings(c.type, c.smart);
    calling->ShowFailOverBanner = c.failOver;
    // The number equals the loads that should fail in this case; a failure left in the queue would
    // hit the next one.
    AdNetworkSimulator::Get().FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Banner,
                                            AdFailure::NoFill, c.failures);
    const int before = levelPlay->bannerShows;
    ShowBanners();
    EXPECT_EQ(Visible(), c.banners);
    EXPECT_EQ(levelPlay->bannerShows - before, c.levelPlayShows);
    calling->HideBanner();
  }
}

TEST_F(AppLovinTest, APairLaidOutAgainForgetsTheFailureOfTheOldOne) {
  Start();
  BannerSettings(Adds::BannerType::SmartBanner, Adds::SmartType::Dual);
  auto& sim = AdNetworkSimulator::Get();
  // The first pair: the right unit fails, the left stays.
  manager->CreateLeftBanner();
  sim.FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Banner, AdFailure::NoFill);
  manager->CreateRightBanner();
  world.RunFor(kLoadSeconds + 0.1);
  ASSERT_EQ(Visible(), (std::vector<Banner>{{BannerAnchor::TopLeft, 320.f}}));
  // The new pair: now the left fails; the right must stay.
  calling->HideBanner();
  // In a pair the left unit loads first and takes the failure. If the right unit's old failure
  // were still remembered, both would seem to have failed and the banner would go to LevelPlay.
  sim.FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Banner, AdFailure::NoFill);
  manager->CreateDualBanner();
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_EQ(Visible(), (std::vector<Banner>{{BannerAnchor::TopRight, 320.f}}));
  EXPECT_EQ(levelPlay->bannerShows, 0);
}

TEST_F(AppLovinTest, LoadedUnitsOfThePairGetTheirHideButtonsOnceTheFeatureIsLearnt) {
  Start();
  BannerSettings(Adds::BannerType::SmartBanner, Adds::SmartType::Dual);
  adds->CanShowBannerHideBtn = Adds::Status::Yes;
  engine::GameObject* root = world.Create("HideBannerCanvas");
  root->AddComponent<engine::ui::Canvas>();
  auto* handler = root->AddComponent<HideBannerHandler>();
  for (int i = 0; i < 2; ++i) {
    engine::GameObject* container = world.Create("Container", root->transform());
    BannerPrompts slot;
    slot.BtnContainer = container->AddComponent<engine::ui::RectTransform>();
    world.Create("Button", container->transform())->AddComponent<HideBannerBtnController>();
    // One slot for each unit of the pair: the first serves the left banner, the second the right.
    handler->bannerContainers.push_back(slot);
  }
  world.Step();
  // Lists the unit each slot's button belongs to; a slot that is unset or taken by LevelPlay reads
  // as empty.
  auto placed = [handler] {
    std::vector<std::string> ids;
    for (const BannerPrompts& slot : handler->bannerContainers) {
      ids.push_back(slot.IsSet && !slot.IsLevelPlayBanner ? slot.bannerId : "");
    }
    return ids;
  };

  // Not before the tutorial has been seen.
  SettingsKeys::kBannerTutorial.Set(0);
  ShowBanners();
  EXPECT_EQ(Visible().size(), 2u);
  EXPECT_EQ(placed(), (std::vector<std::string>{"", ""}));

  SettingsKeys::kBannerTutorial.Set(1);
  ShowBanners();
  EXPECT_EQ(placed(), (std::vector<std::string>{kBanner1, kBanner2}));
  // Laid out again with the left unit failing: its button goes, the right one's is placed anew.
  AdNetworkSimulator::Get().FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Banner,
                                          AdFailure::NoFill);
  calling->ShowBanner();
  EXPECT_EQ(placed(), (std::vector<std::string>{"", ""})) << "hiding the banners clears both";
  world.RunFor(kLoadSeconds + 0.1);
  // The right unit gets the second slot though it is the only one loaded: the slot follows the
  // side, not the order of loading.
  EXPECT_EQ(placed(), (std::vector<std::string>{"", kBanner2}));
  calling->HideBanner();
  EXPECT_EQ(placed(), (std::vector<std::string>{"", ""}));
}

TEST_F(AppLovinTest, HybridDecidesOnceAndReportsItsChoiceOnce) {
  Start();
  std::set<int> seen;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    // Each pass is a new run's first banner show.
    BannerSettings(Adds::BannerType::SmartBanner, Adds::SmartType::Hybrid);
    engine::Random::InitState(seed);
    const std::size_t reportsBefore = BannerTypeEvents().size();
    // The first show replaces Hybrid with Dual or Single, so the next two find a settled layout
    // and neither choose nor report again.
    for (int show = 0; show < 3; ++show) ShowBanners();
    const std::vector<std::string> reports = BannerTypeEvents();
    ASSERT_EQ(reports.size(), reportsBefore + 1);
    const bool dual = manager->hybridValue == 1;
    seen.insert(manager->hybridValue);
    EXPECT_EQ(reports.back(), dual ? "BannerType_2" : "BannerType_1");
    EXPECT_EQ(adds->smartType, dual ? Adds::SmartType::Dual : Adds::SmartType::Single);
    EXPECT_EQ(Visible().size(), dual ? 2u : 1u);
    calling->HideBanner();
  }
  // Both outcomes must turn up among the eight seeds; a choice that came out the same every time
  // would pass the checks above.
  EXPECT_EQ(seen, (std::set<int>{0, 1}));
}

TEST_F(AppLovinTest, ABannerClickHoldsTheAppOpenAdBackForTwoSeconds) {
  Start();
  BannerSettings(Adds::BannerType::TopBanner, Adds::SmartType::Single);
  ShowBanners();
  const auto views = engine::FindObjectsOfType<BannerAdView>();
  ASSERT_EQ(views.size(), 1u);
  calling->CanShowAppOpen = true;
  // The click blocks app-open ads, and the block lifts by itself after 2 s without another event.
  views.front()->onClicked();
  world.Step();
  EXPECT_FALSE(calling->CanShowAppOpen);
  world.RunFor(AddsCalling::kClickGateSeconds + 0.1);
  EXPECT_TRUE(calling->CanShowAppOpen);
}

TEST_F(AppLovinTest, TheOrchestratorClearsTheNativeFlag) {
  Start();
  // Set by hand, so the clearing below can only come from the orchestrator's call reaching the
  // registered adapter.
  manager->IsNativeBannerShowing = true;
  calling->HideNativeBanner();
  EXPECT_FALSE(manager->IsNativeBannerShowing);
}

}  // namespace
}  // namespace ads_test
