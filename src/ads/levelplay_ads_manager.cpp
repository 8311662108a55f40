/*
 * Drives the ironSource SDK from its events. Start runs StartUp, which connects the handlers,
 * waits for the configuration and calls Init; the SDK's completion event then triggers the first
 * LoadAds. After that, closed, failed or unavailable full-screen ads lead back to LoadAds, while
 * banner events update the loaded flag, the in-house slots and the hide button. Handlers capture
 * this object, so their connections are held in listening_ and cut in OnDestroy. Only the object
 * held in instance_ starts the SDK or listens to it.
 */
#include "ads/levelplay_ads_manager.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "ads/ad_preferences.h"
#include "ads/add_ids.h"
#include "ads/adds_calling.h"
#include "ads/ads_manager.h"
#include "ads/ads_provider.h"
#include "ads/appstore_handler.h"
#include "ads/hide_banner_handler.h"
#include "ads/in_house_ads.h"
#include "ads/inhouse/device_type_checker.h"
#include "ads/vireo_timer.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/sdk/levelplay_sdk.h"
#include "shell/settings_keys.h"

using namespace engine;
using namespace engine::sdk;

// Sections: instance and lifecycle; start-up; reload; full-screen ads; banner; event handlers;
// revenue; reflection.

namespace {

IronSourceAgent& Agent() { return IronSource::Agent(); }

void Say(std::string_view text) { Log::Info("{}{}", LevelPlayAdsManager::kLogTag, text); }

void Say(std::string_view text, const IronSourceAdInfo& info) {
  Log::Info("{}{}{}", LevelPlayAdsManager::kLogTag, text, info.ToString());
}

// The hide buttons follow the banners only once the banner-hide tutorial is over.
bool TutorialDone() { return SettingsKeys::kBannerTutorial.Get() != 0; }

/// Clears the LevelPlay hide button (and with `destroyBanner` the banner under it).
void ClearHideButton(bool destroyBanner) {
  // Before the tutorial is over this does nothing at all, so destroyBanner has no effect then
  // either.
  if (!TutorialDone()) return;
  if (auto* handler = HideBannerHandler::Instance()) handler->HideWithFailed(destroyBanner);
}

// Tells whether an impression counts towards revenue. Case is ignored on the format's side only,
// so the names passed to the helper must be lower case: "Interstitial" matches, "banner" does not.
// Lengths must match too, so a longer name that merely starts the same way fails.
bool PaidFormat(std::string_view format) {
  const auto is = [format](std::string_view name) {
    return std::ranges::equal(format, name, [](char a, char b) {
      // The cast is needed because tolower is undefined for negative char values.
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  return is("interstitial") || is("rewarded_video");
}

}  // namespace

// ---- Instance and lifecycle ----

LevelPlayAdsManager* LevelPlayAdsManager::Instance() { return instance_.Get(); }

// A later copy returns before it registers, and the checks in Start and OnEnable then keep it
// idle. The instance has to be set here, before those two run, or the first object would be turned
// away as well.
void LevelPlayAdsManager::Awake() {
  if (instance_) return;
  instance_ = this;
  AdsAdapters::Register(AdsNetwork::LevelPlay, this);
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
}

void LevelPlayAdsManager::Start() {
  // A second copy of the first scene must not start the SDK twice.
  if (instance_.Get() != this) return;
  StartRoutine(StartUp());
}

void LevelPlayAdsManager::OnEnable() {
  // Only the adapter that drives the SDK tells it the pause state.
  if (subscribed_ || instance_.Get() != this) return;
  // Remembers that this object holds a connection, so repeated enabling cannot connect twice and
  // OnDisable can be called again without harm.
  subscribed_ = true;
  paused_ = AddsCalling::onGamePaused().Connect([this](bool p) { OnAplicationPaused(p); });
}

void LevelPlayAdsManager::OnDisable() {
  if (!subscribed_) return;
  subscribed_ = false;
  AddsCalling::onGamePaused().Disconnect(paused_);
}

// OnDisable is called directly to drop the pause connection in case it is still held; if it is
// already gone, the call does nothing. The SDK connections must go too, since their handlers would
// otherwise run on a destroyed object.
void LevelPlayAdsManager::OnDestroy() {
  OnDisable();
  listening_.DisconnectAll();
  AdsAdapters::Unregister(this);
}

// ---- Start-up ----

Routine LevelPlayAdsManager::StartUp() {
  // Connected before Init so that the completion event, which starts the first load, cannot be
  // missed.
  RegisterHandlers();
  Agent().SetPauseGame(true);
  // The remote configuration may replace the app key: start with the final one.
  if (AddIds::JsonLink.empty()) {
    // Real time, so a game time scale of zero does not hold up the start.
    co_await WaitRealtime(kNoConfigWaitSeconds);
  } else {
    // Init is not reached until this flag is true.
    co_await Until([] { return AdsProvider::Is_JsonLoaded; });
  }
  Say("IronSource.Agent.validateIntegration");
  Validate_IronSource();
  // Both values are handed over before Init, so the SDK has them when it starts.
  Agent().SetMetaData("Pangle_COPPA", "0");
  Agent().SetMetaData("InMobi_AgeRestricted", "false");
  Say(IronSource::pluginVersion());
  Say("IronSource.Agent.init");
  Agent().Init(AddIds::LevelPlayAppkey);
}

void LevelPlayAdsManager::Validate_IronSource() { Agent().ValidateIntegration(); }

void LevelPlayAdsManager::OnAplicationPaused(bool isPaused) {
  Say(std::string("OnApplicationPause = ") + (isPaused ? "True" : "False"));
  Agent().OnApplicationPause(isPaused);
}

// ---- Reload ----

void LevelPlayAdsManager::LoadAds() {
  // A new request replaces the one still waiting, so a burst of events ends in one reload. With
  // requests at 0 and 0.3 seconds, the first run is stopped during its first wait, the loads are
  // requested at 0.8 and app-open ads are allowed again at 1.3.
  StopRoutine(reload_);
  reload_ = StartRoutine(Reload());
}

// Frees resources and clears the playing flag at once, then spreads the rest over two waits in
// game time. A run that is stopped early skips whatever comes after its current wait.
Routine LevelPlayAdsManager::Reload() {
  ClearMemory();
  if (auto* timer = VireoAds::VireoTimer::Instance()) timer->IsAdPlaying = false;
  co_await Wait(kReloadStepSeconds);
  // Readiness is tested after the wait, so an ad that arrived in the meantime is not requested
  // again.
  if (!IsInterstitialLoaded()) Agent().LoadInterstitial();
  if (!IsRewardedLoaded()) Agent().LoadRewardedVideo();
  co_await Wait(kReloadStepSeconds);
  // The handle is emptied before the last step, so Reloading() is already false when app-open ads
  // are allowed again.
  reload_ = {};
  // Reached one game second after the request, and only by a run that was not replaced.
  if (auto* calling = AddsCalling::Instance()) calling->CanShowAppOpen = true;
}

void LevelPlayAdsManager::ClearMemory() { AdsManager::Unload_Resources(); }

// ---- Full-screen ads ----

bool LevelPlayAdsManager::IsInterstitialLoaded() { return Agent().IsInterstitialReady(); }

// A call without a ready ad does nothing: no load is requested and no show is kept for later.
void LevelPlayAdsManager::ShowInterstitial() {
  if (IsInterstitialLoaded()) Agent().ShowInterstitial();
}

bool LevelPlayAdsManager::IsRewardedLoaded() { return Agent().IsRewardedVideoAvailable(); }

void LevelPlayAdsManager::ShowRewarded() {
  if (IsRewardedLoaded()) Agent().ShowRewardedVideo();
}

// ---- Banner ----

void LevelPlayAdsManager::ShowBanner() {
  // AddsCalling does the hiding when it exists; otherwise this adapter removes its own banner. The
  // hide comes before the layout check, so it also happens when the layout allows no banner.
  if (auto* calling = AddsCalling::Instance()) {
    calling->HideBanner();
  } else {
    HideBanner();
  }
  if (ad_preferences::BannerLayout() == ad_preferences::Layout::None) return;
  Agent().LoadBanner(IronSourceBannerSize::SMART, IronSourceBannerPosition::TOP);
}

// The banner is already destroyed by the first call, so the button is cleared without asking for
// the banner's removal again.
void LevelPlayAdsManager::HideBanner() {
  Agent().DestroyBanner();
  ClearHideButton(false);
}

void LevelPlayAdsManager::InvokeBannerAgain() {
  // Nothing here schedules it with a delay, so there is no pending call of it to cancel.
  if (auto* calling = AddsCalling::Instance()) calling->ShowBanner();
}

// The ad info is unused; the parameter is there so the method fits the events it is connected to.
void LevelPlayAdsManager::RepairTheLevelPlayBanner(const IronSourceAdInfo&) {
  HideBanner();
  if (auto* store = AppstoreHandler::Instance()) store->ResetBannerAndOrientation();
}

// The in-house banners give way as soon as the network banner is there, whatever the tutorial's
// state. Only the hide button waits for the tutorial.
void LevelPlayAdsManager::OnBannerLoaded() {
  isLevelPlayBannerLoaded = true;
  InHouseAds::Hide(InHouseSlot::TopBanner);
  InHouseAds::Hide(InHouseSlot::SmartBanner);
  if (!TutorialDone()) return;
  auto* handler = HideBannerHandler::Instance();
  if (handler == nullptr) return;
  // The button area is 320 wide on both kinds of device, and 90 high on a tablet against 50 on
  // other devices.
  const bool tablet = DeviceTypeChecker::GetDeviceType() == ENUM_Device_Type::Tablet;
  handler->ShowBannerHideBtn(ScreenDensity(), kBannerWidth,
                             tablet ? kTabletBannerHeight : kPhoneBannerHeight, true, "", false);
}

void LevelPlayAdsManager::OnBannerLoadFailed() {
  // Cleared before the checks below, so the flag is right even when no other network may step in.
  isLevelPlayBannerLoaded = false;
  auto* calling = AddsCalling::Instance();
  if (calling == nullptr || !calling->ShowFailOverBanner) return;
  // The MAX adapter may not be registered; the hide button is cleared either way.
  if (IAdsAdapter* max = AdsAdapters::Get(AdsNetwork::AppLovin)) max->ShowBanner();
  ClearHideButton(true);
}

// ---- Event handlers ----

void LevelPlayAdsManager::RegisterHandlers() {
  // The first load of the run starts here, since ads are requested only after the SDK reports that
  // it is ready.
  listening_.Connect(IronSourceEvents::Get().onSdkInitializationCompletedEvent, [this] {
    Say("I got SdkInitializationCompletedEvent");
    LoadAds();
  });
  listening_.Connect(IronSourceEvents::Get().onImpressionDataReadyEvent,
                     [this](const IronSourceImpressionData& d) { OnImpressionDataReady(d); });
  RegisterRewardedHandlers();
  RegisterInterstitialHandlers();
  RegisterBannerHandlers();
  // Last, so each runs after the effect of its event's own handler.
  RegisterRepairHandlers();
}

void LevelPlayAdsManager::RegisterRewardedHandlers() {
  using Info = const IronSourceAdInfo&;
  using Error = const IronSourceError&;
  using Placement = const IronSourcePlacement&;
  auto& e = IronSourceRewardedVideoEvents::Get();
  listening_.Connect(e.onAdOpenedEvent, [](Info info) {
    Say("I got RewardedVideoOnAdOpenedEvent With AdInfo ", info);
  });
  // The ad has been used up, so closing it starts the search for the next one.
  listening_.Connect(e.onAdClosedEvent, [this](Info info) {
    Say("I got RewardedVideoOnAdClosedEvent With AdInfo ", info);
    LoadAds();
  });
  listening_.Connect(e.onAdAvailableEvent,
                     [](Info info) { Say("I got RewardedVideoOnAdAvailable With AdInfo ", info); });
  // Asks for a new ad when the SDK has none. The first wait in Reload puts half a game second
  // between this event and the request.
  listening_.Connect(e.onAdUnavailableEvent, [this] {
    Say("I got RewardedVideoOnAdUnavailable");
    LoadAds();
  });
  // No close event is relied on after a failed show, so the reload starts from here.
  listening_.Connect(e.onAdShowFailedEvent, [this](Error error, Info info) {
    Log::Info("{}I got RewardedVideoAdOpenedEvent With Error{}And AdInfo {}", kLogTag,
              error.ToString(), info.ToString());
    LoadAds();
  });
  // The reward is claimed on this event and not on close, so an ad closed without earning it
  // claims nothing.
  listening_.Connect(e.onAdRewardedEvent, [](Placement placement, Info info) {
    Log::Info("{}I got RewardedVideoOnAdRewardedEvent With Placement{}And AdInfo {}", kLogTag,
              placement.ToString(), info.ToString());
    if (auto* calling = AddsCalling::Instance()) calling->ClaimReward();
  });
  listening_.Connect(e.onAdClickedEvent, [](Placement placement, Info info) {
    Log::Info("{}I got RewardedVideoOnAdClickedEvent With Placement{}And AdInfo {}", kLogTag,
              placement.ToString(), info.ToString());
  });
}

void LevelPlayAdsManager::RegisterInterstitialHandlers() {
  using Info = const IronSourceAdInfo&;
  using Error = const IronSourceError&;
  auto& e = IronSourceInterstitialEvents::Get();
  listening_.Connect(e.onAdReadyEvent,
                     [](Info info) { Say("I got InterstitialOnAdReadyEvent With AdInfo ", info); });
  // A failed load is only logged. The next try comes with the next LoadAds, for example after a
  // rewarded ad closes.
  listening_.Connect(e.onAdLoadFailedEvent, [](Error error) {
    Log::Info("{}I got InterstitialOnAdLoadFailed With Error {}", kLogTag, error.ToString());
  });
  listening_.Connect(e.onAdOpenedEvent, [](Info info) {
    Say("I got InterstitialOnAdOpenedEvent With AdInfo ", info);
  });
  listening_.Connect(e.onAdClickedEvent, [](Info info) {
    Say("I got InterstitialOnAdClickedEvent With AdInfo ", info);
  });
  listening_.Connect(e.onAdShowSucceededEvent, [](Info info) {
    Say("I got InterstitialOnAdShowSucceededEvent With AdInfo ", info);
  });
  listening_.Connect(e.onAdShowFailedEvent, [this](Error error, Info info) {
    Log::Info("{}I got InterstitialOnAdShowFailedEvent With Error {} And AdInfo {}", kLogTag,
              error.ToString(), info.ToString());
    LoadAds();
  });
  // Closing reloads both formats through LoadAds, though one that is still ready is skipped there.
  listening_.Connect(e.onAdClosedEvent, [this](Info info) {
    Say("I got InterstitialOnAdClosedEvent With AdInfo ", info);
    LoadAds();
  });
}

void LevelPlayAdsManager::RegisterBannerHandlers() {
  using Info = const IronSourceAdInfo&;
  using Error = const IronSourceError&;
  auto& e = IronSourceBannerEvents::Get();
  listening_.Connect(e.onAdLoadedEvent, [this](Info info) {
    Say("I got BannerOnAdLoadedEvent With AdInfo ", info);
    OnBannerLoaded();
  });
  listening_.Connect(e.onAdLoadFailedEvent, [this](Error error) {
    Log::Info("{}I got BannerOnAdLoadFailedEvent With Error {}", kLogTag, error.ToString());
    OnBannerLoadFailed();
  });
  // A click first limits app-open ads, then clears the hide button and its banner. The repair
  // handler connected to the same event follows.
  listening_.Connect(e.onAdClickedEvent, [](Info info) {
    Say("I got BannerOnAdClickedEvent With AdInfo ", info);
    if (auto* calling = AddsCalling::Instance()) calling->RestrictAppOpenOnClickedEvents();
    ClearHideButton(true);
  });
  listening_.Connect(e.onAdScreenPresentedEvent, [](Info info) {
    Say("I got BannerOnAdScreenPresentedEvent With AdInfo ", info);
  });
  // Coming back from the ad's screen clears the button in the same way as the click did, and the
  // repair follows here too.
  listening_.Connect(e.onAdScreenDismissedEvent, [](Info info) {
    Say("I got BannerOnAdScreenDismissedEvent With AdInfo ", info);
    ClearHideButton(true);
  });
  listening_.Connect(e.onAdLeftApplicationEvent, [](Info info) {
    Say("I got BannerOnAdLeftApplicationEvent With AdInfo ", info);
  });
}

void LevelPlayAdsManager::RegisterRepairHandlers() {
  // One callback serves four events. When an interstitial closes, for example, LoadAds has already
  // begun its reload by the time the banner is hidden and the store handler resets it.
  const auto repair = [this](const IronSourceAdInfo& info) { RepairTheLevelPlayBanner(info); };
  listening_.Connect(IronSourceInterstitialEvents::Get().onAdClosedEvent, repair);
  listening_.Connect(IronSourceRewardedVideoEvents::Get().onAdClosedEvent, repair);
  listening_.Connect(IronSourceBannerEvents::Get().onAdClickedEvent, repair);
  listening_.Connect(IronSourceBannerEvents::Get().onAdScreenDismissedEvent, repair);
}

// ---- Revenue ----

void LevelPlayAdsManager::OnImpressionDataReady(const IronSourceImpressionData& data) {
  // Banner impressions end here and change no totals.
  if (!PaidFormat(data.adFormat)) return;
  auto* calling = AddsCalling::Instance();
  if (calling == nullptr) return;
  // The fields are filled before ImpressionData(), which takes no arguments. An impression without
  // a revenue value still counts: one of 0.02 and one with none raise IntCount by 2 and
  // TotalRevenue by 0.02.
  ++calling->IntCount;
  calling->TotalRevenue += data.revenue.value_or(0.0);
  calling->country = data.country;
  calling->ImpressionData();
}

// ---- Reflection ----

void LevelPlayAdsManager::Reflect(Reflector<LevelPlayAdsManager>& r) {
  r.Method("LoadAds", &LevelPlayAdsManager::LoadAds);
  r.Method("ShowInterstitial", &LevelPlayAdsManager::ShowInterstitial);
  r.Method("ShowRewarded", &LevelPlayAdsManager::ShowRewarded);
  r.Method("ShowBanner", &LevelPlayAdsManager::ShowBanner);
  // The cast picks the version without arguments, because the using declaration in the class also
  // brings in the inherited HideBanner.
  r.Method("HideBanner",
           static_cast<void (LevelPlayAdsManager::*)()>(&LevelPlayAdsManager::HideBanner));
  r.Method("InvokeBannerAgain", &LevelPlayAdsManager::InvokeBannerAgain);
  r.Method("Validate_IronSource", &LevelPlayAdsManager::Validate_IronSource);
}

ORCHARD_REGISTER_TYPE(LevelPlayAdsManager, "LevelPlayAdsManager")
