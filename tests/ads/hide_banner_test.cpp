/*
 * Checks where the button that hides an ad banner is placed, what pressing it costs the player,
 * and when the banner comes back. Most tests drive a small hand-built canvas with two button
 * slots, while a recording MAX adapter creates real test banners. The usual path is to start the
 * adapters, place a button as a banner's adapter would, press it, then run the clock and read what
 * the adapter was asked for. Between hide and return, isBannerHiddenFromAd on the calling object
 * holds banner requests back. The last fixture loads the shipped scene instead and clicks through
 * the event system.
 */
#include "ads/hide_banner_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "ads/applovin_ads_manager.h"
#include "ads/hide_banner.h"
#include "ads_fixture.h"
#include "platform/app/application.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"
#include "platform/view/screen.h"
#include "support/world.h"

namespace ads_test {
namespace {

using engine::GameObject;
using engine::Vec2;
using engine::ui::RectTransform;

/// A MAX banner adapter over the SDK stand-in: it lays out real test banners (so a test sees
/// what is on screen) and records which side was asked for.
class SdkBannerAdapter final : public IAdsAdapter {
 public:
  SdkBannerAdapter() {
    AdsAdapters::Register(AdsNetwork::AppLovin, this);
    engine::sdk::MaxSdk::SetSdkKey("test-sdk-key");
    engine::sdk::MaxSdk::InitializeSdk();
  }
  // Both units are destroyed, since tests also create banners directly through Create and these
  // would not appear in the adapter's own records.
  ~SdkBannerAdapter() override {
    AdsAdapters::Unregister(this);
    for (const std::string& unit : {AddIds::AppLovinBannerId, AddIds::AppLovinBanner2Id}) {
      engine::sdk::MaxSdk::DestroyBanner(unit);
    }
  }

  // Reports no full-screen ad as loaded, so a test that expects an interstitial or a rewarded ad
  // gets it from the LevelPlay adapter.
  bool IsInterstitialLoaded() override { return false; }
  void ShowInterstitial() override {}
  bool IsRewardedLoaded() override { return false; }
  void ShowRewarded() override {}
  void LoadAds() override {}

  // Only the single banner is really created; the left and right requests below are just recorded,
  // so tests of a pair check the request and not the screen.
  void ShowBanner() override {
    shown.push_back("single");
    Create(AddIds::AppLovinBannerId, engine::sdk::BannerAnchor::TopCenter);
  }
  void CreateLeftBanner() override { shown.push_back("left"); }
  void CreateRightBanner() override { shown.push_back("right"); }
  // Hiding without an id is counted apart from hiding by id, so a test can tell which of the two
  // the handler used.
  void HideBanner() override {
    ++hideAll;
    engine::sdk::MaxSdk::DestroyBanner(AddIds::AppLovinBannerId);
  }
  void HideBanner(const std::string& id) override {
    hiddenIds.push_back(id);
    engine::sdk::MaxSdk::DestroyBanner(id);
  }

  // Static and unrecorded: a test can put a banner on screen without adding an entry to the list
  // of requests.
  static void Create(const std::string& unit, engine::sdk::BannerAnchor anchor) {
    engine::sdk::MaxSdk::CreateBanner(unit, anchor);
    engine::sdk::MaxSdk::ShowBanner(unit);
  }

  // Requests in order of arrival, as "single", "left" or "right". Tests clear the list before the
  // stretch they want to measure.
  std::vector<std::string> shown;
  std::vector<std::string> hiddenIds;
  int hideAll = 0;
};

/// A test banner on screen, or null (a destroyed one goes at the end of its frame).
engine::sdk::BannerAdView* VisibleBanner() {
  for (auto* view : engine::FindObjectsOfType<engine::sdk::BannerAdView>()) {
    if (view->visible()) return view;
  }
  return nullptr;
}

bool BannerVisible() { return VisibleBanner() != nullptr; }

// Fixture with a hand-built canvas: a handler, its tutorial objects, its prompt and two slots,
// each with a container and a button. The feature is switched on and the tutorial marked as done,
// so a test changes only what it is about.
class HideBannerTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // Two distinct ids let the tests see which banner of a pair was hidden.
    AddIds::AppLovinBannerId = "banner-left";
    AddIds::AppLovinBanner2Id = "banner-right";
    adds->CanShowBannerHideBtn = Adds::Status::Yes;
    adds->Banner = Adds::BannerType::TopBanner;
    adds->BannerPrefKey = Adds::AdPrefKey::Max;
    // The tutorial counts as completed from here on; tests about it set the value back to 0.
    SettingsKeys::kBannerTutorial.Set(1);

    GameObject* root = world.Create("HideBannerCanvas");
    auto* canvas = root->AddComponent<engine::ui::Canvas>();
    canvas->uiScaleMode = engine::ui::ScaleMode::ConstantPixelSize;
    canvas->sortingOrder = 31500;
    GameObject* image = Rect(root, "TutorialImage");
    image->SetActive(false);
    tutorialBanner = world.Create("TutorialBanner", root->transform());
    tutorialConfirm = world.Create("TutorialConfirm", root->transform());
    prompt = world.Create("Prompt", root->transform());
    // Everything starts inactive, so an object found active later was switched on by the handler
    // or by the test itself.
    for (GameObject* go : {tutorialBanner, tutorialConfirm, prompt}) go->SetActive(false);
    handler = root->AddComponent<HideBannerHandler>();
    handler->ToturialBannerImage = image->GetComponent<RectTransform>();
    handler->TutorialBanner = tutorialBanner;
    handler->TutorialConfirm = tutorialConfirm;
    handler->HideBannerPrompt = prompt;
    // Slot 0 serves a single banner or the left one of a pair, slot 1 the right one.
    for (int i = 0; i < 2; ++i) {
      GameObject* container = Rect(root, "Container" + std::to_string(i));
      auto* rect = container->GetComponent<RectTransform>();
      // The right slot's anchoring is the scene's.
      if (i == 1) rect->anchorMin = rect->anchorMax = rect->pivot = Vec2(1.f, 1.f);
      container->SetActive(false);
      // RefNo is left unset here; the test of a pair later expects to find 1 in the right button,
      // so placing the button has to supply it.
      buttons[i] = Rect(container, "Button")->AddComponent<HideBannerBtnController>();
      BannerPrompts slot;
      slot.BtnContainer = rect;
      handler->bannerContainers.push_back(slot);
    }
    world.Step();
  }

  GameObject* Rect(GameObject* parent, const std::string& name) {
    GameObject* go = world.Create(name, parent->transform());
    go->AddComponent<RectTransform>();
    return go;
  }

  /// The test banner adapter for MAX and a LevelPlay adapter that serves every full-screen ad.
  void StartBanners() {
    // The simulator is set to fill every request before the adapters exist, so their first loads
    // already succeed. The wait at the end leaves time for two loads, one after the other.
    ConfigureSimulator(1.0, 1.0);
    banners = std::make_unique<SdkBannerAdapter>();
    levelPlay = std::make_unique<SimulatedLevelPlayAdapter>();
    world.RunFor(2 * kLoadSeconds + 0.1);
  }

  // Runs a frame before looking, because a banner destroyed just now is still found until its
  // frame ends. Every call therefore also moves the clock on a little.
  bool BannerOnScreen() {
    world.Step();
    return BannerVisible();
  }

  RectTransform* Container(int i) const {
    return handler->bannerContainers[static_cast<std::size_t>(i)].BtnContainer.Get();
  }
  // Reads the container's own active flag, which does not depend on whether its parents are
  // active.
  bool ContainerShown(int i) const { return Container(i)->gameObject()->activeSelf(); }
  const BannerPrompts& SlotAt(int i) const {
    return handler->bannerContainers[static_cast<std::size_t>(i)];
  }
  /// A MAX banner of `unit` loaded and its button placed, as the adapter does.
  void PlaceMax(const std::string& unit, bool dual) {
    // The arguments are density 2, a 320 by 50 banner, not from LevelPlay, then the unit and
    // whether it is one of a pair. This adapter does not place buttons itself, so tests call this
    // after a banner has loaded.
    handler->ShowBannerHideBtn(2.f, 320.f, 50.f, false, unit, dual);
  }

  HideBannerHandler* handler = nullptr;
  HideBannerBtnController* buttons[2] = {};
  GameObject* tutorialBanner = nullptr;
  GameObject* tutorialConfirm = nullptr;
  GameObject* prompt = nullptr;
  // Null until StartBanners has run; a test that reads its records has to call that first.
  std::unique_ptr<SdkBannerAdapter> banners;
};

// ---------------------------------------------------------------------------------------------
// The tutorial
// ---------------------------------------------------------------------------------------------

TEST_F(HideBannerTest, TutorialTeachesOnceAndItsCompletionIsChargedWithAnInterstitial) {
  StartBanners();
  SdkBannerAdapter::Create(AddIds::AppLovinBannerId, engine::sdk::BannerAnchor::TopCenter);
  world.RunFor(kLoadSeconds + 0.1);
  ASSERT_TRUE(BannerOnScreen());
  // Reopens the tutorial, which the fixture had marked as done, once the real banner is on screen
  // to be replaced.
  SettingsKeys::kBannerTutorial.Set(0);

  calling->ShowBannerToturial();
  EXPECT_FALSE(BannerOnScreen()) << "the tutorial banner replaces the real one";
  EXPECT_TRUE(handler->isTutorial);
  EXPECT_TRUE(handler->ToturialBannerImage->gameObject()->activeSelf());
  EXPECT_TRUE(tutorialBanner->activeSelf() && tutorialConfirm->activeSelf());
  ASSERT_TRUE(ContainerShown(0));
  EXPECT_EQ(Container(0)->sizeDelta, Vec2(800.f, 110.f)) << "no density multiplier in the tutorial";
  EXPECT_EQ(Container(0)->pivot, Vec2(0.5f, 1.f));

  // Both counters are read beforehand and compared as differences, so requests made while setting
  // up do not matter.
  const int requests = AdsManager::InterstitialRequests();
  const int reports = AdsManager::AnalyticsReports(HideBannerHandler::kHideEvent);
  // One press ends the tutorial: it stores the completion, hides the tutorial objects and the
  // container, and is charged with one interstitial and one report.
  buttons[0]->HideBannerBtn();
  EXPECT_EQ(SettingsKeys::kBannerTutorial.Get(), 1);
  EXPECT_FALSE(handler->isTutorial);
  EXPECT_FALSE(handler->ToturialBannerImage->gameObject()->activeSelf());
  EXPECT_FALSE(tutorialBanner->activeSelf() || tutorialConfirm->activeSelf());
  EXPECT_FALSE(ContainerShown(0));
  EXPECT_EQ(AdsManager::InterstitialRequests(), requests + 1);
  EXPECT_EQ(AdsManager::AnalyticsReports(HideBannerHandler::kHideEvent), reports + 1);
  EXPECT_EQ(ShownNetwork(), "LevelPlay");
  CloseShownAd();

  // Once confirmed, the tutorial never shows again.
  calling->ShowBannerToturial();
  EXPECT_FALSE(handler->isTutorial);
  EXPECT_FALSE(tutorialBanner->activeSelf());
}

TEST_F(HideBannerTest, NoRealBannerComesBackOverTheTutorialBanner) {
  StartBanners();
  SettingsKeys::kBannerTutorial.Set(0);
  calling->ShowBannerToturial();
  ASSERT_TRUE(handler->isTutorial);

  // The next scene asks for its banner while the tutorial is still up: the real banner would sit
  // under the tutorial's, and its hide button would take away a banner that is not there.
  calling->ShowBanner();
  // Long enough for a banner to have loaded, had the request been let through.
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_FALSE(BannerOnScreen());

  buttons[0]->HideBannerBtn();
  CloseShownAd();
  // The wait, the return delay and one load have to pass before a returning banner can be seen.
  world.RunFor(HideBannerHandler::kWaitSeconds + HideBannerHandler::kReturnDelay + kLoadSeconds);
  EXPECT_TRUE(BannerOnScreen()) << "the banner returns after the tutorial's hide";
}

// ---------------------------------------------------------------------------------------------
// Paying for a hide, and the banner's return
// ---------------------------------------------------------------------------------------------

struct ChargeCase {
  const char* name;
  Adds::AdsPercentage percentage;
  bool rewarded;  // the prompt's "watch a video" instead of the plain hide button
  const char* report;
  int interstitialRequests;
  const char* shownFormat;
};

class HideChargeTest : public HideBannerTest, public ::testing::WithParamInterface<ChargeCase> {};

// Follows one hide from the press to the banner's return. The first half checks the slot, the
// prompt, the reports and the ad; the second half checks that requests made meanwhile are dropped
// and that a single one follows at the end.
TEST_P(HideChargeTest, HideIsChargedAsThePercentageSaysAndTheBannerReturnsOnce) {
  const ChargeCase& c = GetParam();
  StartBanners();
  adds->Ads = c.percentage;
  calling->ShowBanner();
  world.RunFor(kLoadSeconds + 0.1);
  // The banner is real but its button is not placed by the test adapter, so the slot is filled by
  // hand.
  PlaceMax(AddIds::AppLovinBannerId, false);
  ASSERT_TRUE(BannerOnScreen());
  ASSERT_TRUE(SlotAt(0).IsSet);
  prompt->SetActive(true);

  const int requests = AdsManager::InterstitialRequests();
  const int hideReports = AdsManager::AnalyticsReports(HideBannerHandler::kHideEvent);
  const int rvReports = AdsManager::AnalyticsReports(HideBannerHandler::kHideRewardedEvent);
  if (c.rewarded) {
    // The rewarded path calls the handler directly, without a button press, so the slot to hide
    // has to be chosen here.
    handler->refNo = 0;
    handler->HideBanner(true);
  } else {
    buttons[0]->HideBannerBtn();
  }
  EXPECT_FALSE(BannerOnScreen());
  EXPECT_FALSE(ContainerShown(0));
  EXPECT_FALSE(SlotAt(0).IsSet);
  EXPECT_FALSE(prompt->activeSelf());
  EXPECT_EQ(banners->hiddenIds, std::vector<std::string>{AddIds::AppLovinBannerId});
  EXPECT_EQ(AdsManager::InterstitialRequests() - requests, c.interstitialRequests);
  // Held as a string so that the comparisons below compare text. In the rewarded case the plain
  // report grows by 0 and the rewarded one by 1; in the free case both stay at 0.
  const std::string report = c.report;
  EXPECT_EQ(AdsManager::AnalyticsReports(HideBannerHandler::kHideEvent) - hideReports,
            report == HideBannerHandler::kHideEvent ? 1 : 0);
  EXPECT_EQ(AdsManager::AnalyticsReports(HideBannerHandler::kHideRewardedEvent) - rvReports,
            report == HideBannerHandler::kHideRewardedEvent ? 1 : 0);
  const auto* ad = ShownAd();
  EXPECT_EQ(ad ? ad->look().format : "", c.shownFormat);
  if (ad) {
    CloseShownAd();
    world.RunFor(c.rewarded ? kRewardSeconds : 0.0);
  }

  // Banner requests are held back while it is hidden, then it is asked for once.
  banners->shown.clear();
  calling->ShowBanner();
  EXPECT_TRUE(banners->shown.empty());
  // The flag clears first and the request follows after the return delay: nothing 0.1 s before
  // that delay is over, exactly one request 0.1 s after it.
  world.RunUntil([&] { return !calling->isBannerHiddenFromAd; }, 120.0);
  world.RunFor(HideBannerHandler::kReturnDelay - 0.1);
  EXPECT_TRUE(banners->shown.empty());
  world.RunFor(0.2);
  EXPECT_EQ(banners->shown, std::vector<std::string>{"single"});
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_TRUE(BannerOnScreen());
}

// The P50 row presses once, and that first request is the free one, so it expects no interstitial,
// no report and no ad. The two P100 rows differ in whether the hide is paid for with an
// interstitial or a rewarded ad.
INSTANTIATE_TEST_SUITE_P(
    Charges, HideChargeTest,
    ::testing::Values(ChargeCase{"EveryRequestServedInterstitial", Adds::AdsPercentage::P100, false,
                                 HideBannerHandler::kHideEvent, 1, "interstitial"},
                      ChargeCase{"EveryRequestServedRewarded", Adds::AdsPercentage::P100, true,
                                 HideBannerHandler::kHideRewardedEvent, 0, "rewarded"},
                      ChargeCase{"EverySecondRequestFree", Adds::AdsPercentage::P50, false, "", 0,
                                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HideBannerTest, FreeHideReturnsAfterSixtyAndAHalfSecondsOfGameTimeOnly) {
  StartBanners();
  // A free hide opens no ad, so nothing but the clock decides when the banner returns.
  adds->Ads = Adds::AdsPercentage::P50;
  PlaceMax(AddIds::AppLovinBannerId, false);
  banners->shown.clear();

  // The clock stopped (a pause menu): the banner stays away however long the player waits.
  calling->StopTheTime();
  buttons[0]->HideBannerBtn();
  // Over three times the wait goes by with the clock stopped, and none of it counts.
  world.RunFor(200.0);
  EXPECT_TRUE(calling->isBannerHiddenFromAd);
  EXPECT_TRUE(banners->shown.empty());

  engine::Time::timeScale = 1.f;
  // Counting starts only now: nothing is asked for at 60.4 s, and the request is there by 60.6 s.
  world.RunFor(60.4);
  EXPECT_TRUE(banners->shown.empty());
  world.RunFor(0.2);
  EXPECT_EQ(banners->shown, std::vector<std::string>{"single"});
}

TEST_F(HideBannerTest, HidingTheRightBannerOfAPairBringsBackOnlyTheRightOne) {
  StartBanners();
  adds->Banner = Adds::BannerType::SmartBanner;
  adds->smartType = Adds::SmartType::Dual;
  adds->Ads = Adds::AdsPercentage::P50;
  // Passing true marks each banner as one of a pair, which puts the first unit in slot 0 and the
  // second in slot 1.
  PlaceMax(AddIds::AppLovinBannerId, true);
  PlaceMax(AddIds::AppLovinBanner2Id, true);
  ASSERT_TRUE(ContainerShown(0) && ContainerShown(1));
  EXPECT_EQ(Container(0)->pivot, Vec2(0.f, 1.f)) << "left of the pair";
  EXPECT_EQ(Container(1)->pivot, Vec2(1.f, 1.f)) << "the right slot keeps the scene's anchoring";
  EXPECT_EQ(buttons[1]->RefNo, 1);
  EXPECT_EQ(SlotAt(1).bannerId, AddIds::AppLovinBanner2Id);

  buttons[1]->HideBannerBtn();
  EXPECT_EQ(banners->hiddenIds, std::vector<std::string>{AddIds::AppLovinBanner2Id});
  EXPECT_TRUE(ContainerShown(0)) << "the left banner keeps its button";
  EXPECT_FALSE(ContainerShown(1));
  // Only "right" may be recorded: asking for the left one as well would create a banner that is
  // already there.
  world.RunFor(HideBannerHandler::kWaitSeconds + HideBannerHandler::kReturnDelay + 0.1);
  EXPECT_EQ(banners->shown, std::vector<std::string>{"right"});
}

// ---------------------------------------------------------------------------------------------
// Placing and clearing slots
// ---------------------------------------------------------------------------------------------

TEST_F(HideBannerTest, ContainerSitsExactlyOverTheSdkBanner) {
  StartBanners();
  calling->ShowBanner();
  world.RunFor(kLoadSeconds + 0.1);
  const auto layout = engine::sdk::MaxSdk::GetBannerLayout(AddIds::AppLovinBannerId);
  // Uses the density and size of the banner really laid out instead of the fixed numbers in
  // PlaceMax, since the two rectangles are compared.
  handler->ShowBannerHideBtn(engine::sdk::ScreenDensity(), layout.width, layout.height, false,
                             AddIds::AppLovinBannerId, false);
  world.Step();

  engine::sdk::BannerAdView* view = VisibleBanner();
  ASSERT_NE(view, nullptr);
  const auto banner = view->ScreenRect();
  const auto box = Container(0)->canvasRect();
  // The container's rectangle is in canvas units, so it is multiplied by the canvas scale to
  // compare it with the banner's screen pixels, to within half a pixel.
  const float scale = handler->GetComponent<engine::ui::Canvas>()->scaleFactor();
  EXPECT_NEAR(box.x * scale, banner.x, 0.5f);
  EXPECT_NEAR(box.y * scale, banner.y, 0.5f);
  EXPECT_NEAR(box.width * scale, banner.width, 0.5f);
  EXPECT_NEAR(box.height * scale, banner.height, 0.5f);
}

TEST_F(HideBannerTest, SmartLayoutsUseThePhoneWidth) {
  engine::Application::SetDeviceDisplay(engine::DisplayMetrics{2400, 1080, 400.f});
  adds->Banner = Adds::BannerType::SmartBanner;
  handler->ShowBannerHideBtn(1.f, 728.f, 50.f, true, "", false);
  // The 728 passed in is not used for the width: 960 is 320 times 3, and the height of 150 is the
  // given 50 times 3.
  EXPECT_EQ(Container(0)->sizeDelta, Vec2(960.f, 150.f));
  EXPECT_TRUE(SlotAt(0).IsLevelPlayBanner);
  EXPECT_TRUE(SlotAt(0).bannerId.empty());
}

TEST_F(HideBannerTest, SmartLayoutButtonsSpanTheBannerTheAdapterLaysOut) {
  struct Case {
    engine::DisplayMetrics device;
    float bannerWidth;
  };
  // PlaceMax passes a width of 320 in both rounds, so the 468 expected for the second device can
  // only come from the device itself.
  const Case cases[] = {{{2400, 1080, 400.f}, 320.f}, {{2048, 1536, 264.f}, 468.f}};
  adds->Banner = Adds::BannerType::SmartBanner;
  for (const Case& c : cases) {
    engine::Application::SetDeviceDisplay(c.device);
    SCOPED_TRACE(c.bannerWidth);
    // Ties the button to the adapter: if the adapter's choice of width changes, this stops the
    // test before the button is compared.
    ASSERT_EQ(AppLovinAdsManager::BannerWidth(), c.bannerWidth);
    PlaceMax(AddIds::AppLovinBannerId, true);
    EXPECT_EQ(Container(0)->sizeDelta.x, c.bannerWidth * HideBannerHandler::kDensityMultiplier);
  }
}

TEST_F(HideBannerTest, FailedBannersClearOnlyTheirOwnSlots) {
  StartBanners();
  handler->ShowBannerHideBtn(1.f, 320.f, 50.f, true, "", false);  // LevelPlay's, slot 0
  PlaceMax(AddIds::AppLovinBanner2Id, true);                      // MAX right, slot 1
  ASSERT_TRUE(ContainerShown(0) && ContainerShown(1));

  // Slot 1 holds the other unit and slot 0 has no unit id, so this call matches nothing and must
  // neither hide a container nor destroy a banner.
  handler->HideWithFailed(AddIds::AppLovinBannerId, true);  // no slot of that unit
  EXPECT_TRUE(ContainerShown(0) && ContainerShown(1));
  EXPECT_TRUE(banners->hiddenIds.empty());

  const int levelPlayHides = levelPlay->bannerHides;
  // The overload without an id clears the LevelPlay slot, which has none to match by, and has the
  // LevelPlay adapter hide its banner once.
  handler->HideWithFailed(true);
  EXPECT_FALSE(ContainerShown(0));
  EXPECT_FALSE(SlotAt(0).IsSet || SlotAt(0).IsLevelPlayBanner);
  EXPECT_EQ(levelPlay->bannerHides, levelPlayHides + 1);
  EXPECT_TRUE(ContainerShown(1));

  // With false the slot is cleared but the banner unit is left alone.
  handler->HideWithFailed(AddIds::AppLovinBanner2Id, false);
  EXPECT_FALSE(ContainerShown(1));
  EXPECT_TRUE(SlotAt(1).bannerId.empty());
  EXPECT_TRUE(banners->hiddenIds.empty()) << "not asked to destroy";

  // Given the slot's own id, the unit destroyed is still that one.
  PlaceMax(AddIds::AppLovinBanner2Id, true);
  // The argument is the slot's own string, which clearing the slot empties. The unit to destroy
  // has to be known before that happens, or an empty id would reach the adapter.
  handler->HideWithFailed(SlotAt(1).bannerId, true);
  EXPECT_EQ(banners->hiddenIds, std::vector<std::string>{AddIds::AppLovinBanner2Id});
}

TEST_F(HideBannerTest, FeatureSwitchedOffShowsNoButtonAndNoTutorial) {
  StartBanners();
  adds->CanShowBannerHideBtn = Adds::Status::No;
  // The container and the prompt are switched on first, so finding them off shows that the call
  // hides leftovers and does not merely decline to show a button.
  Container(0)->gameObject()->SetActive(true);
  prompt->SetActive(true);
  PlaceMax(AddIds::AppLovinBanner2Id, false);
  EXPECT_FALSE(ContainerShown(0) || ContainerShown(1));
  EXPECT_FALSE(prompt->activeSelf());
  EXPECT_FALSE(SlotAt(1).IsSet);

  SettingsKeys::kBannerTutorial.Set(0);
  calling->ShowBannerToturial();
  EXPECT_FALSE(handler->isTutorial);
  // The tutorial has to be refused before it hides the real banner, or the player would lose the
  // banner and get nothing in its place.
  EXPECT_EQ(banners->hideAll, 0);
}

TEST_F(HideBannerTest, SecondHandlerDestroysItsObject) {
  auto* second = world.Add<HideBannerHandler>("Second");
  // A Ref tests false once its object is destroyed, whereas the raw pointer to the second handler
  // must not be used after the next step.
  engine::Ref<GameObject> object = second->gameObject();
  world.Step();
  EXPECT_EQ(HideBannerHandler::Instance(), handler);
  EXPECT_FALSE(object);
}

// ---------------------------------------------------------------------------------------------
// Screens that keep banners off
// ---------------------------------------------------------------------------------------------

TEST_F(HideBannerTest, ScreenRemovesLateBannersForFiveSecondsAndAsksBackWhenClosed) {
  StartBanners();
  GameObject* screen = world.Create("LoadingOverlay");
  // The object is inactive when the component is added, so the component's work begins only when
  // the test opens the screen.
  screen->SetActive(false);
  screen->AddComponent<HideBanner>();
  calling->ShowBanner();
  world.RunFor(kLoadSeconds + 0.1);
  ASSERT_TRUE(BannerOnScreen());

  screen->SetActive(true);
  EXPECT_FALSE(BannerOnScreen());
  world.RunFor(3.0);
  // Arrives 3 s after opening, inside the five-second span, so it has to be removed once it has
  // loaded.
  SdkBannerAdapter::Create(AddIds::AppLovinBannerId, engine::sdk::BannerAnchor::TopCenter);
  world.RunFor(kLoadSeconds + 0.6);
  EXPECT_FALSE(BannerOnScreen()) << "the late banner is removed";

  // The repeat ends after 5 s; the screen no longer fights banners.
  world.RunFor(2.0);
  SdkBannerAdapter::Create(AddIds::AppLovinBannerId, engine::sdk::BannerAnchor::TopCenter);
  world.RunFor(kLoadSeconds + 1.0);
  EXPECT_TRUE(BannerOnScreen());

  banners->shown.clear();
  // No frame runs between this and the check, so the banner has to be asked for during the
  // deactivation itself.
  screen->SetActive(false);
  EXPECT_EQ(banners->shown, std::vector<std::string>{"single"});
}

TEST_F(HideBannerTest, ScreenClosedEarlyStopsRemovingBanners) {
  StartBanners();
  GameObject* screen = world.Create("LoadingOverlay");
  screen->AddComponent<HideBanner>();
  world.RunFor(1.0);
  // Closed after 1 s of the five. A repeat left running would take away the banner that closing
  // asks for, which is why the test watches for another 5 s.
  screen->SetActive(false);
  world.RunFor(kLoadSeconds + 0.1);
  EXPECT_TRUE(BannerOnScreen()) << "the banner asked for on closing stays";
  world.RunFor(5.0);
  EXPECT_TRUE(BannerOnScreen());
}

// ---------------------------------------------------------------------------------------------
// The shipped canvas, played through the event system
// ---------------------------------------------------------------------------------------------

class ShippedHideBannerTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    engine::Screen::SetResolution(1280, 720);
    Adds::KeepLogOn(true);
    AdSettings::Reset();  // the shipped ids, read again
  }
  void TearDown() override {
    Adds::KeepLogOn(false);
    AdSettings::Reset();
  }
  // Presses the button on the object or below it, and returns false if there is none or the event
  // system does not deliver the click. The two frames afterwards let a destroyed banner disappear,
  // so callers may check BannerVisible directly.
  bool Click(GameObject* go) {
    auto* button = go ? go->GetComponentInChildren<engine::ui::Button>() : nullptr;
    if (!button || !engine::ui::Click(*button)) return false;
    world.Step();
    world.Step();
    return true;
  }
};

TEST_F(ShippedHideBannerTest, TutorialThenAHideButtonOverTheRealBannerTakesItAway) {
  ASSERT_TRUE(world.LoadScene("Splash"));
  world.Step();
  HideBannerHandler* handler = HideBannerHandler::Instance();
  ASSERT_NE(handler, nullptr);
  ASSERT_EQ(handler->bannerContainers.size(), 2u);
  const int order = handler->GetComponent<engine::ui::Canvas>()->sortingOrder;
  // The canvas has to lie above the banners, so that its button can be reached, and below
  // full-screen ads, so that it does not show through them.
  EXPECT_GT(order, engine::sdk::kBannerSortingOrder);
  EXPECT_LT(order, engine::sdk::kFullscreenSortingOrder);
  ASSERT_EQ(Adds::Instance()->CanShowBannerHideBtn, Adds::Status::Yes)
      << "the development build shows the hide button";
  ConfigureSimulator(1.0, 1.0);
  SdkBannerAdapter banners;

  // The canvas teaches the button a little after the first banner request.
  ASSERT_TRUE(world.RunUntil([&] { return handler->isTutorial; }, 15.0));
  ASSERT_TRUE(Click(handler->TutorialConfirm.Get()));
  EXPECT_EQ(SettingsKeys::kBannerTutorial.Get(), 1);
  EXPECT_FALSE(handler->TutorialBanner->activeSelf());
  ASSERT_NE(AddsCalling::Instance(), nullptr);
  // The tutorial's confirmation also hides the banner for a while. The flag is cleared by hand so
  // that the test need not wait for the return.
  AddsCalling::Instance()->isBannerHiddenFromAd = false;

  // A banner loads and its adapter places the button over it; the button sits on the banner.
  SdkBannerAdapter::Create(AddIds::AppLovinBannerId, engine::sdk::BannerAnchor::TopCenter);
  ASSERT_TRUE(world.RunUntil(BannerVisible, 5.0));
  const auto layout = engine::sdk::MaxSdk::GetBannerLayout(AddIds::AppLovinBannerId);
  handler->ShowBannerHideBtn(engine::sdk::ScreenDensity(), layout.width, layout.height, false,
                             AddIds::AppLovinBannerId, false);
  world.Step();
  GameObject* slot = handler->bannerContainers[0].BtnContainer->gameObject();
  auto* button = slot->GetComponentInChildren<engine::ui::Button>();
  ASSERT_NE(button, nullptr);
  const auto centre = engine::ui::ScreenCenter(*button);
  ASSERT_TRUE(centre.has_value());
  ASSERT_NE(VisibleBanner(), nullptr);
  const engine::ui::Rect banner = VisibleBanner()->ScreenRect();
  // Screen y grows upwards and banner.y is the lower edge. For a banner 50 high with its lower
  // edge at 670, the button's centre has to lie between 620 and 670, and in the right half.
  EXPECT_GT(centre->x, banner.center().x) << "under the banner's right half";
  EXPECT_LT(centre->x, banner.max().x);
  EXPECT_LT(centre->y, banner.y) << "below the banner, which stays clickable";
  EXPECT_GT(centre->y, banner.y - banner.height);

  // Forgets ids recorded during the tutorial, so the list shows what this one click hides.
  banners.hiddenIds.clear();
  ASSERT_TRUE(Click(slot));
  EXPECT_EQ(banners.hiddenIds, std::vector<std::string>{AddIds::AppLovinBannerId});
  EXPECT_TRUE(AddsCalling::Instance()->isBannerHiddenFromAd);
  EXPECT_FALSE(slot->activeSelf());
  EXPECT_FALSE(BannerVisible());

  // Across scenes the canvas stays, and the menu's loading overlay keeps banners off.
  ASSERT_TRUE(world.LoadScene("MainMenu"));
  world.Step();
  // The same handler object has to survive the scene change; a new one would have lost its slots
  // and the state of the hidden banner.
  EXPECT_EQ(HideBannerHandler::Instance(), handler);
  auto* guard = engine::FindObjectOfType<HideBanner>(true);
  ASSERT_NE(guard, nullptr);
  EXPECT_EQ(guard->gameObject()->name, "Loading_Overlay");
}

}  // namespace
}  // namespace ads_test
