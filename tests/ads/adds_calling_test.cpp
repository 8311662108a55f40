/*
 * Drives ad requests through AdsManager and AddsCalling, then checks which network's ad is on
 * screen, which events were counted and what state is left behind. StartAdapters sets the fill of
 * the two networks, 1.0 for one that has ads and 0.0 for one that has none. A test sets the gates
 * on the fixture's objects and on static counters, makes its request and advances the world, since
 * shows, reloads and delays need time to pass. The timer and the app-open gate link the ad kinds:
 * an interstitial on screen holds both until its adapter reloads.
 */
#include "ads/adds_calling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads_fixture.h"
#include "platform/app/application.h"
#include "platform/audio/audio_listener.h"
#include "platform/runtime/time.h"
#include "platform/sdk/native_rating.h"

namespace ads_test {
namespace {

using engine::Time;

// ---------------------------------------------------------------------------------------------
// The interstitial request: every gate, the network order and the fallback
// ---------------------------------------------------------------------------------------------

struct InterstitialCase {
  // Becomes part of the gtest name, so it has to be unique within the table and made of letters
  // and digits.
  const char* name;
  // Settings.
  bool adsDisabled = false;
  bool inhouseDisabled = false;
  bool maxFirst = false;
  bool everySecond = false;
  // The count is raised first and then tested, and an odd result passes: 2 becomes 3 and shows, 1
  // becomes 2 and is held back.
  int callsBefore = 0;
  // 1 means the first-launch grace is already over, so a row that doesn't deal with the grace
  // isn't held up by it.
  int showAdsStored = 1;
  // Requests still to be skipped while showAdsStored is 0. Starting from 2, the first request
  // leaves 1, the second leaves 0, and the third finds 0, shows an ad and stores 1. Once 1 is
  // stored the count is left alone, so a 3 stays 3.
  int missCount = 0;
  bool inCoolDown = false;
  double maxFill = 1.0;
  double levelPlayFill = 1.0;
  // Whether an in-house slot recorder exists during the request. The in-house event is reported
  // without one too, so the two fallback rows differ only in what can be seen on screen.
  bool slotRegistry = false;
  // Outcome.
  const char* shownBy = "";  // the network whose ad is on screen
  // Means that the request got past the gates, not that an ad appeared: with no fill and in-house
  // ads off, the event is still counted once while the screen stays empty.
  bool impression = false;
  bool skippedByTimer = false;
  bool inhouse = false;  // "Inhouse_Ad_Shown" reported (and the slot shown when registered)
  // Set when neither network had an ad, in which case both are asked to load again.
  bool reloaded = false;
  int showAdsAfter = 1;
  int missAfter = 0;
  // Read only for everySecond rows. In the other rows the count has to stay at callsBefore,
  // because the request must not use up a turn.
  int callsAfter = 0;
};

// Designated initializers have to follow the field order of the struct. A row names just what
// differs from the defaults: ads on, both networks filled, grace over, no cooldown, and an outcome
// in which nothing is shown or reported.
const InterstitialCase kInterstitialCases[] = {
    {.name = "LevelPlayFirstByDefault", .shownBy = "LevelPlay", .impression = true},
    {.name = "MaxFirstWhenPreferred",
     .maxFirst = true,
     .shownBy = "AppLovinMax",
     .impression = true},
    {.name = "SecondNetworkWhenTheFirstHasNone",
     .levelPlayFill = 0.0,
     .shownBy = "AppLovinMax",
     .impression = true},
    {.name = "SecondNetworkWhenMaxFirstHasNone",
     .maxFirst = true,
     .maxFill = 0.0,
     .shownBy = "LevelPlay",
     .impression = true},
    {.name = "NeitherReadyFallsBackButNoSlotIsRegistered",
     .maxFill = 0.0,
     .levelPlayFill = 0.0,
     .impression = true,
     .inhouse = true,
     .reloaded = true},
    {.name = "NeitherReadyShowsTheRegisteredInHouseSlot",
     .maxFill = 0.0,
     .levelPlayFill = 0.0,
     .slotRegistry = true,
     .impression = true,
     .inhouse = true,
     .reloaded = true},
    {.name = "NeitherReadyWithInHouseOffShowsNothing",
     .inhouseDisabled = true,
     .maxFill = 0.0,
     .levelPlayFill = 0.0,
     .slotRegistry = true,
     .impression = true,
     .reloaded = true},
    {.name = "AdsDisabledShowsAndReportsNothing", .adsDisabled = true},
    {.name = "FirstLaunchGraceSkipsSilently",
     .showAdsStored = 0,
     .missCount = 1,
     .showAdsAfter = 0},
    {.name = "FirstLaunchGraceCountsDown",
     .showAdsStored = 0,
     .missCount = 2,
     .showAdsAfter = 0,
     .missAfter = 1},
    {.name = "FirstLaunchGraceUsedUpShowsAndIsStored",
     .showAdsStored = 0,
     .missCount = 0,
     .shownBy = "LevelPlay",
     .impression = true},
    {.name = "GraceIsOverOnceStored",
     .showAdsStored = 1,
     .missCount = 3,
     .shownBy = "LevelPlay",
     .impression = true,
     .missAfter = 3},
    {.name = "EverySecondPassesTheOddRequest",
     .everySecond = true,
     .callsBefore = 2,
     .shownBy = "LevelPlay",
     .impression = true,
     .callsAfter = 3},
    {.name = "EverySecondHoldsTheEvenRequest",
     .everySecond = true,
     .callsBefore = 1,
     .callsAfter = 2},
    {.name = "CoolDownSkipsAndReports", .inCoolDown = true, .skippedByTimer = true},
    {.name = "CoolDownIsCheckedBeforeEveryGate",
     .adsDisabled = true,
     .everySecond = true,
     .showAdsStored = 0,
     .missCount = 1,
     .inCoolDown = true,
     .skippedByTimer = true,
     .showAdsAfter = 0,
     .missAfter = 1},
};

class InterstitialDecision : public AdsTest,
                             public ::testing::WithParamInterface<InterstitialCase> {};

// Applies one row's settings, makes one request and compares the outcome twice: shortly after the
// request, and again once a reload has had time to finish.
TEST_P(InterstitialDecision, ShowsReportsAndCountsAsTheTableSays) {
  const InterstitialCase& c = GetParam();
  StartAdapters(c.maxFill, c.levelPlayFill);
  std::unique_ptr<RecordingInHouse> slots;
  // Creating the recorder is enough to make it the slot registry. The pointer sits outside the if
  // so that the recorder lives until the last check.
  if (c.slotRegistry) slots = std::make_unique<RecordingInHouse>();
  adds->DisableAds = c.adsDisabled ? Adds::Status::Yes : Adds::Status::No;
  adds->DisableInhouse = c.inhouseDisabled ? Adds::Status::Yes : Adds::Status::No;
  adds->PrefKey = c.maxFirst ? Adds::AdPrefKey::Max : Adds::AdPrefKey::IronSource;
  adds->Ads = c.everySecond ? Adds::AdsPercentage::P50 : Adds::AdsPercentage::P100;
  AddsCalling::callCount() = c.callsBefore;
  SettingsKeys::kShow_Ads.Set(c.showAdsStored);
  AddIds::AdsMissCount = c.missCount;
  timer->IsInCoolDown = c.inCoolDown;
  // StartAdapters has already caused loads of its own, so the later check counts only the
  // difference.
  const int loadsBefore = max->loads + levelPlay->loads;

  AdsManager::Interstitial_Ad();
  // Long enough for the show to happen but too short for a reload, whose effect on the timer and
  // the gate is checked further down.
  world.RunFor(0.1);

  EXPECT_EQ(ShownNetwork(), c.shownBy);
  EXPECT_EQ(events[AddsCalling::kImpressionEvent], c.impression ? 1 : 0);
  EXPECT_EQ(events[AddsCalling::kSkippedByTimerEvent], c.skippedByTimer ? 1 : 0);
  EXPECT_EQ(events[AddsCalling::kInhouseShownEvent], c.inhouse ? 1 : 0);
  if (slots) {
    EXPECT_EQ(slots->IsShowing(InHouseSlot::InHouseAd), c.inhouse);
  }
  // Two means one new load for each network. A row that shows a network's ad expects 0 here, as
  // that adapter doesn't load again while its ad is still up.
  EXPECT_EQ(max->loads + levelPlay->loads - loadsBefore, c.reloaded ? 2 : 0);
  EXPECT_EQ(SettingsKeys::kShow_Ads.Get(), c.showAdsAfter);
  EXPECT_EQ(AddIds::AdsMissCount, c.missAfter);
  // In the row where the cooldown meets the other gates, the count stays 0 and the miss count
  // stays 1. That is the proof that the cooldown is tested first: a later test would have changed
  // one of them.
  EXPECT_EQ(AddsCalling::callCount(), c.everySecond ? c.callsAfter : c.callsBefore);
  // A show of any kind, the fallback too, holds the timer until an adapter's next reload.
  const bool attempted = c.impression;
  EXPECT_EQ(timer->IsAdPlaying, attempted);
  // The app-open gate closes for the show; the fallback reopens it at once, a reload later.
  EXPECT_EQ(calling->CanShowAppOpen, !attempted || c.inhouse);
  // No one closes the ad in this test, so after this wait a network's ad still holds the timer,
  // while the rows that reloaded have released it.
  world.RunFor(kReloadSeconds);
  EXPECT_EQ(timer->IsAdPlaying, attempted && !c.reloaded);
  EXPECT_EQ(calling->CanShowAppOpen, !attempted || c.inhouse || c.reloaded);
  EXPECT_FALSE(ErrorLogged());
}

// The generator replaces gtest's numeric suffixes with the row names, so a failure names its case.
INSTANTIATE_TEST_SUITE_P(AddsCalling, InterstitialDecision, ::testing::ValuesIn(kInterstitialCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Relies on the count starting out even. Calls 1, 3 and 5 pass and calls 2 and 4 are held. Both
// fills are 0.0, which shows that this gate doesn't ask whether an ad is loaded.
TEST_F(AdsTest, EverySecondRequestPassesTheFirstThirdAndFifthOfTheRun) {
  StartAdapters(0.0, 0.0);
  adds->Ads = Adds::AdsPercentage::P50;
  std::vector<bool> passed;
  for (int i = 0; i < 5; ++i) {
    passed.push_back(calling->CanShowInterstitialAd());
  }
  EXPECT_EQ(passed, (std::vector<bool>{true, false, true, false, true}));
}

TEST_F(AdsTest, ShownAdHoldsTheTimerAndTheGateUntilTheAdapterReloads) {
  StartAdapters(1.0, 1.0);
  // A value put in beforehand, so that the check after the show can see it replaced by TimeToEnd.
  timer->tempTime = 4.f;
  AdsManager::Interstitial_Ad();
  world.Step();
  ASSERT_EQ(ShownNetwork(), "LevelPlay");
  EXPECT_TRUE(timer->IsAdPlaying);
  EXPECT_FLOAT_EQ(timer->tempTime, timer->TimeToEnd);
  EXPECT_FALSE(calling->CanShowAppOpen);
  // Closing is what makes the adapter reload, and the reload releases both the timer and the gate.
  // The new ad itself arrives only after kLoadSeconds, hence the further wait.
  CloseShownAd();
  EXPECT_FALSE(timer->IsAdPlaying);
  EXPECT_TRUE(calling->CanShowAppOpen);
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_TRUE(levelPlay->IsInterstitialLoaded());
}

// ---------------------------------------------------------------------------------------------
// Behind the loading prompt: the game clock
// ---------------------------------------------------------------------------------------------

TEST_F(AdsTest, LoadingPromptHoldsTheClockWithConsiderTimeAndGivesItBack) {
  StartAdapters(1.0, 1.0);
  struct Case {
    bool considerTime;
    float scaleBefore;
    float scaleWhileLoading;
    float scaleAfter;
  };
  // With considerTime the clock stops under the prompt and then returns to its earlier scale, 0.5
  // as well as 1; without it the scale isn't touched at all.
  for (const Case& c : {Case{true, 1.f, 0.f, 1.f}, Case{false, 1.f, 1.f, 1.f},
                        Case{true, 0.5f, 0.f, 0.5f}, Case{false, 0.5f, 0.5f, 0.5f}}) {
    SCOPED_TRACE(testing::Message()
                 << "ConsiderTime " << c.considerTime << " at " << c.scaleBefore);
    Time::timeScale = c.scaleBefore;
    AdsManager::Interstitial_Ad_WithAdLoading(2.f, c.considerTime);
    EXPECT_TRUE(prompt->IsShowing());
    EXPECT_FLOAT_EQ(Time::timeScale, c.scaleWhileLoading);
    // 1.9 s is just short of the 2 s prompt and the next 0.2 s takes it to 2.1 s. In the row that
    // stays at half speed only 1.05 s of game time has passed by then, so a prompt counting game
    // time would still be up.
    world.RunFor(1.9);
    EXPECT_TRUE(prompt->IsShowing()) << "the prompt waits real time";
    EXPECT_EQ(ShownAd(), nullptr);
    world.RunFor(0.2);
    EXPECT_FALSE(prompt->IsShowing());
    EXPECT_EQ(ShownNetwork(), "LevelPlay");
    EXPECT_FLOAT_EQ(Time::timeScale, c.scaleAfter);
    CloseShownAd();
    // Gives LevelPlay time to load its next ad. Without the wait, the next row could find it empty
    // and get the other network's ad.
    world.RunFor(kLoadSeconds + 0.1);
  }
  EXPECT_EQ(events[AddsCalling::kImpressionEvent], 4);
}

// A held request must neither raise the prompt nor stop the clock, although considerTime is true.
// The cooldown reports its skip at once; disabled ads report nothing, even after the 3 s prompt
// would have ended.
TEST_F(AdsTest, LoadingPromptStaysDownWhenTheRequestIsHeldBack) {
  StartAdapters(1.0, 1.0);
  timer->IsInCoolDown = true;
  AdsManager::Interstitial_Ad_WithAdLoading(3.f, true);
  EXPECT_FALSE(prompt->IsShowing());
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(events[AddsCalling::kSkippedByTimerEvent], 1);
  timer->IsInCoolDown = false;
  adds->DisableAds = Adds::Status::Yes;
  AdsManager::Interstitial_Ad_WithAdLoading(3.f, true);
  world.RunFor(3.5);
  EXPECT_FALSE(prompt->IsShowing());
  EXPECT_EQ(ShownAd(), nullptr);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  EXPECT_EQ(events[AddsCalling::kImpressionEvent], 0);
}

TEST_F(AdsTest, StopAndResumeTheTimeKeepASlowMotionScale) {
  struct Case {
    float before, touchedMeanwhile, after;
  };
  // Resuming restores the saved scale only if the clock is still stopped. In the last row
  // something else sets it to 1 in the meantime, so 1 stays and the saved 0.5 is dropped.
  for (const Case& c : {Case{1.f, 0.f, 1.f}, Case{0.5f, 0.f, 0.5f}, Case{0.5f, 1.f, 1.f}}) {
    Time::timeScale = c.before;
    calling->StopTheTime();
    EXPECT_EQ(Time::timeScale, 0.f);
    Time::timeScale = c.touchedMeanwhile;
    calling->ResumeTheTime();
    EXPECT_FLOAT_EQ(Time::timeScale, c.after) << c.before << " then " << c.touchedMeanwhile;
  }
}

TEST_F(AdsTest, PauseOnShowHoldsAudioAndClockWhileItsPanelIsUp) {
  // A scale other than 1 shows that the panel puts back the scale it found and not simply normal
  // speed.
  Time::timeScale = 0.75f;
  adPanel->SetActive(true);
  EXPECT_TRUE(engine::AudioListener::pause);
  EXPECT_FLOAT_EQ(Time::timeScale, PauseOnShow::kPausedTimeScale);
  adPanel->SetActive(false);
  EXPECT_FALSE(engine::AudioListener::pause);
  EXPECT_FLOAT_EQ(Time::timeScale, 0.75f);
}

// ---------------------------------------------------------------------------------------------
// Rewarded
// ---------------------------------------------------------------------------------------------

TEST_F(AdsTest, RewardedIgnoresEveryInterstitialGateAndPaysOnlyWhenWatched) {
  StartAdapters(1.0, 1.0);
  adds->DisableAds = Adds::Status::Yes;
  adds->Ads = Adds::AdsPercentage::P50;
  AddsCalling::callCount() = 1;
  SettingsKeys::kShow_Ads.Set(0);
  AddIds::AdsMissCount = 5;
  timer->IsInCoolDown = true;
  int rewards = 0;
  AdsManager::Rewarded_Ad([&] { ++rewards; });
  world.Step();
  ASSERT_EQ(ShownNetwork(), "LevelPlay");
  // The event is counted when the ad shows, before any reward has been earned.
  EXPECT_EQ(events[AddsCalling::kRewardEvent], 1);
  EXPECT_EQ(rewards, 0);
  EXPECT_EQ(AddIds::AdsMissCount, 5);
  world.RunFor(kRewardSeconds + 0.05);
  ASSERT_TRUE(ShownAd()->Close());
  world.RunFor(0.1);
  EXPECT_EQ(rewards, 1);
  // Claiming again finds nothing left to pay, because the callback is dropped once it has run.
  calling->ClaimReward();
  EXPECT_EQ(rewards, 1) << "a reward is paid once";
}

TEST_F(AdsTest, RewardedWithNothingLoadedPaysAtOnceAndFallsBack) {
  StartAdapters(0.0, 0.0);
  RecordingInHouse slots;
  int rewards = 0;
  AdsManager::Rewarded_Ad([&] { ++rewards; });
  // There is no world step before this check, so the reward has to be paid inside the call itself
  // when neither network has an ad.
  EXPECT_EQ(rewards, 1);
  EXPECT_TRUE(slots.IsShowing(InHouseSlot::InHouseAd));
  EXPECT_EQ(events[AddsCalling::kInhouseShownEvent], 1);
  EXPECT_EQ(events[AddsCalling::kRewardEvent], 1);
}

// The callback outlives an ad that was closed too early. A later request without a callback
// doesn't clear it, so watching the second ad pays the first request, once.
TEST_F(AdsTest, RewardedWithoutCallbackPaysTheOnePendingFromBefore) {
  StartAdapters(1.0, 1.0);
  std::vector<std::string> paid;
  AdsManager::Rewarded_Ad([&] { paid.push_back("first"); });
  world.Step();
  world.RunFor(kCloseDelay + 0.05);  // closed before the reward
  ASSERT_TRUE(ShownAd()->Close());
  // Waits for the next ad to load; with nothing loaded, the second request would pay at once and
  // the test would prove nothing about watching.
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_TRUE(paid.empty());
  AdsManager::Rewarded_Ad();
  world.Step();
  world.RunFor(kRewardSeconds + 0.05);
  ASSERT_TRUE(ShownAd()->Close());
  world.RunFor(0.1);
  EXPECT_EQ(paid, std::vector<std::string>{"first"});
}

// ---------------------------------------------------------------------------------------------
// App-open
// ---------------------------------------------------------------------------------------------

struct AppOpenCase {
  const char* name;
  // The defaults describe a return that shows an ad. Each of the other rows changes one condition,
  // so a failure points at a single gate.
  bool gateOpen = true;
  int showAdsStored = 1;
  bool firstScene = false;
  InHouseSlot showingSlot = InHouseSlot::Icon;  // Icon: none that holds it back
  bool adsDisabled = false;
  bool shows = true;
};

const AppOpenCase kAppOpenCases[] = {
    {.name = "Shows"},
    {.name = "GateClosed", .gateOpen = false, .shows = false},
    {.name = "BeforeTheGraceIsUsedUp", .showAdsStored = 0, .shows = false},
    {.name = "InTheFirstScene", .firstScene = true, .shows = false},
    {.name = "WhileTheInHouseInterstitialShows",
     .showingSlot = InHouseSlot::InHouseAd,
     .shows = false},
    {.name = "WhileTheBigInHouseAdShows", .showingSlot = InHouseSlot::Big, .shows = false},
    {.name = "AdsDisabled", .adsDisabled = true, .shows = false},
};

class AppOpenDecision : public AdsTest, public ::testing::WithParamInterface<AppOpenCase> {};

TEST_P(AppOpenDecision, ReturningToTheGameShowsAnAppOpenAdOnlyWhenAllowed) {
  const AppOpenCase& c = GetParam();
  if (c.firstScene) {
    ASSERT_TRUE(world.LoadScene("Splash"));
  }
  StartAdapters(1.0, 1.0);
  RecordingInHouse slots;
  // The default row marks Icon as showing, which also proves that a visible in-house slot doesn't
  // hold the ad back by itself; InHouseAd and Big do.
  slots.showing[c.showingSlot] = true;
  calling->CanShowAppOpen = c.gateOpen;
  SettingsKeys::kShow_Ads.Set(c.showAdsStored);
  adds->DisableAds = c.adsDisabled ? Adds::Status::Yes : Adds::Status::No;
  std::vector<bool> pauses;
  AddsCalling::onGamePaused().Connect([&](bool p) { pauses.push_back(p); });

  world.engine().SendApplicationPause(true);
  world.RunFor(0.5);
  EXPECT_EQ(ShownAd(), nullptr) << "leaving shows nothing";
  world.engine().SendApplicationPause(false);
  // The two waits bracket the delay: 0.2 s after the return it is too early, and at 0.3 s the 0.25
  // s have passed.
  world.RunFor(0.2);
  EXPECT_EQ(ShownAd(), nullptr) << "0.25 s of real time first";
  world.RunFor(0.1);
  EXPECT_EQ(ShownNetwork(), c.shows ? "LevelPlay" : "");
  // Listeners hear both the leaving and the return, whether or not an ad is shown.
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(AddsCalling, AppOpenDecision, ::testing::ValuesIn(kAppOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With no fill the Big slot is the first fallback, and the rating dialog comes up only when
// in-house ads are off.
TEST_F(AdsTest, AppOpenWithNothingLoadedShowsTheBigSlotOrTheRatingDialog) {
  StartAdapters(0.0, 0.0);
  auto ratings = [] { return engine::sdk::NativeRating::Get().requests().size(); };
  RecordingInHouse slots;
  calling->ShowAppOpenAd();
  EXPECT_TRUE(slots.IsShowing(InHouseSlot::Big));
  EXPECT_EQ(ratings(), 0u);
  // Forgets the first show, so that the next check on Big can only be about the second call.
  slots.showing.clear();
  calling->CanShowAppOpen = true;
  adds->DisableInhouse = Adds::Status::Yes;
  calling->ShowAppOpenAd();
  EXPECT_FALSE(slots.IsShowing(InHouseSlot::Big));
  EXPECT_EQ(ratings(), 1u);
}

// The scale is lifted within the call and is put back to the frozen 0 between 0.45 s and 0.55 s
// later.
TEST_F(AdsTest, AppOpenLiftsAFrozenClockForHalfASecond) {
  StartAdapters(1.0, 1.0);
  Time::timeScale = 0.f;
  calling->ShowAppOpenAd();
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  world.RunFor(0.45);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.f);
  world.RunFor(0.1);
  EXPECT_FLOAT_EQ(Time::timeScale, 0.f);
}

TEST_F(AdsTest, ClicksKeepTheAppOpenGateClosedUntilTwoSecondsAfterTheLast) {
  AdsManager::RestrictAppOpen();
  world.RunFor(1.5);
  // The second click comes at 1.5 s and moves the reopening to 3.5 s. If the first click's wait
  // were still running, it would open the gate at 2 s and fail the check at 3.4 s.
  AdsManager::RestrictAppOpen();
  world.RunFor(1.9);
  EXPECT_FALSE(calling->CanShowAppOpen) << "3.4 s after the first click";
  world.RunFor(0.2);
  EXPECT_TRUE(calling->CanShowAppOpen);
}

// ---------------------------------------------------------------------------------------------
// Banners, store pages, the facade
// ---------------------------------------------------------------------------------------------

TEST_F(AdsTest, BannersGoToThePreferredAdapterUnlessHeldBack) {
  StartAdapters(1.0, 1.0);
  RecordingInHouse slots;
  struct Case {
    Adds::BannerType layout;
    bool maxBanner;
    bool adsDisabled;
    bool hiddenByPlayer;
    int maxShows, levelPlayShows;
  };
  // The first two rows pick one adapter each and must not touch the other. The rest hold the
  // banner back by layout, by disabled ads and by the player's own choice.
  for (const Case& c : {Case{Adds::BannerType::TopBanner, false, false, false, 0, 1},
                        Case{Adds::BannerType::SmartBanner, true, false, false, 1, 0},
                        Case{Adds::BannerType::None, true, false, false, 0, 0},
                        Case{Adds::BannerType::TopBanner, true, true, false, 0, 0},
                        Case{Adds::BannerType::TopBanner, true, false, true, 0, 0}}) {
    max->bannerShows = levelPlay->bannerShows = 0;
    adds->Banner = c.layout;
    adds->BannerPrefKey = c.maxBanner ? Adds::AdPrefKey::Max : Adds::AdPrefKey::IronSource;
    adds->DisableAds = c.adsDisabled ? Adds::Status::Yes : Adds::Status::No;
    calling->isBannerHiddenFromAd = c.hiddenByPlayer;
    calling->ShowBanner();
    EXPECT_EQ(max->bannerShows, c.maxShows);
    EXPECT_EQ(levelPlay->bannerShows, c.levelPlayShows);
  }
  slots.showing[InHouseSlot::TopBanner] = slots.showing[InHouseSlot::SmartBanner] = true;
  // Hiding goes to both adapters, whichever is preferred, and to the in-house banners too. The
  // hide counters aren't reset in the loop, so a count of 1 also shows that no ShowBanner call
  // above hid anything.
  calling->HideBanner();
  EXPECT_EQ(max->bannerHides, 1);
  EXPECT_EQ(levelPlay->bannerHides, 1);
  EXPECT_FALSE(slots.IsShowing(InHouseSlot::TopBanner));
  EXPECT_FALSE(slots.IsShowing(InHouseSlot::SmartBanner));
  calling->HideBannerWithID(false, "unit-2");
  EXPECT_EQ(max->hiddenBannerIds, std::vector<std::string>{"unit-2"});
}

TEST_F(AdsTest, InHouseBannerAndNativeSlotsComeATenthOfASecondLaterOnRealTime) {
  RecordingInHouse slots;
  Time::timeScale = 0.f;  // the delays are real time
  struct Case {
    Adds::BannerType layout;
    std::vector<InHouseSlot> shown;
  };
  for (const Case& c : {Case{Adds::BannerType::TopBanner, {InHouseSlot::TopBanner}},
                        Case{Adds::BannerType::SmartBanner, {InHouseSlot::SmartBanner}},
                        Case{Adds::BannerType::None, {}}}) {
    // Clears the record of shows, so that each row compares only what its own call added.
    slots.shown.clear();
    adds->Banner = c.layout;
    calling->ShowInHouseBanner();
    world.RunFor(0.05);
    EXPECT_TRUE(slots.shown.empty());
    world.RunFor(0.1);
    EXPECT_EQ(slots.shown, c.shown);
  }
  struct NativeCase {
    bool placementOpen, adsDisabled, shows;
  };
  for (const NativeCase& c : {NativeCase{true, false, true}, NativeCase{false, false, false},
                              NativeCase{true, true, false}}) {
    slots.shown.clear();
    calling->CanShowNativeAd = c.placementOpen;
    adds->DisableAds = c.adsDisabled ? Adds::Status::Yes : Adds::Status::No;
    calling->ShowNativeAd();
    world.RunFor(0.15);
    EXPECT_EQ(slots.IsShowing(InHouseSlot::Native), c.shows);
    // Has to work when nothing was shown as well, and leaves the slot hidden for the next row.
    calling->HideNativeBanner();
    EXPECT_FALSE(slots.IsShowing(InHouseSlot::Native));
  }
}

TEST_F(AdsTest, TurningAdsOffRemovesEveryAdOnScreen) {
  StartAdapters(1.0, 1.0);
  RecordingInHouse slots;
  for (InHouseSlot s : {InHouseSlot::Big, InHouseSlot::Native, InHouseSlot::InHouseAd}) {
    slots.showing[s] = true;
  }
  adds->SetAdsStatus("Yes");  // through the ad settings' hook
  EXPECT_EQ(max->bannerHides, 1);
  EXPECT_EQ(levelPlay->bannerHides, 1);
  // Goes through all recorded slots, not just the three marked above, so one that was switched on
  // along the way would fail here too.
  for (const auto& [slot, showing] : slots.showing) {
    EXPECT_FALSE(showing);
  }
}

TEST_F(AdsTest, StorePagesCloseTheAppOpenGateForTwoSeconds) {
  const std::string page =
      calling->StoreWebHost + "details?id=" + engine::Application::identifier();
  AdsManager::Rate_Us();
  AdsManager::MoreGames();
  AdsManager::Privacy_Policy("https://example.org/privacy");
  // Rating and more games open the same store page, and the privacy address is passed on
  // unchanged.
  EXPECT_EQ(engine::Application::openedUrls(),
            (std::vector<std::string>{page, page, "https://example.org/privacy"}));
  EXPECT_FALSE(calling->CanShowAppOpen);
  world.RunFor(2.05);
  EXPECT_TRUE(calling->CanShowAppOpen);
}

TEST_F(AdsTest, NativeRatingAlwaysOrByAFairCoin) {
  auto requests = [] { return engine::sdk::NativeRating::Get().requests().size(); };
  AdsManager::ShowNativeRating(false);
  EXPECT_EQ(requests(), 1u);
  // A fair coin gives about 100 requests in 200 calls, with a standard deviation near 7. The
  // limits of 60 and 140 are more than five deviations away, so a chance failure is very unlikely.
  // The extra 1 is the unconditional request above.
  for (int i = 0; i < 200; ++i) AdsManager::ShowNativeRating(true);
  EXPECT_GT(requests(), 1u + 60u);
  EXPECT_LT(requests(), 1u + 140u);
}

TEST(AdsManagerTest, EveryCallWithoutAnOrchestratorIsDropped) {
  engine::testing::World world;
  // The counter is static and may carry requests from earlier tests, so only the difference
  // counts. The two interstitial calls raise it by 2 although both are dropped.
  const int before = AdsManager::InterstitialRequests();
  AdsManager::Interstitial_Ad();
  AdsManager::Interstitial_Ad_WithAdLoading(1.f, true);
  AdsManager::Rewarded_Ad([] {});
  AdsManager::Rate_Us();
  AdsManager::ShowNativeRating(false);
  AdsManager::MoreGames();
  AdsManager::RestrictAppOpen();
  AdsManager::Privacy_Policy("https://example.org/privacy");
  world.RunFor(1.0);
  EXPECT_EQ(AdsManager::InterstitialRequests(), before + 2);
  EXPECT_EQ(engine::Time::timeScale, 1.f);
  EXPECT_TRUE(engine::Application::openedUrls().empty());
}

TEST_F(AdsTest, RunFunctionForDurationRepeatsOnRealTime) {
  struct Case {
    float duration, delay;
    int runs;
  };
  Time::timeScale = 0.f;  // real time runs on
  // 5 s at 0.5 s apart gives 10 runs. A delay of 0 runs once a frame, about 60 in one second, and
  // a duration of 0 doesn't run at all.
  for (const Case& c : {Case{5.f, 0.5f, 10}, Case{1.f, 0.f, 60}, Case{0.f, 0.5f, 0}}) {
    int runs = 0;
    calling->StartRoutine(calling->RunFunctionForDuration([&] { ++runs; }, c.duration, c.delay));
    // The extra second would reveal runs after the end. It also lets the routine finish before
    // runs, which its lambda holds by reference, goes out of scope.
    world.RunFor(c.duration + 1.0);
    EXPECT_NEAR(runs, c.runs, 1) << c.duration << " s every " << c.delay;
  }
}

}  // namespace
}  // namespace ads_test
