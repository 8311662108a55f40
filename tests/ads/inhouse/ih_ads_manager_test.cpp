/*
 * Checks the registry of in-house promotion slots from three sides: direct calls through
 * InHouseAds, the ad orchestrator's calls, and the registries inside the shipped scenes.
 * RegistryTest builds slots in code, hands them to a registry and compares flags and panels after
 * a call. StartUpDecisionTest adds a local HTTP server and watches the launch decision, after
 * which the slots either fetch their catalogue or are destroyed. The last test loads real scenes
 * and inspects their wiring. Slots have to be assigned before the registry's object is activated,
 * because it fills its list from its fields as it comes up.
 */
#include "ads/inhouse/ih_ads_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ads/add_ids.h"
#include "ads/ads_fixture.h"
#include "ads/ads_provider.h"
#include "ads/applovin_ads_manager.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/ih_video_ads_manager.h"
#include "ads/inhouse/in_house_videos.h"
#include "ads/inhouse/utils.h"
#include "platform/app/application.h"
#include "platform/media/video_player.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/text.h"
#include "support/http_server.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The same id goes into each slot's app entry and into the picture's path; if the two differed,
// the slot would not find its picture.
constexpr const char* kApp = "com.tinyheron.orchardrush";

// The six slots as a scene builds them, each with one promotable app whose picture is already on
// the device, so that a show through the registry really puts its panel up.
class RegistryTest : public ads_test::AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // Stored under the kind Big because Slot() gives that kind to every slot, so this single copy
    // serves all of them.
    fs::copy_file(Application::DefaultContentDir() / "dev-server" / "pictures" / "tile_apple.png",
                  Utils::GetImagePath(InHouse::Big, kApp));
  }

  CrossPromoController* Slot(const std::string& name) {
    GameObject* root = world.Create(name);
    GameObject* window = world.Create("Window", root->transform());
    auto* image = world.Add<ui::Image>("Picture", window->transform());
    GameObject* surface = world.Create("Video", image->transform());
    surface->AddComponent<VideoPlayer>();
    surface->AddComponent<ui::RawImage>();
    auto* slot = root->AddComponent<CrossPromoController>();
    // The kind is Big whatever the slot's name, since the kind is part of the picture's path. A
    // test that changes it must also copy the picture to the new path.
    slot->inHouse = InHouse::Big;
    slot->PromoWindow = window;
    slot->PromoImage = image;
    slot->PlayBtn = world.Add<ui::Button>("Play", window->transform());
    // Far longer than the simulated time any test here runs, so that a periodic refresh does not
    // come due in the middle of one.
    slot->RefreshTime = 1000.f;
    slot->Apps.push_back(AppItem{"Orchard Rush", "http://127.0.0.1/unused.png", kApp});
    return slot;
  }

  /// A registry over six fresh slots, created as a scene would: slots first, registry after.
  IH_AdsManager* SixSlots() {
    // This order is the index order of `slots`, and so the order of the flags in Showing(),
    // Panels() and the expected rows of the orchestrator test.
    for (const char* name : {"Big", "Native", "TopBanner", "SmartBanner", "InHouseAd", "Icon"}) {
      slots.push_back(Slot(name));
    }
    GameObject* go = world.Create("InHouseAds");
    // Kept inactive while the fields are assigned, because a component on an active object could
    // come up at once and build its list from empty fields.
    go->SetActive(false);
    auto* registry = go->AddComponent<IH_AdsManager>();
    registry->Big = slots[0];
    registry->Native = slots[1];
    registry->TopBanner = slots[2];
    registry->SmartBanner = slots[3];
    registry->InHouseAd = slots[4];
    registry->Icon = slots[5];
    go->SetActive(true);
    // One frame lets the registry and the slots finish their start-up before a test calls them.
    world.Step();
    return registry;
  }

  // One flag per entry of `slots`, in that order. It follows raw pointers, so a destroyed slot
  // must be taken out of the vector first.
  std::vector<bool> Showing() const {
    std::vector<bool> showing;
    for (const CrossPromoController* s : slots) showing.push_back(s->IsShowing);
    return showing;
  }
  // Reads the window objects themselves, so a slot whose flag changed without its panel following
  // is noticed.
  std::vector<bool> Panels() const {
    std::vector<bool> up;
    for (const CrossPromoController* s : slots) up.push_back(s->PromoWindow->activeSelf());
    return up;
  }

  // Plain pointers that do not notice destruction; tests that outlive a slot hold Ref<GameObject>
  // instead.
  std::vector<CrossPromoController*> slots;
};

// Uses two registries in one world to separate what a registry lists, which is its own slots, from
// which registry the static calls reach, which is the first.
TEST_F(RegistryTest, ListsTheSetSlotsInFieldOrderAndTheFirstRegistryIsTheOneUsed) {
  CrossPromoController* native = Slot("Native");
  CrossPromoController* icon = Slot("Icon");
  CrossPromoController* big = Slot("Big");
  // Builds a registry as SixSlots() does, with `set` filling the fields while the object is
  // inactive, but leaves unset fields null.
  const auto make = [&](auto set) {
    GameObject* go = world.Create("Registry");
    go->SetActive(false);
    auto* r = go->AddComponent<IH_AdsManager>();
    set(*r);
    go->SetActive(true);
    world.Step();
    return r;
  };
  // Icon is set before Native, yet the list follows the fields.
  IH_AdsManager* first = make([&](IH_AdsManager& r) {
    r.Icon = icon;
    r.Native = native;
  });
  // Two entries, not six: fields left null take no place in the list.
  ASSERT_EQ(first->promoControllers.size(), 2u);
  EXPECT_EQ(first->promoControllers[0].Get(), native);
  EXPECT_EQ(first->promoControllers[1].Get(), icon);
  EXPECT_EQ(IH_AdsManager::Instance(), first);
  EXPECT_EQ(InHouseAds::Get(), first);

  // A second registry lists its own slots (one referenced twice, twice) but is never used.
  IH_AdsManager* second = make([&](IH_AdsManager& r) {
    r.Big = big;
    r.InHouseAd = big;
  });
  EXPECT_EQ(second->promoControllers.size(), 2u);
  EXPECT_EQ(IH_AdsManager::Instance(), first);
  EXPECT_EQ(InHouseAds::Get(), first);
  // The call reaches the first registry, whose Big field is null, so the slot known only to the
  // second one must stay hidden.
  InHouseAds::Show(InHouseSlot::Big);
  world.RunFor(0.2);
  EXPECT_FALSE(big->IsShowing);

  // Once the first is gone, nothing is registered: the second was never the live one.
  DestroyImmediate(first->gameObject());
  EXPECT_EQ(InHouseAds::Get(), nullptr);
}

// Each named slot answers the orchestrator's own calls, and no other slot does.
TEST_F(RegistryTest, TheOrchestratorShowsAndHidesEachNamedSlot) {
  SixSlots();
  const auto F = false;
  const auto T = true;
  // A row is one call and the state expected after it. Rows run in sequence on the same world, so
  // each starts from what the previous one left.
  struct Step {
    const char* name;
    std::function<void(AddsCalling&)> call;
    std::vector<bool> showing;  // Big, Native, TopBanner, SmartBanner, InHouseAd, Icon
  };
  // Order matters here. RestrictAppOpen first runs while InHouseAd is up and must leave it alone,
  // since it concerns Big; when it runs again Big is up and has to go.
  const Step steps[] = {
      {"in-house interstitial fallback",
       [](AddsCalling& c) { c.InHouseAds(); },
       {F, F, F, F, T, F}},
      {"app-open restricted", [](AddsCalling& c) { c.RestrictAppOpen(); }, {F, F, F, F, T, F}},
      {"hide all", [](AddsCalling& c) { c.HideAllAds(); }, {F, F, F, F, F, F}},
      {"app-open with no network ad, its gate open again",
       [](AddsCalling& c) {
         // The earlier RestrictAppOpen row left app-open ads barred, so the flag is raised again
         // or Big would not come up.
         c.CanShowAppOpen = true;
         c.ShowAppOpenAd();
       },
       {T, F, F, F, F, F}},
      {"app-open restricted again",
       [](AddsCalling& c) { c.RestrictAppOpen(); },
       {F, F, F, F, F, F}},
      {"in-house top banner",
       [this](AddsCalling& c) {
         adds->Banner = Adds::BannerType::TopBanner;
         c.ShowInHouseBanner();
       },
       {F, F, T, F, F, F}},
      {"in-house smart banner replaces it",
       [this](AddsCalling& c) {
         // No hide call comes between the two banner rows: changing the type and showing again
         // must itself take TopBanner down.
         adds->Banner = Adds::BannerType::SmartBanner;
         c.ShowInHouseBanner();
       },
       {F, F, F, T, F, F}},
      {"banner hidden", [](AddsCalling& c) { c.HideBanner(); }, {F, F, F, F, F, F}},
      {"in-house native", [](AddsCalling& c) { c.ShowNativeInhouseAd(); }, {F, T, F, F, F, F}},
      {"native hidden", [](AddsCalling& c) { c.HideNativeBanner(); }, {F, F, F, F, F, F}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.call(*calling);
    world.RunFor(1.0);
    EXPECT_EQ(Showing(), s.showing);
    // Compared with the same row as the flags, because a slot counts as showing only if its window
    // is really active.
    EXPECT_EQ(Panels(), s.showing);
  }
}

// Makes the same call twice with just the network banner's flag changed between, so the first
// refusal can be put down to that flag and not to a slot unable to show.
TEST_F(RegistryTest, ANetworkNativeBannerOnScreenKeepsTheInHouseNativeBack) {
  SixSlots();
  slots[1]->inHouse = InHouse::Native;
  // The picture's path depends on the kind, so after the change to Native the slot needs its own
  // copy to be able to show.
  fs::copy_file(Utils::GetImagePath(InHouse::Big, kApp),
                Utils::GetImagePath(InHouse::Native, kApp));
  auto* max = world.Add<AppLovinAdsManager>("AppLovinAdsManager");
  // Set by hand in place of a real network banner; the in-house native is expected to consult it.
  max->IsNativeBannerShowing = true;
  calling->ShowNativeInhouseAd();
  world.RunFor(1.0);
  EXPECT_FALSE(slots[1]->IsShowing);
  max->IsNativeBannerShowing = false;
  calling->ShowNativeInhouseAd();
  world.RunFor(1.0);
  EXPECT_TRUE(slots[1]->IsShowing);
}

TEST_F(RegistryTest, EmptyAndDestroyedSlotsAreToleratedAndDestroyingEmptiesTheList) {
  IH_AdsManager* registry = SixSlots();
  registry->Native = nullptr;                // left empty after the list was filled
  DestroyImmediate(slots[2]->gameObject());  // TopBanner gone
  // Removes the dangling pointer before anything walks `slots`. Later entries move down by one, so
  // index 2 is now SmartBanner.
  slots.erase(slots.begin() + 2);
  // One slot has a null field and the other a destroyed target; both must read as no slot at all,
  // through the static calls and through Slot().
  for (InHouseSlot s : {InHouseSlot::Native, InHouseSlot::TopBanner}) {
    InHouseAds::Show(s);
    InHouseAds::Hide(s);
    EXPECT_FALSE(InHouseAds::IsShowing(s));
    EXPECT_EQ(registry->Slot(s), nullptr);
  }
  EXPECT_EQ(registry->promoControllers.size(), 6u);  // never refilled

  // Refs are taken while the objects still exist, because they turn false on destruction, whereas
  // the raw slot pointers could not be tested afterwards.
  std::vector<Ref<GameObject>> objects;
  for (CrossPromoController* s : slots) objects.emplace_back(s->gameObject());
  registry->DestroyCrossPromo();
  EXPECT_TRUE(registry->promoControllers.empty());
  for (const Ref<GameObject>& o : objects) EXPECT_FALSE(o);  // at once, not at the frame's end
  InHouseAds::Show(InHouseSlot::Big);
  world.RunFor(0.5);
  EXPECT_FALSE(InHouseAds::IsShowing(InHouseSlot::Big));
}

// The launch's one decision, against a real server holding a slot catalogue and the video list.
class StartUpDecisionTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // The provider's state is static and outlives a test's world, so it is reset both before and
    // after each test.
    AdsProvider::ResetStatics();
    engine::HttpClient::Get().SetPollWait(20);
    const fs::path videos = Application::DefaultContentDir() / "dev-server" / "videos";
    fs::copy_file(videos / "promo_orchard.mp4", served.path() / "orchard.mp4");
    // An empty app list: the slots' requests for it are only counted, and no picture download
    // follows.
    std::ofstream(served.path() / "catalogue.json") << R"({"AppsList-Android": []})";
    // A single entry whose address points back to this server, so a successful fetch stores
    // exactly one video, at index 0.
    std::ofstream(served.path() / "videos.json")
        << R"({"AppsList-Android": [{"AppTitle": "Orchard Rush", "Id": "com.tinyheron.orchardrush",
             "IconUrl": ")" +
               server.Url("/orchard.mp4") + R"("}]})";
  }
  void TearDown() override {
    AdsProvider::ResetStatics();
    RegistryTest::TearDown();
  }

  /// The six registered slots and the video list, as the first scene brings them up.
  IH_VideoAdsManager* Launch() {
    SixSlots();
    // Setting the addresses after the registry's first frame is early enough, since slots request
    // nothing until the launch decision is made.
    for (CrossPromoController* s : slots) s->DescriptorUrl = server.Url("/catalogue.json");
    GameObject* go = world.Create("VideoAds");
    // Inactive until its address is set, for the same reason as the registry.
    go->SetActive(false);
    auto* videos = go->AddComponent<IH_VideoAdsManager>();
    videos->DescriptorUrl = server.Url("/videos.json");
    go->SetActive(true);
    world.Step();
    return videos;
  }
  // Counts the kept Refs that still point to an object; it gives 0 as well if KeepSlotObjects()
  // was not called.
  int SlotsAlive() const {
    int n = 0;
    for (const Ref<GameObject>& o : slotObjects) n += o ? 1 : 0;
    return n;
  }
  // Call it after Launch() has filled `slots` and before the decision, which may destroy them.
  void KeepSlotObjects() {
    for (CrossPromoController* s : slots) slotObjects.emplace_back(s->gameObject());
  }

  engine::testing::TempDir served;
  // Declared after `served` because it is built from that path; members are destroyed in reverse,
  // so the server goes before its folder.
  engine::testing::HttpServer server{served.path()};
  std::vector<Ref<GameObject>> slotObjects;
};

TEST_F(StartUpDecisionTest, WithInHouseOnEverySlotFetchesAndTheVideosAreStored) {
  // A non-empty link makes the decision wait for the configuration instead of the 3 s timer, which
  // is why 5 s can pass below with nothing decided.
  AddIds::JsonLink = "/ads/config.json";
  adds->DisableInhouse = Adds::Status::No;
  IH_VideoAdsManager* videos = Launch();
  KeepSlotObjects();
  world.RunFor(5.0);  // the configuration is still loading: nothing is decided
  EXPECT_FALSE(videos->decided());
  EXPECT_EQ(server.RequestCount("/catalogue.json"), 0);

  // Stands in for the configuration's arrival and releases the decision.
  AdsProvider::Is_JsonLoaded = true;
  ASSERT_TRUE(world.RunUntil(
      [&] {
        // Six requests means one for each registered slot; the video is awaited too because its
        // download ends at its own time.
        return server.RequestCount("/catalogue.json") == 6 && !videos->downloadedFiles.empty();
      },
      30));
  EXPECT_TRUE(videos->decided());
  EXPECT_EQ(SlotsAlive(), 6);
  EXPECT_TRUE(fs::exists(world.dataDir() / "tempVideo0.mp4"));
  // The slots read the list through their own seam.
  EXPECT_EQ(InHouseVideos::Get(), videos);
  EXPECT_EQ(InHouseVideos::FileCount(), 1u);
}

// With no configuration link the decision comes 3 s of real time after start, on the switch as
// it is then; switched off, every registered slot is gone and the registry shows nothing more.
TEST_F(StartUpDecisionTest, WithInHouseOffEverySlotIsDestroyed) {
  AddIds::JsonLink.clear();
  adds->DisableInhouse = Adds::Status::No;
  IH_VideoAdsManager* videos = Launch();
  KeepSlotObjects();
  // The switch flips at 2.0 s, the check at 2.9 s finds nothing decided, and the one at 3.1 s
  // finds the slots gone. A decision that read the switch at start would have kept them.
  world.RunFor(2.0);
  adds->DisableInhouse = Adds::Status::Yes;
  world.RunFor(0.9);
  EXPECT_FALSE(videos->decided());
  EXPECT_EQ(SlotsAlive(), 6);
  world.RunFor(0.2);
  EXPECT_TRUE(videos->decided());
  EXPECT_EQ(SlotsAlive(), 0);
  // The registry itself survives and stays registered; only its list is emptied, so the calls
  // below still have somewhere to go.
  EXPECT_TRUE(IH_AdsManager::Instance()->promoControllers.empty());
  calling->ShowAppOpenAd();
  calling->InHouseAds();
  world.RunFor(1.0);
  for (InHouseSlot s : {InHouseSlot::Big, InHouseSlot::InHouseAd}) {
    EXPECT_FALSE(InHouseAds::IsShowing(s));
  }
  // Neither list may be requested when in-house ads are off, not even before the slots are
  // destroyed.
  EXPECT_EQ(server.RequestCount("/catalogue.json"), 0);
  EXPECT_EQ(server.RequestCount("/videos.json"), 0);
}

}  // namespace

namespace {

// The main menu's registry holds the menu's icon slot, so the orchestrator's calls reach it.
// Both scenes hold their registry over the in-house prefab's panels (the menu adding its icon):
// each slot has the kind and catalogue of its place, is the scene's own copy, starts hidden, and
// a full-screen one keeps taps from the scene beneath it.
TEST(ShippedRegistry, TheMenuAndTheClinicRegisterTheirSlots) {
  // What one slot of a shipped scene must look like; `fullScreen` decides whether its window has
  // to catch taps.
  struct Expected {
    InHouseSlot slot;
    InHouse kind;
    const char* catalogue;
    bool fullScreen;
  };
  const std::vector<Expected> clinic = {
      {InHouseSlot::Big, InHouse::AppOpen, "/inhouse/apps_main.json", true},
      {InHouseSlot::Native, InHouse::Native, "/inhouse/apps_main.json", false},
      {InHouseSlot::TopBanner, InHouse::TopBanner, "/inhouse/apps_banners.json", false},
      {InHouseSlot::SmartBanner, InHouse::SmartBanner, "/inhouse/apps_banners.json", false},
      {InHouseSlot::InHouseAd, InHouse::InhouseAd, "/inhouse/apps_main.json", true}};
  std::vector<Expected> menu = clinic;
  menu.push_back({InHouseSlot::Icon, InHouse::Icon, "/inhouse/apps_main.json", false});

  // Each scene gets a fresh world, so the registry found as the instance belongs to the scene just
  // loaded.
  for (const auto& [scene, slots] : {std::pair{"MainMenu", menu}, std::pair{"GamePlay", clinic}}) {
    SCOPED_TRACE(scene);
    engine::testing::World world;
    ASSERT_TRUE(world.LoadScene(scene));
    world.Step();
    IH_AdsManager* registry = IH_AdsManager::Instance();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(InHouseAds::Get(), registry);
    EXPECT_EQ(registry->promoControllers.size(), slots.size());
    // Only the clinic's list has the base five entries; the menu's has six, with Icon checked in
    // the loop below.
    if (slots.size() == clinic.size()) {
      EXPECT_EQ(registry->Slot(InHouseSlot::Icon), nullptr);
    }
    for (const Expected& e : slots) {
      SCOPED_TRACE(static_cast<int>(e.slot));
      const CrossPromoController* c = registry->Slot(e.slot);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->inHouse, e.kind);
      EXPECT_EQ(c->DescriptorUrl, e.catalogue);
      EXPECT_EQ(c->gameObject()->scene(), registry->gameObject()->scene());
      ASSERT_TRUE(c->PromoWindow);
      EXPECT_TRUE(c->PromoWindow->transform()->IsChildOf(*c->transform()));
      EXPECT_FALSE(c->PromoWindow->activeSelf());
      ASSERT_TRUE(c->PromoImage);
      EXPECT_TRUE(c->PlayBtn);
      const auto* back = c->PromoWindow->GetComponent<ui::Image>();
      // A full-screen window needs an Image that takes raycasts. For the others, having no Image
      // and having one that ignores raycasts are both accepted.
      EXPECT_EQ(back != nullptr && back->raycastTarget, e.fullScreen);
    }
    for (const auto& [slot, tween] : {std::pair{InHouseSlot::Big, "AppOpen_Icon"},
                                      std::pair{InHouseSlot::InHouseAd, "Inhouse_Icon"}}) {
      const CrossPromoController* c = registry->Slot(slot);
      ASSERT_TRUE(c->AppOpenAppIcon && c->AppOpenAppName);
      bool found = false;
      // An icon may carry several animations, so one with the expected id is enough, wherever it
      // stands among them.
      for (auto* anim : c->AppOpenAppIcon->gameObject()->GetComponents<TweenAnimation>())
        found = found || anim->id == tween;
      EXPECT_TRUE(found) << tween;
    }
    const CrossPromoController* inter = registry->Slot(InHouseSlot::InHouseAd);
    ASSERT_TRUE(inter->OkBtn);
    // The checks below fetch children by position, 0 for the filled ring and 2 for the text, so
    // the count is asserted first.
    ASSERT_EQ(inter->OkBtn->transform()->childCount(), 3);
    const auto* ring =
        inter->OkBtn->transform()->GetChild(0)->gameObject()->GetComponent<ui::Image>();
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->type, ui::ImageType::Filled);
    EXPECT_NE(inter->OkBtn->transform()->GetChild(2)->gameObject()->GetComponent<ui::Text>(),
              nullptr);
    const CrossPromoController* big = registry->Slot(InHouseSlot::Big);
    EXPECT_TRUE(big->AppName && big->AppIcon);
  }
}

}  // namespace
