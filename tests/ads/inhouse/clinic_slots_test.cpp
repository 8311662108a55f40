// The shipped game from its first scene, headless, against an in-process copy of the dev server
// with the ad networks filling nothing: every scene start gets its own in-house decision against
// its own registry, and the orchestrator's fallbacks put the clinic's in-house panels up.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/ads_fixture.h"
#include "ads/ads_provider.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/cross_promo_descriptor.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "ads/inhouse/ih_video_ads_manager.h"
#include "ads/simulated_adapters.h"
#include "clinic/ui_manager.h"
#include "platform/app/application.h"
#include "platform/media/video_player.h"
#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "shell/main_menu.h"
#include "support/http_server.h"
#include "support/world.h"

namespace ads_test {
namespace {

using engine::GameObject;

std::string ActiveScene() {
  const engine::Scene* s = engine::SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

constexpr InHouseSlot kClinicSlots[] = {InHouseSlot::Big, InHouseSlot::Native,
                                        InHouseSlot::TopBanner, InHouseSlot::SmartBanner,
                                        InHouseSlot::InHouseAd};

/// Entries of a dev-server catalogue: a slot that has them all has finished its download.
std::size_t CatalogueSize(const std::string& path) {
  std::ifstream in(engine::Application::DefaultContentDir() / "dev-server" / path.substr(1));
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  return CrossPromoDescriptor::Parse(text, "test").Items.size();
}

class ClinicSlotsRun : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.running());
    // Frames wait a little for the local server, so downloads end within the game time given.
    engine::HttpClient::Get().SetPollWait(20);
    ASSERT_TRUE(engine::GameServer::SetBaseUrl(server.BaseUrl()).ok());
    AdSettings::Reset();
    AddIds::Reset();
    AdsProvider::ResetStatics();
    ConfigureSimulator(0.0, 0.0);
    max = std::make_unique<SimulatedMaxAdapter>();
    levelPlay = std::make_unique<SimulatedLevelPlayAdapter>();
  }
  void TearDown() override {
    AdSettings::Reset();
    AddIds::Reset();
    AdsProvider::ResetStatics();
    engine::GameServer::Reset();
  }

  /// From the first scene into the main menu, its registry decided.
  void ToTheMenu() {
    ASSERT_TRUE(world.LoadScene("Splash"));
    ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 12.0));
    ASSERT_TRUE(AdsProvider::Is_JsonLoaded);
    videos = IH_VideoAdsManager::Instance();
    ASSERT_NE(videos, nullptr);
  }
  void ToTheClinic() {
    auto* menu = engine::FindObjectOfType<MainMenu>();
    ASSERT_NE(menu, nullptr);
    menu->Play();
    ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "GamePlay"; }, 10.0));
  }
  /// Waits until every clinic slot of the live registry has its catalogue's apps.
  bool SlotsFilled() {
    return world.RunUntil(
        [] {
          IH_AdsManager* registry = IH_AdsManager::Instance();
          if (registry == nullptr) return false;
          for (InHouseSlot s : kClinicSlots) {
            const CrossPromoController* c = registry->Slot(s);
            if (c == nullptr || c->Apps.size() != CatalogueSize(c->DescriptorUrl)) return false;
          }
          return true;
        },
        20.0);
  }
  static bool PanelUp(InHouseSlot slot) {
    const CrossPromoController* c = IH_AdsManager::Instance()->Slot(slot);
    return c && c->IsShowing && c->PromoWindow->activeInHierarchy();
  }
  static std::vector<bool> Up() {
    std::vector<bool> up;
    for (InHouseSlot s : kClinicSlots) up.push_back(PanelUp(s));
    return up;
  }

  engine::testing::HttpServer server{engine::Application::DefaultContentDir() / "dev-server"};
  std::unique_ptr<SimulatedMaxAdapter> max;
  std::unique_ptr<SimulatedLevelPlayAdapter> levelPlay;
  IH_VideoAdsManager* videos = nullptr;
};

TEST_F(ClinicSlotsRun, EachSceneStartDecidesForItsOwnRegistryAndTheVideosComeOnce) {
  ToTheMenu();
  ASSERT_TRUE(SlotsFilled());
  IH_AdsManager* menuRegistry = IH_AdsManager::Instance();
  EXPECT_EQ(menuRegistry->gameObject()->scene()->name(), "MainMenu");
  const int menuDecisions = videos->decisions();
  EXPECT_GE(menuDecisions, 1);
  ASSERT_TRUE(world.RunUntil([&] { return videos->downloadedFiles.size() == 2; }, 20.0));
  // The icon slot starts from its cache (a download, none being cached); the decision's own fetch
  // never runs beside it, but may follow it when that download was the quicker one.
  const int mainRequests = server.RequestCount("/inhouse/apps_main.json");
  EXPECT_GE(mainRequests, 4);
  EXPECT_LE(mainRequests, 5);
  EXPECT_EQ(server.RequestCount("/inhouse/apps_banners.json"), 2);
  EXPECT_EQ(menuRegistry->Slot(InHouseSlot::Icon)->Apps.size(),
            CatalogueSize("/inhouse/apps_main.json"));

  ToTheClinic();
  ASSERT_TRUE(SlotsFilled()) << "the clinic's registry got a decision of its own";
  EXPECT_EQ(IH_AdsManager::Instance()->gameObject()->scene()->name(), "GamePlay");
  EXPECT_EQ(IH_AdsManager::Instance()->Slot(InHouseSlot::Icon), nullptr);
  EXPECT_EQ(videos->decisions(), menuDecisions + 1);
  // (A menu fetch that followed the icon's download may have reached the server only since.)
  EXPECT_GE(server.RequestCount("/inhouse/apps_main.json"), mainRequests + 3);
  EXPECT_LE(server.RequestCount("/inhouse/apps_main.json"), 5 + 3);
  EXPECT_EQ(server.RequestCount("/inhouse/apps_banners.json"), 2 + 2);
  world.RunFor(2.0);
  EXPECT_EQ(server.RequestCount("/inhouse/videos.json"), 1) << "videos are fetched once a run";
  EXPECT_EQ(videos->Apps.size(), 2u);
}

TEST_F(ClinicSlotsRun, WithInHouseOffEveryScenesSlotsAreDestroyed) {
  ToTheMenu();
  Adds::Instance()->DisableInhouse = Adds::Status::Yes;
  // The menu's decision may have come already; the clinic's is the one under test, and the menu
  // is checked again once its scene has had a decision with the switch off.
  ToTheClinic();
  ASSERT_TRUE(world.RunUntil(
      [] {
        IH_AdsManager* registry = IH_AdsManager::Instance();
        return registry && registry->promoControllers.empty();
      },
      5.0));
  for (InHouseSlot s : kClinicSlots) EXPECT_EQ(IH_AdsManager::Instance()->Slot(s), nullptr);
  AddsCalling* calling = AddsCalling::Instance();
  ASSERT_NE(calling, nullptr);
  calling->InHouseAds();
  world.RunFor(1.0);
  EXPECT_EQ(Up(), std::vector<bool>(5, false));

  auto* hud = engine::FindObjectOfType<FP::UIManager>();
  ASSERT_NE(hud, nullptr);
  hud->GoToHome();
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 10.0));
  ASSERT_TRUE(world.RunUntil(
      [] {
        IH_AdsManager* registry = IH_AdsManager::Instance();
        return registry && registry->promoControllers.empty();
      },
      5.0));
  EXPECT_EQ(IH_AdsManager::Instance()->Slot(InHouseSlot::Icon), nullptr);
}

// With nothing filling, each of the orchestrator's moments brings up its own in-house panel in
// the clinic, one full-screen slot at a time.
TEST_F(ClinicSlotsRun, TheOrchestratorsFallbacksShowTheClinicsSlots) {
  ToTheMenu();
  ToTheClinic();
  ASSERT_TRUE(SlotsFilled());
  AddsCalling* calling = AddsCalling::Instance();
  ASSERT_NE(calling, nullptr);
  IH_AdsManager* registry = IH_AdsManager::Instance();

  // The pause's interstitial falls back to the in-house interstitial, closable after the count.
  auto* hud = engine::FindObjectOfType<FP::UIManager>();
  ASSERT_NE(hud, nullptr);
  hud->PauseGame();
  world.Step();
  EXPECT_EQ(Up(), (std::vector<bool>{false, false, false, false, true}));
  CrossPromoController* inter = registry->Slot(InHouseSlot::InHouseAd);
  EXPECT_FALSE(inter->OkBtn->interactable);
  EXPECT_EQ(
      inter->OkBtn->transform()->GetChild(2)->gameObject()->GetComponent<engine::ui::Text>()->text,
      "5");
  // The clinic has no icon slot: the promoted app's icon comes from a slot's own picture.
  EXPECT_TRUE(inter->AppOpenAppIcon->sprite);
  // The pause holds the game clock; the promotion's video plays on regardless.
  world.RunFor(1.5);
  ASSERT_NE(inter->m_VideoPlayer, nullptr);
  EXPECT_GT(inter->m_VideoPlayer->time(), 1.0);
  world.RunFor(6.5);
  ASSERT_TRUE(inter->OkBtn->interactable);
  inter->OkBtn->onClick.Invoke();
  EXPECT_EQ(Up(), std::vector<bool>(5, false));
  hud->ResumeGame();

  // The in-house banner takes the configured banner's place.
  struct BannerCase {
    Adds::BannerType type;
    std::vector<bool> up;
  };
  for (const BannerCase& c :
       {BannerCase{Adds::BannerType::TopBanner, {false, false, true, false, false}},
        BannerCase{Adds::BannerType::SmartBanner, {false, false, false, true, false}},
        BannerCase{Adds::BannerType::None, {false, false, false, false, false}}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Adds::Instance()->Banner = c.type;
    calling->ShowInHouseBanner();
    world.RunFor(AddsCalling::kDelayedSlotSeconds + 0.1);
    EXPECT_EQ(Up(), c.up);
    calling->HideBanner();
  }

  // The native placement, then an app-open moment: the full-screen slot takes the native one down.
  calling->CanShowNativeAd = true;
  calling->ShowNativeAd();
  world.RunFor(AddsCalling::kDelayedSlotSeconds + 0.1);
  EXPECT_EQ(Up(), (std::vector<bool>{false, true, false, false, false}));
  calling->CanShowAppOpen = true;
  calling->ShowAppOpenAd();
  world.Step();
  EXPECT_EQ(Up(), (std::vector<bool>{true, false, false, false, false}));
  const CrossPromoController* big = registry->Slot(InHouseSlot::Big);
  EXPECT_FALSE(big->AppName->text.empty()) << "the game's own name";
  EXPECT_FALSE(big->AppOpenAppName->text.empty()) << "the promoted app's title";
  bool tween = false;
  for (auto* anim : big->AppOpenAppIcon->gameObject()->GetComponents<engine::TweenAnimation>())
    tween = tween || anim->id == "AppOpen_Icon";
  EXPECT_TRUE(tween);
}

}  // namespace
}  // namespace ads_test
