/*
 * Shows native and smart banner ads while a placement is enabled, and clears away in-house ones
 * that appear after it has gone. NativeAdsController switches the ads on and off and sets the two
 * check flags; NativeAdsManager polls the slots each frame while a flag is set. Disabling a
 * placement calls Reset, which limits the polling to one watch period, and enabling one clears the
 * flags so the watcher leaves its ads alone.
 */
#include "ads/native_ads.h"

#include "ads/ad_preferences.h"
#include "ads/adds_calling.h"
#include "ads/i_ads_interface.h"
#include "ads/in_house_ads.h"
#include "ads/inhouse/cross_promo_controller.h"
#include "ads/inhouse/ih_ads_manager.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

using namespace engine;

namespace {

bool NoNetworkBanner() { return ad_preferences::BannerLayout() == ad_preferences::Layout::None; }

/// The registry's slot, when a registry is alive and the slot still exists.
CrossPromoController* LiveSlot(InHouseSlot slot) {
  IH_AdsManager* registry = IH_AdsManager::Instance();
  return registry ? registry->Slot(slot) : nullptr;
}

// A window whose parent is inactive does not count as up.
bool WindowUp(const CrossPromoController& slot) {
  const GameObject* window = slot.PromoWindow.Get();
  return window != nullptr && window->activeInHierarchy();
}

}  // namespace

// ---- The placement ----

void NativeAdsController::OnEnable() {
  if (ad_preferences::AdsDisabled()) return;
  if (AddsCalling* calling = AddsCalling::Instance()) calling->CanShowNativeAd = true;
  // Stops a watch left over from an earlier placement, which could otherwise hide the ads shown
  // just below.
  if (NativeAdsManager* manager = NativeAdsManager::Instance()) {
    manager->CheckBanner = false;
    manager->CheckNative = false;
  }
  if (IAdsAdapter* max = AdsAdapters::Get(AdsNetwork::AppLovin)) max->ShowNativeBanner();
  if (NoNetworkBanner()) InHouseAds::Show(InHouseSlot::SmartBanner);
}

void NativeAdsController::OnDisable() {
  if (ad_preferences::AdsDisabled()) return;
  NativeAdsManager* manager = NativeAdsManager::Instance();
  if (manager) {
    manager->CheckBanner = true;
    manager->CheckNative = true;
  }
  // Without AddsCalling, the in-house native slot is hidden directly.
  if (AddsCalling* calling = AddsCalling::Instance()) {
    calling->CanShowNativeAd = false;
    calling->HideNativeBanner();
  } else {
    InHouseAds::Hide(InHouseSlot::Native);
  }
  if (NoNetworkBanner()) InHouseAds::Hide(InHouseSlot::SmartBanner);
  // Starts the time limit for the flags raised above; without it they would stay up until an ad
  // was found.
  if (manager) manager->Reset();
}

void NativeAdsController::Reflect(Reflector<NativeAdsController>&) {}

// ---- The watcher ----

NativeAdsManager* NativeAdsManager::Instance() { return instance_.Get(); }

void NativeAdsManager::Awake() {
  if (instance_) return;
  instance_ = this;
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
}

void NativeAdsManager::Update() {
  if (instance_.Get() != this) return;
  if (CheckBanner && NoNetworkBanner()) {
    CrossPromoController* banner = LiveSlot(InHouseSlot::SmartBanner);
    if (banner && WindowUp(*banner)) {
      banner->HideInhouseAd();
      // The flag drops only after a window was really hidden, so a slot that opens later in the
      // period is still caught.
      CheckBanner = false;
    }
  }
  if (CheckNative) {
    CrossPromoController* native = LiveSlot(InHouseSlot::Native);
    // IsShowing also catches a slot that is marked as showing while its window is not up.
    if (native && (WindowUp(*native) || native->IsShowing)) {
      native->HideInhouseAd();
      CheckNative = false;
    }
  }
}

void NativeAdsManager::Reset() {
  // Stopping the old period first keeps it from clearing the flags partway through the new one.
  StopRoutine(reset_);
  reset_ = StartRoutine(WatchPeriod());
}

Routine NativeAdsManager::WatchPeriod() {
  // Real time, so the period also runs out while game time stands still.
  co_await WaitRealtime(kWatchSeconds);
  CheckBanner = false;
  CheckNative = false;
  reset_ = {};
}

void NativeAdsManager::Reflect(Reflector<NativeAdsManager>& r) {
  r.Field("CheckBanner", &NativeAdsManager::CheckBanner);
  r.Field("CheckNative", &NativeAdsManager::CheckNative);
  r.Method("Reset", &NativeAdsManager::Reset);
}

ORCHARD_REGISTER_TYPE(NativeAdsController, "NativeAdsController")
ORCHARD_REGISTER_TYPE(NativeAdsManager, "NativeAdsManager")
