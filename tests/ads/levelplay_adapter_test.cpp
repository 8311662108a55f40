/*
 * Runs the LevelPlay adapter against a simulated ad network on a clock the tests advance
 * themselves. A case sets fill rates and planned failures first, then creates the adapter, lets
 * start-up and the delayed banner request pass, and asks for ads through the game's own entry
 * points. Results are read from the SDK agent, the visible banner objects, the log and the shared
 * gate, timer and revenue state. Much of that state is static, so the fixture resets it around
 * each case, and settings that affect start-up have to be in place before the adapter is created.
 */
#include "ads/levelplay_ads_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ads/ads_provider.h"
#include "ads/applovin_ads_manager.h"
#include "ads/appstore_handler.h"
#include "ads/hide_banner_handler.h"
#include "ads_fixture.h"
#include "platform/net/http.h"
#include "platform/runtime/time.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/view/screen.h"
#include "support/http_server.h"

using namespace engine;
using namespace engine::sdk;
using namespace engine::testing;
using namespace ads_test;

namespace {

// The two keys differ so that a check on the agent's key tells which source it came from, and so
// that the log can be searched for either one.
constexpr const char* kBuiltInKey = "builtin-lp-key-0042";
constexpr const char* kRemoteKey = "remote-lp-key-9173";
/// From activation: the 2 s wait, the SDK's init, the reload's two waits with the loads between.
constexpr double kStartedSeconds = 2.0 + kLoadSeconds + 3 * 0.5 + 0.1;

IronSourceAgent& Agent() { return IronSource::Agent(); }

std::string Tagged(const std::string& text) { return LevelPlayAdsManager::kLogTag + text; }

/// Log lines starting with `prefix`: the ad info or error follows the event's text.
int CountStarting(const World& world, const std::string& prefix) {
  int n = 0;
  for (const auto& line : world.logs()) n += line.text.starts_with(prefix) ? 1 : 0;
  return n;
}

/// The banners of either SDK that are on screen.
std::vector<BannerAdView*> VisibleBanners() {
  // Banner views of both SDKs have this one type, so the count alone does not say whose banner is
  // showing. Cases that care also check the adapter's loaded flag, the anchor or the fill counts.
  std::vector<BannerAdView*> shown;
  for (BannerAdView* banner : FindObjectsOfType<BannerAdView>()) {
    if (banner->visible()) shown.push_back(banner);
  }
  return shown;
}

class LevelPlayAdapterTest : public AdsTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, because the lines below write to the adds and timer objects it
    // supplies.
    AdsTest::SetUp();
    AdsProvider::ResetStatics();
    // Cases begin without a remote configuration, which puts the adapter on its fixed two-second
    // wait. The download cases set their own link later, before they create the adapter.
    AddIds::JsonLink.clear();
    AddIds::LevelPlayAppkey = kBuiltInKey;
    adds->Banner = Adds::BannerType::TopBanner;
    timer->Stop = true;  // no timer ads in the middle of a case
  }
  void TearDown() override {
    // The time scale is global and a full-screen ad sets it to 0. A case that stops at a failed
    // assertion while an ad is open would otherwise hand a frozen game clock to the next one.
    Time::timeScale = 1.f;
    AdsProvider::ResetStatics();
    AdsTest::TearDown();
  }

  LevelPlayAdsManager* Create() { return world.Add<LevelPlayAdsManager>("LevelPlayAdsManager"); }

  /// The adapter (and a test MAX adapter) started, both full-screen ads loaded, and the game's
  /// own banner request of 7 s after start answered.
  void Start(double levelPlayFill = 1.0) {
    ConfigureSimulator(0.0, levelPlayFill);
    // The simulated MAX adapter exists before the LevelPlay one, so its counters also include
    // calls made during start-up, such as the single banner hide that one case expects.
    max = std::make_unique<SimulatedMaxAdapter>();
    adapter = Create();
    world.RunFor(Adds::kBannerDelaySeconds + kLoadSeconds + 0.1);
    events.Reset();
  }

  LevelPlayAdsManager* adapter = nullptr;
};

TEST_F(LevelPlayAdapterTest,
       WithoutARemoteConfigurationTheSdkStartsTwoSecondsLaterWithTheBuiltInKey) {
  ConfigureSimulator(0.0, 1.0);
  Create();
  // The wait is in real time: a game paused at start-up does not hold the SDK back.
  Time::timeScale = 0.f;
  // The two runs bracket the wait: at 1.9 s no key may be set, and at 2.1 s it must be.
  world.RunFor(1.9);
  EXPECT_TRUE(Agent().appKey().empty());
  EXPECT_FALSE(world.Logged(Tagged("IronSource.Agent.init")));
  world.RunFor(0.2);
  EXPECT_EQ(Agent().appKey(), kBuiltInKey);
  EXPECT_EQ(Agent().GetMetaData("Pangle_COPPA"), "0");
  EXPECT_EQ(Agent().GetMetaData("InMobi_AgeRestricted"), "false");
  Time::timeScale = 1.f;

  // Cleared by hand so that the true value checked below has to come from the end of the reload
  // and not from an earlier state.
  calling->CanShowAppOpen = false;
  // 2.1 s have already passed, so running the total less 2.0 ends 0.1 s after the expected finish
  // of start-up.
  world.RunFor(kStartedSeconds - 2.0);
  EXPECT_TRUE(Agent().IsInitialized());
  EXPECT_TRUE(world.Logged(Tagged("I got SdkInitializationCompletedEvent")));
  EXPECT_TRUE(Agent().IsInterstitialReady());
  EXPECT_TRUE(Agent().IsRewardedVideoAvailable());
  EXPECT_TRUE(calling->CanShowAppOpen);  // the first reload's end

  std::vector<std::string> steps;
  for (const auto& line : world.logs()) {
    EXPECT_EQ(line.text.find(kBuiltInKey), std::string::npos) << line.text;
    // Keeps the first three tagged lines, which pins the order of validation, version and init,
    // while the loop still searches every line for the key.
    if (line.text.starts_with(LevelPlayAdsManager::kLogTag) && steps.size() < 3) {
      steps.push_back(line.text);
    }
  }
  EXPECT_EQ(steps, (std::vector<std::string>{Tagged("IronSource.Agent.validateIntegration"),
                                             Tagged(IronSource::pluginVersion()),
                                             Tagged("IronSource.Agent.init")}));
}

// The fault text is parsed by HttpFault and shapes the server's answer; the key is the one the SDK
// must end up with after that answer.
struct RemoteCase {
  const char* what;
  const char* fault;
  const char* key;
};

class LevelPlayRemoteStartTest : public LevelPlayAdapterTest,
                                 public ::testing::WithParamInterface<RemoteCase> {};

// However the download ends, the SDK waits for it, however long it takes, and then starts with
// the key it left in place.
TEST_P(LevelPlayRemoteStartTest, TheSdkStartsOnlyOnceTheDownloadHasFinished) {
  TempDir served;
  HttpServer server{served.path()};
  std::ofstream(served.path() / "config.json")
      << R"({"Android": [{"IronSourceAppKey": ")" << kRemoteKey << R"("}]})";
  server.SetFault("/config.json", *HttpFault::Parse(GetParam().fault));
  HttpClient::Get().SetPollWait(20);
  ConfigureSimulator(0.0, 1.0);
  AddIds::JsonLink = server.Url("/config.json");
  // The timeout is twice the 300 s limit of the loop below, so the download ends through the
  // server's answer and not by timing out.
  world.Create("Remote")->AddComponent<AdsProvider>()->downloadTimeout = 600.f;
  Create();

  double waited = 0.0;
  while (!AdsProvider::Is_JsonLoaded && waited < 300.0) {
    world.Step(0.25);
    waited += 0.25;
    // The flag can turn true during the step just taken, and the SDK may start in that same step.
    // The empty key is therefore required only while the download is still open.
    if (AdsProvider::Is_JsonLoaded) break;
    ASSERT_TRUE(Agent().appKey().empty()) << "started " << waited << " s in, before the download";
  }
  ASSERT_TRUE(AdsProvider::Is_JsonLoaded);
  // Guards the case itself: had the download finished within two seconds, an adapter that ignored
  // it and used the fixed wait would pass as well.
  EXPECT_GT(waited, 2.0);  // longer than the wait without a configuration
  world.RunFor(0.1);
  EXPECT_EQ(Agent().appKey(), GetParam().key);
  for (const auto& line : world.logs()) {
    EXPECT_EQ(line.text.find(kRemoteKey), std::string::npos) << line.text;
  }
}

// Both answers are delayed. The first delivers the remote key; the second ends in status 503, so
// the built-in key set by the fixture stays in force.
INSTANTIATE_TEST_SUITE_P(Downloads, LevelPlayRemoteStartTest,
                         ::testing::Values(RemoteCase{"RemoteKey", "delay:1000", kRemoteKey},
                                           RemoteCase{"FailedDownload", "delay:1000,status:503",
                                                      kBuiltInKey}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LevelPlayAdapterTest, TheBannerIsASmartBannerAtTheTopThatHidesTheInHouseBanners) {
  RecordingInHouse inHouse;
  // Both slots are marked as showing before start-up, so finding them false afterwards proves that
  // the adapter hid them.
  inHouse.showing[InHouseSlot::TopBanner] = inHouse.showing[InHouseSlot::SmartBanner] = true;
  Start();
  const auto banners = VisibleBanners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]->anchor(), BannerAnchor::TopCenter);
  EXPECT_TRUE(adapter->isLevelPlayBannerLoaded);
  EXPECT_FALSE(inHouse.IsShowing(InHouseSlot::TopBanner));
  EXPECT_FALSE(inHouse.IsShowing(InHouseSlot::SmartBanner));
  EXPECT_EQ(max->bannerHides, 1);  // every banner goes before a new one is loaded

  // Without a layout the request only removes what is on screen.
  adds->Banner = Adds::BannerType::None;
  adapter->ShowBanner();
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_TRUE(VisibleBanners().empty());
}

// The request is a plain function pointer, which works because the lambdas given below capture
// nothing.
struct CloseCase {
  const char* what;
  void (*request)();
};

class LevelPlayCloseTest : public LevelPlayAdapterTest,
                           public ::testing::WithParamInterface<CloseCase> {};

TEST_P(LevelPlayCloseTest, ClosingAFullScreenAdDestroysTheBannerAndReloads) {
  Start();
  ASSERT_EQ(VisibleBanners().size(), 1u);
  GetParam().request();
  ASSERT_EQ(ShownNetwork(), "LevelPlay");
  EXPECT_EQ(Time::timeScale, 0.f);  // the SDK holds the game while its ad shows
  EXPECT_TRUE(timer->IsAdPlaying);
  EXPECT_FALSE(calling->CanShowAppOpen);
  // The ad's own time runs on although the time scale is 0. Waiting past the reward time lets one
  // wait serve both formats.
  world.RunFor(kRewardSeconds + 0.1);
  ASSERT_TRUE(ShownAd()->Close());
  // Two frames let the close reach the adapter, yet are short enough that the reload it starts is
  // still running when checked.
  world.Step();
  world.Step();

  EXPECT_TRUE(VisibleBanners().empty());
  EXPECT_TRUE(adapter->Reloading());
  EXPECT_FALSE(timer->IsAdPlaying);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(calling->CanShowAppOpen);  // reopened only when the reload ends
  // The reload has to end within 1.1 s of the close, with the gate open and both full-screen
  // formats ready again.
  world.RunFor(1.0 + 0.1);
  EXPECT_TRUE(calling->CanShowAppOpen);
  EXPECT_TRUE(Agent().IsInterstitialReady());
  EXPECT_TRUE(Agent().IsRewardedVideoAvailable());
  // The banner stays away until something asks for it again.
  world.RunFor(5.0);
  EXPECT_TRUE(VisibleBanners().empty());
  adapter->InvokeBannerAgain();
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_EQ(VisibleBanners().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, LevelPlayCloseTest,
    ::testing::Values(CloseCase{"Interstitial", [] { AdsManager::Interstitial_Ad(); }},
                      CloseCase{"Rewarded", [] { AdsManager::Rewarded_Ad([] {}); }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LevelPlayAdapterTest, ABannerClickClosesTheAppOpenGateAndTakesTheBannerAway) {
  Start();
  auto banners = VisibleBanners();
  ASSERT_EQ(banners.size(), 1u);
  ASSERT_TRUE(ui::Click(*banners[0]->button()));
  world.Step();
  world.Step();
  EXPECT_EQ(CountStarting(world, Tagged("I got BannerOnAdClickedEvent With AdInfo ")), 1);
  EXPECT_FALSE(calling->CanShowAppOpen);
  EXPECT_TRUE(VisibleBanners().empty());
  // The gate closes for a fixed time after the click. The two frames already stepped and the extra
  // 0.1 s put the last check safely past it.
  world.RunFor(AddsCalling::kClickGateSeconds + 0.1);
  EXPECT_TRUE(calling->CanShowAppOpen);
}

struct BannerFailureCase {
  const char* what;
  bool failOver;
  int maxBannerShows;
};

class LevelPlayBannerFailureTest : public LevelPlayAdapterTest,
                                   public ::testing::WithParamInterface<BannerFailureCase> {};

TEST_P(LevelPlayBannerFailureTest, AFailedBannerGoesToMaxOnlyWithFailOver) {
  calling->ShowFailOverBanner = GetParam().failOver;
  ConfigureSimulator(0.0, 1.0);
  // Planned before the adapter exists, so its first banner load is the one that fails. With
  // fail-over on, that failure must show up as exactly one request to MAX.
  AdNetworkSimulator::Get().FailNextLoads(AdNetwork::LevelPlay, AdFormat::Banner,
                                          AdFailure::NoFill);
  max = std::make_unique<SimulatedMaxAdapter>();
  adapter = Create();
  world.RunFor(Adds::kBannerDelaySeconds + kLoadSeconds + 0.1);

  EXPECT_EQ(CountStarting(world, Tagged("I got BannerOnAdLoadFailedEvent With Error ")), 1);
  EXPECT_FALSE(adapter->isLevelPlayBannerLoaded);
  EXPECT_TRUE(VisibleBanners().empty());
  EXPECT_EQ(max->bannerShows, GetParam().maxBannerShows);
}

INSTANTIATE_TEST_SUITE_P(FailOver, LevelPlayBannerFailureTest,
                         ::testing::Values(BannerFailureCase{"Off", false, 0},
                                           BannerFailureCase{"On", true, 1}),
                         [](const auto& info) { return std::string(info.param.what); });

// The real MAX adapter on the other side: the banner goes over and comes back.
TEST_F(LevelPlayAdapterTest, AFailedBannerGoesToMaxAndAFailedMaxBannerComesBack) {
  // Both networks can fill here, and fail-over is left at the fixture's setting, which has to be
  // on for the banner to change sides.
  ConfigureSimulator(1.0, 1.0);
  auto& sim = AdNetworkSimulator::Get();
  sim.FailNextLoads(AdNetwork::LevelPlay, AdFormat::Banner, AdFailure::NoFill);
  AddIds::AppLovinBannerId = "max-banner";
  AddIds::AppLovinInterstitialId = "max-inter";
  AddIds::AppLovinRVId = "max-rewarded";
  world.Add<AppLovinAdsManager>("AppLovinAdsManager");
  adapter = Create();
  // Two load times are allowed: one for the LevelPlay load that fails and one for the MAX load
  // that follows it.
  world.RunFor(Adds::kBannerDelaySeconds + 2 * kLoadSeconds + 0.1);
  const auto fills = [&sim](AdNetwork n) {
    return sim.status(n).formats[static_cast<std::size_t>(AdFormat::Banner)].fills;
  };
  EXPECT_FALSE(adapter->isLevelPlayBannerLoaded);
  // With no LevelPlay banner filled, whatever is visible below must belong to MAX.
  EXPECT_EQ(fills(AdNetwork::LevelPlay), 0);
  EXPECT_GE(fills(AdNetwork::AppLovinMax), 1);
  EXPECT_FALSE(VisibleBanners().empty()) << "MAX shows its banner in place of LevelPlay's";

  // Making MAX the preferred network sends the next request there first, so the hand-over now runs
  // in the opposite direction.
  adds->BannerPrefKey = Adds::AdPrefKey::Max;
  // Two MAX loads are set to fail, so a second attempt within the time allowed cannot fill and
  // hide the return to LevelPlay.
  sim.FailNextLoads(AdNetwork::AppLovinMax, AdFormat::Banner, AdFailure::NoFill, 2);
  calling->ShowBanner();
  world.RunFor(2 * kLoadSeconds + 0.1);
  EXPECT_TRUE(adapter->isLevelPlayBannerLoaded);
  const auto banners = VisibleBanners();
  // Exactly one visible banner also shows that the earlier MAX banner has gone and does not
  // overlap the new one.
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0]->anchor(), BannerAnchor::TopCenter);
}

// Once the banner-hide tutorial is done, the hide button sits over the LevelPlay banner and goes
// with it.
TEST_F(LevelPlayAdapterTest, TheHideButtonFollowsTheBanner) {
  // Both settings precede Start(), since the button is placed when the banner loads during
  // start-up.
  SettingsKeys::kBannerTutorial.Set(1);
  adds->CanShowBannerHideBtn = Adds::Status::Yes;
  GameObject* root = world.Create("HideBannerCanvas");
  root->AddComponent<ui::Canvas>();
  GameObject* container = world.Create("Container", root->transform());
  container->AddComponent<ui::RectTransform>();
  world.Create("Button", container->transform())->AddComponent<HideBannerBtnController>();
  // The container starts inactive, so finding it active later proves that the handler switched it
  // on.
  container->SetActive(false);
  auto* handler = root->AddComponent<HideBannerHandler>();
  BannerPrompts slot;
  slot.BtnContainer = container->GetComponent<ui::RectTransform>();
  handler->bannerContainers.push_back(slot);
  // push_back stored a copy, so the checks must read the element in the vector and not the local
  // slot. The reference stays valid because nothing is added after it.
  const BannerPrompts& placed = handler->bannerContainers[0];

  Start();
  ASSERT_TRUE(adapter->isLevelPlayBannerLoaded);
  EXPECT_TRUE(placed.IsSet);
  EXPECT_TRUE(placed.IsLevelPlayBanner);
  EXPECT_TRUE(container->activeSelf());

  auto banners = VisibleBanners();
  ASSERT_EQ(banners.size(), 1u);
  ASSERT_TRUE(ui::Click(*banners[0]->button()));
  world.Step();
  world.Step();
  EXPECT_TRUE(VisibleBanners().empty());
  EXPECT_FALSE(placed.IsSet);
  EXPECT_FALSE(container->activeSelf());

  // A failed banner with fail-over off leaves the (empty) slot alone.
  calling->ShowFailOverBanner = false;
  AdNetworkSimulator::Get().FailNextLoads(AdNetwork::LevelPlay, AdFormat::Banner,
                                          AdFailure::NoFill);
  adapter->ShowBanner();
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_FALSE(placed.IsSet);
  EXPECT_FALSE(container->activeSelf());
  EXPECT_EQ(max->bannerShows, 0);
}

TEST_F(LevelPlayAdapterTest, OnlyFullScreenImpressionsCountAsRevenue) {
  std::vector<IronSourceImpressionData> reports;
  // Connected before Start() so that the start-up banner's report is caught too. The callback
  // refers to a local vector, so it is disconnected before the made-up reports are sent.
  auto c = IronSourceEvents::Get().onImpressionDataReadyEvent.Connect(
      [&reports](const IronSourceImpressionData& d) { reports.push_back(d); });
  Start();
  ASSERT_EQ(reports.size(), 1u);  // the banner's
  EXPECT_EQ(reports[0].adFormat, "banner");
  EXPECT_EQ(calling->IntCount, 0);
  EXPECT_EQ(calling->TotalRevenue, 0.0);
  EXPECT_EQ(calling->country, "NotDefine");

  AdsManager::Interstitial_Ad();
  world.Step();
  world.Step();
  ASSERT_EQ(reports.size(), 2u);
  ASSERT_TRUE(reports[1].revenue);
  EXPECT_GT(*reports[1].revenue, 0.0);
  EXPECT_EQ(calling->IntCount, 1);
  // The total was 0 after the banner, so it must now equal the interstitial's revenue alone.
  EXPECT_DOUBLE_EQ(calling->TotalRevenue, *reports[1].revenue);
  EXPECT_EQ(calling->country, AdNetworkSimulator::Get().config().country);
  IronSourceEvents::Get().onImpressionDataReadyEvent.Disconnect(c);

  // Reports the stand-in never sends: other spellings, other formats, no revenue.
  struct Report {
    const char* format;
    std::optional<double> revenue;
    bool paid;
  };
  // Case does not matter in the format, and a missing revenue still counts as an impression: the
  // first row adds 1 and 0.25, the second adds 1 and 0.0, and the rest change nothing.
  const Report more[] = {{"Rewarded_Video", 0.25, true},
                         {"INTERSTITIAL", std::nullopt, true},
                         {"Banner", 1.0, false},
                         {"native_ad", 1.0, false},
                         {"", 1.0, false}};
  for (const Report& r : more) {
    SCOPED_TRACE(r.format);
    const int count = calling->IntCount;
    const double revenue = calling->TotalRevenue;
    IronSourceImpressionData d;
    d.adFormat = r.format;
    d.revenue = r.revenue;
    d.country = "DE";
    // Reset for each row; otherwise the "DE" left by a paid row would still be there when an
    // unpaid row is checked.
    calling->country = "before";
    IronSourceEvents::Get().onImpressionDataReadyEvent.Emit(d);
    EXPECT_EQ(calling->IntCount, count + (r.paid ? 1 : 0));
    EXPECT_DOUBLE_EQ(calling->TotalRevenue, revenue + (r.paid ? r.revenue.value_or(0.0) : 0.0));
    EXPECT_EQ(calling->country, r.paid ? "DE" : "before");
  }
}

struct RewardCase {
  const char* what;
  double watchSeconds;
  int rewards;
};

class LevelPlayRewardTest : public LevelPlayAdapterTest,
                            public ::testing::WithParamInterface<RewardCase> {};

TEST_P(LevelPlayRewardTest, ARewardedVideoPaysOnceWhenWatchedToTheEnd) {
  Start();
  int rewards = 0;
  AdsManager::Rewarded_Ad([&rewards] { ++rewards; });
  ASSERT_EQ(ShownNetwork(), "LevelPlay");
  world.RunFor(GetParam().watchSeconds);
  ASSERT_TRUE(ShownAd()->Close());
  world.RunFor(1.1);
  EXPECT_EQ(rewards, GetParam().rewards);
  // A later reward report pays a reward still pending, and never one already paid.
  IronSourceRewardedVideoEvents::Get().onAdRewardedEvent.Emit({}, {});
  IronSourceRewardedVideoEvents::Get().onAdRewardedEvent.Emit({}, {});
  EXPECT_EQ(rewards, 1);
  EXPECT_EQ(CountStarting(world, Tagged("I got RewardedVideoOnAdClosedEvent With AdInfo ")), 1);
}

// The early case waits just long enough for the ad to accept a close, but not long enough to earn
// the reward.
INSTANTIATE_TEST_SUITE_P(Watching, LevelPlayRewardTest,
                         ::testing::Values(RewardCase{"ToTheEnd", kRewardSeconds + 0.1, 1},
                                           RewardCase{"ClosedEarly", kCloseDelay + 0.1, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LevelPlayAdapterTest, ThePauseStateReachesTheSdkWhileTheAdapterIsEnabled) {
  Start();
  calling->OnApplicationPause(true);
  EXPECT_TRUE(Agent().applicationPaused());
  EXPECT_TRUE(world.Logged(Tagged("OnApplicationPause = True")));
  calling->OnApplicationPause(false);
  EXPECT_FALSE(Agent().applicationPaused());
  EXPECT_TRUE(world.Logged(Tagged("OnApplicationPause = False")));

  // The agent was last told false, so it stays false if the inactive adapter passes nothing on.
  // Activating the object again must restore the forwarding.
  adapter->gameObject()->SetActive(false);
  calling->OnApplicationPause(true);
  EXPECT_FALSE(Agent().applicationPaused());
  adapter->gameObject()->SetActive(true);
  calling->OnApplicationPause(true);
  EXPECT_TRUE(Agent().applicationPaused());
  // Undoes the last pause, so the shared agent is not left paused when the case ends.
  calling->OnApplicationPause(false);
}

TEST_F(LevelPlayAdapterTest, WithoutFillOnlyTheMissingRewardedVideoKeepsReloading) {
  Start(0.0);
  // Taken by reference, so the lambda reads the current counters on each call and not a snapshot.
  auto& status = AdNetworkSimulator::Get().status(AdNetwork::LevelPlay);
  const auto loads = [&status](AdFormat f) {
    return status.formats[static_cast<std::size_t>(f)].loads;
  };
  const int interstitials = loads(AdFormat::Interstitial);
  const int rewarded = loads(AdFormat::Rewarded);
  EXPECT_GT(rewarded, 1);
  EXPECT_GT(CountStarting(world, Tagged("I got InterstitialOnAdLoadFailed With Error ")), 0);
  EXPECT_TRUE(world.Logged(Tagged("I got RewardedVideoOnAdUnavailable")));
  world.RunFor(5.0);
  // Each unavailable rewarded video starts a reload, which retries the interstitial with it.
  EXPECT_GT(loads(AdFormat::Rewarded), rewarded + 2);
  // Compares growth since the baseline, not totals: if the rewarded loads rose by three, the
  // interstitial loads must have risen by three as well.
  EXPECT_EQ(loads(AdFormat::Interstitial) - interstitials, loads(AdFormat::Rewarded) - rewarded);
  // A missing fill is an ordinary outcome and must not be logged as an error, however often the
  // reload repeats.
  EXPECT_FALSE(ErrorLogged());
}

TEST_F(LevelPlayAdapterTest, TheFirstAdapterRegistersAndSurvivesScenesASecondOneStaysIdle) {
  ConfigureSimulator(0.0, 1.0);
  adapter = Create();
  // Both adapters exist before the first step, so the counts of one below show that the second
  // neither starts the SDK nor listens for pauses.
  LevelPlayAdsManager* second = Create();
  world.Step();
  EXPECT_EQ(LevelPlayAdsManager::Instance(), adapter);
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::LevelPlay), adapter);
  world.RunFor(kStartedSeconds);
  EXPECT_EQ(world.CountLogged(Tagged("IronSource.Agent.init")), 1);
  EXPECT_EQ(world.CountLogged(Tagged("I got SdkInitializationCompletedEvent")), 1);
  calling->OnApplicationPause(true);
  EXPECT_EQ(world.CountLogged(Tagged("OnApplicationPause = True")), 1);
  // Removing the idle adapter must leave the first one registered; removing the registered one
  // must then clear both the registry entry and the instance.
  Destroy(second->gameObject());
  world.Step();
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::LevelPlay), adapter);
  Destroy(adapter->gameObject());
  world.Step();
  EXPECT_EQ(AdsAdapters::Get(AdsNetwork::LevelPlay), nullptr);
  EXPECT_EQ(LevelPlayAdsManager::Instance(), nullptr);
}

TEST_F(LevelPlayAdapterTest, TheStoreHelperKeepsLandscapeLeft) {
  AppstoreHandler* store = AppstoreHandler::Instance();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->CurrentTime, 1.f);
  // Portrait is set first so that the final orientation can only come from the reset, which gets
  // two frames to take effect.
  Screen::SetOrientation(ScreenOrientation::Portrait);
  store->ResetTheBanner();
  world.Step();
  world.Step();
  EXPECT_EQ(Screen::orientation(), ScreenOrientation::LandscapeLeft);
  EXPECT_EQ(AppstoreHandler::Instance(), store);
}

}  // namespace
