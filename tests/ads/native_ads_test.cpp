/*
 * Checks that a screen with a native placement brings in-house ads up when it opens and takes them
 * down when it closes, including ones that arrive late. The first fixture builds a small world by
 * hand: Open and Close toggle the screen and step one frame, then the tests read the slots' panels
 * and the flags CanShowNativeAd, CheckBanner and CheckNative. The second loads the shipped scenes
 * against a local server and walks from the splash to the pause menu. Both depend on simulated
 * time, so the length of a run relative to the watch period decides what a test proves.
 */
#include "ads/native_ads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/ads_fixture.h"
#include "ads/ads_provider.h"
#include "ads/in_house_ads.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/inhouse/utils.h"
#include "clinic/ui_manager.h"
#include "platform/app/application.h"
#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "shell/main_menu.h"
#include "support/http_server.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

constexpr const char* kApp = "com.tinyheron.orchardrush";

// A screen with a native placement over the two in-house slots it touches, each with one app
// whose picture is on the device, so that a show really puts the slot's panel up.
class NativeAdsTest : public ads_test::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // With no network banner the screen falls back to the in-house smart banner; the first test
    // switches this to see the opposite.
    adds->Banner = Adds::BannerType::None;
    smartBanner = Slot("SmartBanner", InHouse::SmartBanner);
    native = Slot("Native", InHouse::Native);
    GameObject* go = world.Create("InHouseAds");
    // Inactive while the registry is wired, so that it does not come alive before its two slots
    // are set.
    go->SetActive(false);
    auto* registry = go->AddComponent<IH_AdsManager>();
    registry->SmartBanner = smartBanner;
    registry->Native = native;
    go->SetActive(true);
    manager = world.Add<NativeAdsManager>("NativeAdsManager");
    screen = world.Create("PauseMenu");
    // Inactive before the controller is added, so that the first Open is a real activation and the
    // setup step does not count as one.
    screen->SetActive(false);
    screen->AddComponent<NativeAdsController>();
    world.Step();
  }

  CrossPromoController* Slot(const std::string& name, InHouse kind) {
    // Overwriting matters: without it the copy throws when an earlier test has left the same
    // picture behind.
    fs::copy_file(Application::DefaultContentDir() / "dev-server" / "pictures" / "tile_apple.png",
                  Utils::GetImagePath(kind, kApp), fs::copy_options::overwrite_existing);
    GameObject* root = world.Create(name);
    GameObject* window = world.Create("Window", root->transform());
    window->SetActive(false);
    auto* slot = root->AddComponent<CrossPromoController>();
    slot->inHouse = kind;
    slot->PromoWindow = window;
    slot->PromoImage = world.Add<ui::Image>("Picture", window->transform());
    slot->PlayBtn = world.Add<ui::Button>("Play", window->transform());
    // Longer than the simulated time of any test on this fixture, so no refresh mixes with the
    // shows and hides being checked.
    slot->RefreshTime = 1000.f;
    slot->Apps.push_back(AppItem{"Orchard Rush", "http://127.0.0.1/unused.png", kApp});
    return slot;
  }

  // Reads the panel's own flag, whatever its parents do. It is kept apart from the slot's
  // IsShowing, which tests check separately where the two must agree.
  static bool Up(const CrossPromoController* slot) { return slot->PromoWindow->activeSelf(); }

  // The step after the switch gives the controller and the manager a frame to react before
  // anything is checked.
  void Open() {
    screen->SetActive(true);
    world.Step();
  }
  void Close() {
    screen->SetActive(false);
    world.Step();
  }

  CrossPromoController* smartBanner = nullptr;
  CrossPromoController* native = nullptr;
  NativeAdsManager* manager = nullptr;
  GameObject* screen = nullptr;
};

TEST_F(NativeAdsTest, WithoutANetworkBannerTheScreenCarriesTheInHouseSmartBanner) {
  Open();
  EXPECT_TRUE(calling->CanShowNativeAd);
  EXPECT_TRUE(Up(smartBanner));
  Close();
  EXPECT_FALSE(calling->CanShowNativeAd);
  EXPECT_FALSE(Up(smartBanner));
  EXPECT_FALSE(smartBanner->IsShowing);

  // With a network banner configured the in-house one is left alone either way.
  adds->Banner = Adds::BannerType::TopBanner;
  Open();
  EXPECT_FALSE(Up(smartBanner));
  // Shown by hand so that the close has something it could wrongly remove. One second is well
  // inside the watch, where a late banner would be taken down if no network banner were
  // configured.
  InHouseAds::Show(InHouseSlot::SmartBanner);
  world.Step();
  Close();
  world.RunFor(1.0);
  EXPECT_TRUE(Up(smartBanner));
}

// A smart banner whose show lands after the screen closed: removed during the watch, kept after.
TEST_F(NativeAdsTest, ALateSmartBannerIsRemovedOnlyWithinTheWatch) {
  struct Case {
    double after;
    bool removed;
  };
  // The two delays bracket the watch period: 2 s must fall inside it and 6 s outside, so changing
  // kWatchSeconds beyond that range breaks a case.
  for (const Case c : {Case{2.0, true}, Case{6.0, false}}) {
    SCOPED_TRACE(c.after);
    Open();
    Close();
    world.RunFor(c.after);
    InHouseAds::Show(InHouseSlot::SmartBanner);
    world.RunFor(0.1);
    EXPECT_EQ(Up(smartBanner), !c.removed);
    // The watch is over in both cases, though for different reasons: at 2 s it has found its
    // banner and stopped, at 6 s it has run out.
    EXPECT_FALSE(manager->CheckBanner);
    // Leaves the next case a clean start: no banner up, and whatever is still being watched for
    // run out.
    smartBanner->HideInhouseAd();
    world.RunFor(NativeAdsManager::kWatchSeconds);
  }
}

TEST_F(NativeAdsTest, ReopeningEndsTheWatchAndANewCloseStartsItsOwn) {
  Open();
  Close();
  world.RunFor(1.0);
  Open();
  world.RunFor(0.5);
  EXPECT_TRUE(Up(smartBanner)) << "the reopened screen's banner was taken for a late one";
  EXPECT_FALSE(manager->CheckBanner);
  EXPECT_FALSE(manager->CheckNative);

  // Closed at 4 s after the first close: the first watch period must not cut the second short.
  world.RunFor(2.5);
  Close();
  // This is about 7 s after the first close, when the first watch would have run out (the 6 s case
  // above shows that). The removal can therefore come from the second watch alone.
  world.RunFor(3.0);
  InHouseAds::Show(InHouseSlot::SmartBanner);
  world.RunFor(0.1);
  EXPECT_FALSE(Up(smartBanner));
}

// The in-house native ad, up or still on its delayed way when the screen closes, is gone within
// a frame of appearing.
TEST_F(NativeAdsTest, ClosingRemovesTheNativeAdShowingOrStillOnItsWay) {
  struct Case {
    const char* name;
    double shownFor;  // time between the request and the close
  };
  for (const Case c : {Case{"showing", 0.5}, Case{"pending", 0.05}}) {
    SCOPED_TRACE(c.name);
    Open();
    calling->ShowNativeAd();
    world.RunFor(c.shownFor);
    // Confirms that each case starts in the state it is named for. The slot delay has to lie
    // between 0.05 s and 0.5 s: the short wait closes the screen before the ad appears, the long
    // one after.
    EXPECT_EQ(native->IsShowing, c.shownFor > AddsCalling::kDelayedSlotSeconds);
    Close();
    // Counts frames in which either the panel or the flag is up. One is allowed, because a delayed
    // show can land in one frame and be removed in the next.
    int framesUp = 0;
    for (int frame = 0; frame < 60; ++frame) {
      world.Step();
      if (Up(native) || native->IsShowing) ++framesUp;
    }
    EXPECT_LE(framesUp, 1);
    EXPECT_FALSE(Up(native));
    EXPECT_FALSE(native->IsShowing);
    // Lets the watch run out, so that it cannot remove the next case's ad.
    world.RunFor(NativeAdsManager::kWatchSeconds);
  }
}

TEST_F(NativeAdsTest, WithAdsDisabledTheScreenChangesNothing) {
  adds->DisableAds = Adds::Status::Yes;
  Open();
  EXPECT_FALSE(calling->CanShowNativeAd);
  EXPECT_FALSE(Up(smartBanner));

  // Set by hand because a close normally clears it. If it is still true afterwards, the close left
  // the flag alone, and the two checks below show that no watch began either.
  calling->CanShowNativeAd = true;
  Close();
  EXPECT_TRUE(calling->CanShowNativeAd);
  EXPECT_FALSE(manager->CheckBanner);
  EXPECT_FALSE(manager->CheckNative);
}

// The shipped game against an in-process copy of the dev server, the networks filling nothing:
// the clinic's pause menu is a native placement.
class ShippedNativePlacement : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    HttpClient::Get().SetPollWait(20);
    ASSERT_TRUE(GameServer::SetBaseUrl(server.BaseUrl()).ok());
    // These settings are static and outlive a test, so they are cleared here as well as in
    // TearDown; values left by another test would otherwise leak into the scenes.
    AdSettings::Reset();
    AddIds::Reset();
    AdsProvider::ResetStatics();
    ads_test::ConfigureSimulator(0.0, 0.0);
  }
  void TearDown() override {
    AdSettings::Reset();
    AddIds::Reset();
    AdsProvider::ResetStatics();
    GameServer::Reset();
  }

  static std::string ActiveScene() {
    const Scene* scene = SceneManager::GetActiveScene();
    return scene ? scene->name() : "";
  }
  // Null until a registry exists, which lets the waits below poll it while scenes are still
  // loading.
  static CrossPromoController* Slot(InHouseSlot slot) {
    IH_AdsManager* registry = IH_AdsManager::Instance();
    return registry ? registry->Slot(slot) : nullptr;
  }
  // Stricter than the other fixture's check: the slot must say it is showing and its panel must be
  // active together with all its parents.
  static bool Up(InHouseSlot slot) {
    const CrossPromoController* c = Slot(slot);
    return c && c->IsShowing && c->PromoWindow->activeInHierarchy();
  }
  /// Where an object is drawn, in screen pixels.
  static ui::Rect ScreenRect(const GameObject& go) {
    // Brings the layout up to date first, so that a panel activated a moment ago is not measured
    // at an old position.
    ui::Canvas::ForceUpdateCanvases();
    const ui::Rect r = ui::CanvasRectOf(go);
    const auto* rt = go.GetComponent<ui::RectTransform>();
    const ui::Canvas* canvas = rt ? rt->rootCanvas() : nullptr;
    if (canvas == nullptr) return {};
    const auto lo = canvas->CanvasToScreen(r.min());
    const auto hi = canvas->CanvasToScreen(r.max());
    if (!lo || !hi) return {};
    // The mapping may swap the corners, so the rectangle is rebuilt from them: y values of 300 and
    // 100 give y 100 and height 200. Without a canvas or a mapped corner the result is empty.
    return {std::min(lo->x, hi->x), std::min(lo->y, hi->y), std::abs(hi->x - lo->x),
            std::abs(hi->y - lo->y)};
  }

  // Built with the fixture, so it is there before SetUp asks for its address, and it outlives
  // TearDown, which resets the game's server setting.
  engine::testing::HttpServer server{Application::DefaultContentDir() / "dev-server"};
};

TEST_F(ShippedNativePlacement, ThePauseMenuCarriesTheNativeCardBesideItsButtons) {
  ASSERT_TRUE(world.LoadScene("Splash"));
  ASSERT_NE(NativeAdsManager::Instance(), nullptr) << "the first scene's watcher";
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 12.0));
  auto* menu = FindObjectOfType<MainMenu>();
  ASSERT_NE(menu, nullptr);
  menu->Play();
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "GamePlay"; }, 10.0));
  // Both slots need their app lists before the pause: the in-house interstitial comes up first,
  // then the native card.
  ASSERT_TRUE(world.RunUntil(
      [] {
        const CrossPromoController* native = Slot(InHouseSlot::Native);
        const CrossPromoController* inter = Slot(InHouseSlot::InHouseAd);
        return native && inter && !native->Apps.empty() && !inter->Apps.empty();
      },
      20.0));
  AddsCalling* calling = AddsCalling::Instance();
  ASSERT_NE(calling, nullptr);
  EXPECT_FALSE(calling->CanShowNativeAd);

  // The pause's interstitial falls back to the in-house one; once it is closed the native card
  // comes up on the pause menu.
  auto* hud = FindObjectOfType<FP::UIManager>();
  ASSERT_NE(hud, nullptr);
  hud->PauseGame();
  world.Step();
  EXPECT_TRUE(calling->CanShowNativeAd);
  ASSERT_TRUE(Up(InHouseSlot::InHouseAd));
  CrossPromoController* inter = Slot(InHouseSlot::InHouseAd);
  // The click is invoked directly on the button, so the test first waits until a player could
  // press it.
  ASSERT_TRUE(world.RunUntil([inter] { return inter->OkBtn->interactable; }, 10.0));
  inter->OkBtn->onClick.Invoke();
  world.RunFor(AddsCalling::kDelayedSlotSeconds + 0.1);
  ASSERT_TRUE(Up(InHouseSlot::Native));

  const ui::Rect card = ScreenRect(*Slot(InHouseSlot::Native)->PromoWindow);
  // An empty rectangle overlaps nothing, so without this check the loop below would pass even if
  // the card had no place on screen.
  EXPECT_GT(card.width, 0.f);
  int buttons = 0;
  for (ui::Button* b : FindObjectsOfType<ui::Button>()) {
    if (!b->transform()->IsChildOf(*hud->pausePanel->transform())) continue;
    ++buttons;
    const ui::Rect overlap = ScreenRect(*b->gameObject()).Intersect(card);
    EXPECT_FALSE(overlap.width > 0.f && overlap.height > 0.f)
        << b->gameObject()->name << " lies under the native card";
  }
  // Guards against a loop that found no buttons and so compared nothing.
  EXPECT_GE(buttons, 4);

  // Resumed: the card goes, and one shown late on its way is removed at once.
  hud->ResumeGame();
  world.Step();
  EXPECT_FALSE(calling->CanShowNativeAd);
  EXPECT_FALSE(Up(InHouseSlot::Native));
  // One second after resuming is still within the watch, so the card requested next must be taken
  // down when its delay ends.
  world.RunFor(1.0);
  calling->ShowNativeInhouseAd();
  world.RunFor(AddsCalling::kDelayedSlotSeconds + 0.1);
  EXPECT_FALSE(Up(InHouseSlot::Native));
}

}  // namespace
