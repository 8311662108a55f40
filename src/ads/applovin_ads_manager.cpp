/*
 * Drives the MAX SDK from a delayed start through to the handling of its ad events. Awake claims
 * the instance and starts StartUp; the SDK's initialized event leads to OnSdkInitialized, which
 * connects the handlers and requests the first ads. When a full-screen ad closes or fails to
 * display, LoadAds starts Reload, which refills what is missing. ShowBanner clears the old banners
 * before it creates new ones, and their load results come back through OnBannerLoaded and
 * OnBannerLoadFailed. FirstBanner and SecondBanner carry state between those calls: they decide
 * when a dual pair is given up.
 */
#include "ads/applovin_ads_manager.h"

#include <string>

#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/ads_manager.h"
#include "ads/appstore_handler.h"
#include "ads/hide_banner_handler.h"
#include "ads/in_house_ads.h"
#include "ads/inhouse/device_type_checker.h"
#include "ads/sdk_key_manager.h"
#include "ads/vireo_analytics.h"
#include "ads/vireo_timer.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/sdk/max_sdk.h"
#include "shell/settings_keys.h"

using namespace engine;
using engine::sdk::MaxSdk;
using engine::sdk::MaxSdkBase;
using engine::sdk::MaxSdkCallbacks;
using engine::sdk::MaxSdkUtils;

// Sections: instance and start-up; full-screen ads and the reload; banners; SDK events;
// reflection.

namespace {

using Info = const MaxSdkBase::AdInfo&;
using ErrorInfo = const MaxSdkBase::ErrorInfo&;

// Looked up at every use and possibly null, so each caller tests the result.
AddsCalling* Calling() { return AddsCalling::Instance(); }

// The unit is created first because the width and show calls address it by id. MAX keeps a created
// banner hidden until it is shown.
void CreateUnit(const std::string& unit, MaxSdkBase::BannerPosition position) {
  MaxSdk::CreateBanner(unit, position);
  MaxSdk::SetBannerWidth(unit, AppLovinAdsManager::BannerWidth());
  MaxSdk::ShowBanner(unit);
}

/// The hide buttons' handler while the banner-hide feature is active ("BannerTutorial" set).
HideBannerHandler* HideButtons() {
  // Any non-zero value counts here, and the handler itself may still be null.
  return SettingsKeys::kBannerTutorial.Get() != 0 ? HideBannerHandler::Instance() : nullptr;
}

// Does nothing when no LevelPlay adapter is registered.
void ShowLevelPlayBanner() {
  if (IAdsAdapter* levelPlay = AdsAdapters::Get(AdsNetwork::LevelPlay)) levelPlay->ShowBanner();
}

}  // namespace

// ---- Instance and start-up ----

AppLovinAdsManager* AppLovinAdsManager::Instance() { return instance_.Get(); }

void AppLovinAdsManager::Awake() {
  // A second copy (another scene's) stays inert: one SDK, one set of handlers.
  if (instance_) return;
  instance_ = this;
  AdSettings::EnsureLoaded();
  // Registered before start-up has run, so the framework can already call this adapter while the
  // SDK is not initialized; the show methods then test readiness first.
  AdsAdapters::Register(AdsNetwork::AppLovin, this);
  // Only a root object can be kept across scene loads; a child shares its parent's lifetime.
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
  // The handle is kept because StartUpPending, and through it Reload, asks whether this routine is
  // still running.
  startUp_ = StartRoutine(StartUp());
}

void AppLovinAdsManager::OnDestroy() {
  // An inert copy leaves here, so its destruction does not unregister the live adapter.
  if (instance_.Get() != this) return;
  AdsAdapters::Unregister(this);
  // The handlers capture this object, so none may stay connected after it is gone.
  listening_.DisconnectAll();
}

Routine AppLovinAdsManager::StartUp() {
  co_await WaitRealtime(kStartUpDelay);
  // Subscribing comes before InitializeSdk so that the initialized event cannot be missed.
  ListenForInitialized();
  auto asset = SdkKeyManager::GetSdkObject();
  if (asset.ok()) {
    MaxSdk::SetSdkKey(asset.value()->ApplovinSdkKey);
  } else {
    // The SDK then refuses to start and says so; the reason is ours to tell.
    Log::Error("AppLovin MAX: no SDK key: {}", asset.error().message);
  }
  MaxSdk::InitializeSdk();
  Logger(kInitializingLog);
}

void AppLovinAdsManager::ListenForInitialized() {
  // A restarted start-up must not subscribe again: every handler would then run twice, paying
  // each reward and counting each impression twice.
  if (initListened_) return;
  initListened_ = true;
  // Subscribing first and testing IsInitialized afterwards leaves no gap between the two. Should
  // both paths fire, handlersRegistered_ turns the second call into a no-op.
  listening_.Connect(MaxSdkCallbacks::OnSdkInitializedEvent(),
                     [this](const MaxSdkBase::SdkConfiguration&) { OnSdkInitialized(); });
  // An SDK someone else started has announced itself already.
  if (MaxSdk::IsInitialized()) OnSdkInitialized();
}

void AppLovinAdsManager::OnSdkInitialized() {
  if (handlersRegistered_) return;
  handlersRegistered_ = true;
  // For each ad kind the handlers are connected before its first load, so the result of that load
  // is already heard.
  RegisterInterstitialHandlers();
  LoadInterstitial();
  RegisterRewardedHandlers();
  LoadRewardedAd();
  RegisterBannerHandlers();
}

// ---- Full-screen ads and the reload ----

bool AppLovinAdsManager::IsInterstitialLoaded() {
  return MaxSdk::IsInterstitialReady(AddIds::AppLovinInterstitialId);
}

void AppLovinAdsManager::ShowInterstitial() {
  // An ad that is not ready makes this a silent no-op; no load is requested from here.
  if (IsInterstitialLoaded()) MaxSdk::ShowInterstitial(AddIds::AppLovinInterstitialId);
}

bool AppLovinAdsManager::IsRewardedLoaded() {
  return MaxSdk::IsRewardedAdReady(AddIds::AppLovinRVId);
}

void AppLovinAdsManager::ShowRewarded() {
  if (IsRewardedLoaded()) MaxSdk::ShowRewardedAd(AddIds::AppLovinRVId);
}

void AppLovinAdsManager::LoadInterstitial() {
  // An ad that is already loaded is kept, so repeated calls cost nothing.
  if (!IsInterstitialLoaded()) MaxSdk::LoadInterstitial(AddIds::AppLovinInterstitialId);
}

void AppLovinAdsManager::LoadRewardedAd() {
  if (!IsRewardedLoaded()) MaxSdk::LoadRewardedAd(AddIds::AppLovinRVId);
}

void AppLovinAdsManager::LoadAds() {
  // A copy that is not the instance owns no SDK state.
  if (instance_.Get() != this) return;
  // Stopping the pending reload means calls in quick succession end in one reload, timed from the
  // last of them.
  StopRoutine(reload_);
  reload_ = StartRoutine(Reload());
}

// After a close at 0 s with the SDK running, the check comes at 0.2 s and the loads at 1.2 s.
// While start-up is pending the check is skipped, so the loads come at 1 s.
Routine AppLovinAdsManager::Reload() {
  ClearMemory();
  // During start-up the SDK is naturally not initialized yet; testing it then would launch a
  // second start-up beside the first.
  if (!StartUpPending()) {
    co_await Wait(kInitCheckDelay);
    if (!MaxSdk::IsInitialized()) {
      // Running StartUp again is harmless to the subscriptions, because initListened_ lets them be
      // made once only. The loads are left to OnSdkInitialized.
      StartRoutine(StartUp());
      Logger(kNotInitializedLog);
      co_return;
    }
  }
  if (VireoAds::VireoTimer* timer = VireoAds::VireoTimer::Instance()) timer->IsAdPlaying = false;
  co_await Wait(kReloadDelay);
  LoadInterstitial();
  LoadRewardedAd();
  // App-open ads are allowed again only at the end, a second after the timer's ad-playing flag was
  // cleared.
  if (AddsCalling* calling = Calling()) calling->CanShowAppOpen = true;
}

void AppLovinAdsManager::ClearMemory() { AdsManager::Unload_Resources(); }

void AppLovinAdsManager::OpenDebugger() { MaxSdk::ShowMediationDebugger(); }

void AppLovinAdsManager::Logger(const std::string& str) {
  if (ShowDebug) Log::Info(str);
}

// ---- Banners ----

float AppLovinAdsManager::BannerWidth() {
  return DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Tablet ? kTabletBannerWidth
                                                                        : kPhoneBannerWidth;
}

// Hybrid does not count as dual until ShowBanner has replaced it with a definite type. Without
// Adds the answer is false.
bool AppLovinAdsManager::DualLayout() {
  const Adds* adds = Adds::Instance();
  return adds && adds->Banner != Adds::BannerType::TopBanner &&
         adds->smartType == Adds::SmartType::Dual;
}

void AppLovinAdsManager::ShowBanner() {
  // AddsCalling takes over the clearing when it exists; the fallback removes only this adapter's
  // own two units.
  if (AddsCalling* calling = Calling()) {
    calling->HideBanner();
  } else {
    HideBanner();
  }
  Adds* adds = Adds::Instance();
  if (adds == nullptr) return;
  // A top banner is a single one whatever smartType says.
  if (adds->Banner == Adds::BannerType::TopBanner) {
    CreateSmartSingleBanner();
    return;
  }
  // Other banner settings end here, with the old banners already removed.
  if (adds->Banner != Adds::BannerType::SmartBanner) return;
  switch (adds->smartType) {
    case Adds::SmartType::Single:
      CreateSmartSingleBanner();
      break;
    case Adds::SmartType::Dual:
      CreateDualBanner();
      break;
    case Adds::SmartType::Hybrid: {
      // Decided once: the choice replaces Hybrid for the rest of the run.
      hybridValue = Random::Range(0, 2);
      // A value of 0 gives Single and the event "BannerType 1"; a value of 1 gives Dual and
      // "BannerType 2". The type must be replaced before AddsCalling is asked to show, or a call
      // coming back to ShowBanner would meet Hybrid and draw again.
      adds->smartType = hybridValue == 0 ? Adds::SmartType::Single : Adds::SmartType::Dual;
      if (AddsCalling* calling = Calling()) calling->ShowBanner();
      if (VireoAnalytics* analytics = VireoAnalytics::Instance())
        analytics->LogScreen(kBannerTypeEvent + std::to_string(hybridValue + 1));
      break;
    }
  }
}

// Each creation starts the unit's "not failed" mark afresh: a failure of an earlier layout
// must not count towards tearing down the new pair.
void AppLovinAdsManager::CreateSmartSingleBanner() {
  FirstBanner = true;
  CreateUnit(AddIds::AppLovinBannerId, MaxSdkBase::BannerPosition::TopCenter);
}

// The two sides are separate ad units, so each loads, fails and is removed on its own.
void AppLovinAdsManager::CreateDualBanner() {
  CreateLeftBanner();
  CreateRightBanner();
}

void AppLovinAdsManager::CreateLeftBanner() {
  FirstBanner = true;
  CreateUnit(AddIds::AppLovinBannerId, MaxSdkBase::BannerPosition::TopLeft);
}

void AppLovinAdsManager::CreateRightBanner() {
  SecondBanner = true;
  CreateUnit(AddIds::AppLovinBanner2Id, MaxSdkBase::BannerPosition::TopRight);
}

// Both units are destroyed whatever the layout, since the settings may have changed since they
// were created.
void AppLovinAdsManager::HideBanner() {
  MaxSdk::DestroyBanner(AddIds::AppLovinBannerId);
  MaxSdk::DestroyBanner(AddIds::AppLovinBanner2Id);
  if (HideBannerHandler* buttons = HideButtons()) {
    // Passing false only frees the button's slot; true would send another removal through
    // AddsCalling for a unit destroyed just above.
    buttons->HideWithFailed(AddIds::AppLovinBannerId, false);
    buttons->HideWithFailed(AddIds::AppLovinBanner2Id, false);
  }
}

void AppLovinAdsManager::HideBanner(const std::string& Id) { MaxSdk::DestroyBanner(Id); }

void AppLovinAdsManager::HideNativeBanner() { IsNativeBannerShowing = false; }

// A single banner that fails hands over at once. In a dual pair, a left failure clears FirstBanner
// and nothing more happens while SecondBanner is true; when the right one fails too, both units
// are destroyed and LevelPlay takes over. A load in between sets its mark again and so prevents
// the handover.
void AppLovinAdsManager::BannerFailOver(const std::string& unit) {
  const Adds* adds = Adds::Instance();
  const bool smart = adds && adds->Banner == Adds::BannerType::SmartBanner;
  if (!smart || adds->smartType == Adds::SmartType::Single) {
    ShowLevelPlayBanner();
  } else if (adds->smartType == Adds::SmartType::Dual) {
    if (unit == AddIds::AppLovinBannerId) FirstBanner = false;
    if (unit == AddIds::AppLovinBanner2Id) SecondBanner = false;
    if (!FirstBanner && !SecondBanner) {
      MaxSdk::DestroyBanner(AddIds::AppLovinBannerId);
      MaxSdk::DestroyBanner(AddIds::AppLovinBanner2Id);
      ShowLevelPlayBanner();
    }
  }
  // With true, a slot holding this unit is freed and the unit's removal is requested through
  // AddsCalling. The slot of a working partner stays as it is.
  if (HideBannerHandler* buttons = HideButtons()) buttons->HideWithFailed(unit, true);
}

// ---- SDK events ----

void AppLovinAdsManager::RegisterFullscreenHandlers(MaxSdkCallbacks::FullscreenEvents& events,
                                                    const char* loadedLog) {
  listening_.Connect(events.OnAdLoadedEvent,
                     [this, loadedLog](const std::string&, Info) { Logger(loadedLog); });
  listening_.Connect(events.OnAdLoadFailedEvent,
                     [this](const std::string&, ErrorInfo error) { Logger(error.ToString()); });
  listening_.Connect(events.OnAdDisplayedEvent,
                     [this](const std::string&, Info) { TouchAppstoreHandler(); });
  listening_.Connect(events.OnAdHiddenEvent, [this](const std::string&, Info) { LoadAds(); });
  // An ad that never appeared is not reported as hidden, so this path needs its own reload.
  listening_.Connect(events.OnAdDisplayFailedEvent,
                     [this](const std::string&, ErrorInfo, Info) { LoadAds(); });
  // Connected for full-screen ads only; the banner handlers leave revenue out, so OnRevenuePaid
  // counts interstitials and rewarded ads.
  listening_.Connect(events.OnAdRevenuePaidEvent,
                     [this](const std::string&, Info info) { OnRevenuePaid(info.Revenue); });
}

void AppLovinAdsManager::RegisterInterstitialHandlers() {
  RegisterFullscreenHandlers(MaxSdkCallbacks::Interstitial(), "Loaded Inter");
}

void AppLovinAdsManager::RegisterRewardedHandlers() {
  auto& events = MaxSdkCallbacks::Rewarded();
  RegisterFullscreenHandlers(events, "Loaded Rewarded");
  // The only way a reward is paid: a close, watched to the end or not, pays nothing.
  listening_.Connect(events.OnAdReceivedRewardEvent,
                     [](const std::string&, const MaxSdkBase::Reward&, Info) {
                       if (AddsCalling* calling = Calling()) calling->ClaimReward();
                     });
}

void AppLovinAdsManager::RegisterBannerHandlers() {
  auto& events = MaxSdkCallbacks::Banner();
  listening_.Connect(events.OnAdLoadedEvent,
                     [this](const std::string& unit, Info) { OnBannerLoaded(unit); });
  listening_.Connect(events.OnAdLoadFailedEvent, [this](const std::string& unit, ErrorInfo error) {
    Logger(error.ToString());
    OnBannerLoadFailed(unit);
  });
  listening_.Connect(events.OnAdClickedEvent, [this](const std::string&, Info) { OnAdClicked(); });
}

void AppLovinAdsManager::OnBannerLoaded(const std::string& unit) {
  Logger("Loaded Banner");
  // The in-house banners make way as soon as a network banner has loaded.
  InHouseAds::Hide(InHouseSlot::TopBanner);
  InHouseAds::Hide(InHouseSlot::SmartBanner);
  if (HideBannerHandler* buttons = HideButtons()) {
    // The button is sized from the loaded unit's layout width and the adaptive height; for layouts
    // other than the top banner the handler replaces that width with a fixed one.
    buttons->ShowBannerHideBtn(MaxSdkUtils::GetScreenDensity(), MaxSdk::GetBannerLayout(unit).width,
                               MaxSdkUtils::GetAdaptiveBannerHeight(BannerWidth()), false, unit,
                               DualLayout());
  }
  // A successful load cancels an earlier failure of the same unit, so a pair is given up only when
  // both units are marked failed at the same time.
  if (unit == AddIds::AppLovinBannerId) FirstBanner = true;
  if (unit == AddIds::AppLovinBanner2Id) SecondBanner = true;
}

void AppLovinAdsManager::OnBannerLoadFailed(const std::string& unit) {
  AddsCalling* calling = Calling();
  // Without AddsCalling, or with its switch off, a failed banner is logged and nothing replaces
  // it.
  if (calling && calling->ShowFailOverBanner) BannerFailOver(unit);
}

void AppLovinAdsManager::OnAdClicked() {
  if (AddsCalling* calling = Calling()) calling->RestrictAppOpenOnClickedEvents();
  TouchAppstoreHandler();
}

void AppLovinAdsManager::TouchAppstoreHandler() { (void)AppstoreHandler::Instance(); }

void AppLovinAdsManager::OnRevenuePaid(double revenue) {
  AddsCalling* calling = Calling();
  if (calling == nullptr) return;
  // One paid event counts as one impression, and its revenue is added to the running total.
  ++calling->IntCount;
  calling->country = MaxSdk::GetSdkConfiguration().CountryCode;
  calling->TotalRevenue += revenue;
}

// ---- Reflection ----

void AppLovinAdsManager::Reflect(Reflector<AppLovinAdsManager>& r) {
  // The names are plain strings apart from the C++ identifiers, so renaming a member does not
  // change the name it is registered under.
  r.Field("ShowDebug", &AppLovinAdsManager::ShowDebug);
  r.Method("ShowBanner", &AppLovinAdsManager::ShowBanner);
  r.Method("CreateSmartSingleBanner", &AppLovinAdsManager::CreateSmartSingleBanner);
  r.Method("CreateDualBanner", &AppLovinAdsManager::CreateDualBanner);
  r.Method("HideNativeBanner", &AppLovinAdsManager::HideNativeBanner);
  r.Method("LoadInterstitial", &AppLovinAdsManager::LoadInterstitial);
  r.Method("LoadRewardedAd", &AppLovinAdsManager::LoadRewardedAd);
  r.Method("ShowInterstitial", &AppLovinAdsManager::ShowInterstitial);
  r.Method("ShowRewarded", &AppLovinAdsManager::ShowRewarded);
  r.Method("OpenDebugger", &AppLovinAdsManager::OpenDebugger);
}

ORCHARD_REGISTER_TYPE(AppLovinAdsManager, "AppLovinAdsManager")
