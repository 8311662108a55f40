#include "ads/native_ads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ads/ads_fixture.h"
#include "ads/in_house_ads.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/inhouse/utils.h"
#include "platform/app/application.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"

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
    adds->Banner = Adds::BannerType::None;
    smartBanner = Slot("SmartBanner", InHouse::SmartBanner);
    native = Slot("Native", InHouse::Native);
    GameObject* go = world.Create("InHouseAds");
    go->SetActive(false);
    auto* registry = go->AddComponent<IH_AdsManager>();
    registry->SmartBanner = smartBanner;
    registry->Native = native;
    go->SetActive(true);
    manager = world.Add<NativeAdsManager>("NativeAdsManager");
    screen = world.Create("PauseMenu");
    screen->SetActive(false);
    screen->AddComponent<NativeAdsController>();
    world.Step();
  }

  CrossPromoController* Slot(const std::string& name, InHouse kind) {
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
    slot->RefreshTime = 1000.f;
    slot->Apps.push_back(AppItem{"Orchard Rush", "http://127.0.0.1/unused.png", kApp});
    return slot;
  }

  static bool Up(const CrossPromoController* slot) { return slot->PromoWindow->activeSelf(); }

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
  for (const Case c : {Case{2.0, true}, Case{6.0, false}}) {
    SCOPED_TRACE(c.after);
    Open();
    Close();
    world.RunFor(c.after);
    InHouseAds::Show(InHouseSlot::SmartBanner);
    world.RunFor(0.1);
    EXPECT_EQ(Up(smartBanner), !c.removed);
    EXPECT_FALSE(manager->CheckBanner);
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
    EXPECT_EQ(native->IsShowing, c.shownFor > AddsCalling::kDelayedSlotSeconds);
    Close();
    int framesUp = 0;
    for (int frame = 0; frame < 60; ++frame) {
      world.Step();
      if (Up(native) || native->IsShowing) ++framesUp;
    }
    EXPECT_LE(framesUp, 1);
    EXPECT_FALSE(Up(native));
    EXPECT_FALSE(native->IsShowing);
    world.RunFor(NativeAdsManager::kWatchSeconds);
  }
}

TEST_F(NativeAdsTest, WithAdsDisabledTheScreenChangesNothing) {
  adds->DisableAds = Adds::Status::Yes;
  Open();
  EXPECT_FALSE(calling->CanShowNativeAd);
  EXPECT_FALSE(Up(smartBanner));

  calling->CanShowNativeAd = true;
  Close();
  EXPECT_TRUE(calling->CanShowNativeAd);
  EXPECT_FALSE(manager->CheckBanner);
  EXPECT_FALSE(manager->CheckNative);
}

}  // namespace
