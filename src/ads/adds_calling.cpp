/*
 * Decides when an ad may show and which network or in-house slot shows it. A request passes its
 * gates, such as the ads switch, the cooldown and the first-launch skips, then AssignAdNetwork
 * orders the two adapters and ShowFirstReady takes the first one with an ad loaded. If neither has
 * one, both are told to load and an in-house fallback may step in. CanShowAppOpen is the gate
 * shared by all of these paths: full-screen ads and store clicks close it, so that coming back to
 * the game does not bring up another ad at once.
 */
#include "ads/adds_calling.h"

#include "ads/ad_hooks.h"
#include "ads/ad_loading_prompt.h"
#include "ads/ad_preferences.h"
#include "ads/ads_manager.h"
#include "ads/hide_banner_handler.h"
#include "ads/i_ads_interface.h"
#include "ads/in_house_ads.h"
#include "ads/per_engine.h"
#include "ads/vireo_timer.h"
#include "platform/app/application.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/sdk/native_rating.h"
#include "shell/settings_keys.h"

using namespace engine;

// Sections: run state and instance; interstitials; rewarded; app-open and its gate; banners and
// native placements; in-house fallback; store, privacy, rating; game clock; reflection.

namespace {

// Kept outside the component, so the waiting reward, the pause signal and the interstitial count
// do not depend on one AddsCalling object.
struct RunState {
  std::function<void()> reward;
  Signal<bool> onGamePaused;
  int callCount = 0;
};

RunState& Run() { return PerEngine<RunState>(); }

VireoAds::VireoTimer* Timer() { return VireoAds::VireoTimer::Instance(); }

}  // namespace

// ---- Run state and instance ----

AddsCalling* AddsCalling::Instance() { return instance_.Get(); }

std::function<void()>& AddsCalling::Reward() { return Run().reward; }
Signal<bool>& AddsCalling::onGamePaused() { return Run().onGamePaused; }
int& AddsCalling::callCount() { return Run().callCount; }

void AddsCalling::Awake() {
  // A later copy stays alive but gets neither the instance nor the hooks.
  if (instance_) return;
  instance_ = this;
  hooked_ = true;
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
  // The ad settings sit below the orchestration and reach it through these hooks.
  AdHooks::HideAllAds = [this] { HideAllAds(); };
  AdHooks::ShowBanner = [this] { ShowBanner(); };
  AdHooks::ReloadAdapters = [this] { ReloadBoth(true); };
}

void AddsCalling::OnDestroy() {
  // Only the copy that set the hooks may clear them; otherwise a duplicate leaving with its scene
  // would cut off the live one.
  if (!hooked_) return;
  AdHooks::HideAllAds = nullptr;
  AdHooks::ShowBanner = nullptr;
  AdHooks::ReloadAdapters = nullptr;
}

// Looked up on every use, and the result can be null, so each caller tests it.
IAdsAdapter* AddsCalling::_AppLovinAdsManager() const {
  return AdsAdapters::Get(AdsNetwork::AppLovin);
}

IAdsAdapter* AddsCalling::_LevelPlayAdsManager() const {
  return AdsAdapters::Get(AdsNetwork::LevelPlay);
}

// Must run before each ShowFirstReady, since the remote configuration can change the preference
// between two requests.
void AddsCalling::AssignAdNetwork() {
  IAdsAdapter* max = _AppLovinAdsManager();
  IAdsAdapter* levelPlay = _LevelPlayAdsManager();
  FirstAdNetwork = ad_preferences::MaxFirst() ? max : levelPlay;
  SecondAdNetwork = ad_preferences::MaxFirst() ? levelPlay : max;
}

// Asks the networks in preference order and shows at most one ad. The two member pointers pick the
// ad kind, so interstitials and rewarded ads share this loop; false tells the caller to fall back.
bool AddsCalling::ShowFirstReady(bool (IAdsInterface::*loaded)(), void (IAdsInterface::*show)()) {
  for (IAdsInterface* network : {FirstAdNetwork, SecondAdNetwork}) {
    if (network && (network->*loaded)()) {
      (network->*show)();
      return true;
    }
  }
  return false;
}

// The flag only sets which adapter is asked first; both load in either case.
void AddsCalling::ReloadBoth(bool maxFirst) {
  IAdsAdapter* first = maxFirst ? _AppLovinAdsManager() : _LevelPlayAdsManager();
  IAdsAdapter* second = maxFirst ? _LevelPlayAdsManager() : _AppLovinAdsManager();
  if (first) first->LoadAds();
  if (second) second->LoadAds();
}

// Marks an ad as playing and restarts the in-game timer, so its next ad is counted from this one.
void AddsCalling::TimerAdPause() {
  if (VireoAds::VireoTimer* timer = Timer()) {
    timer->IsAdPlaying = true;
    timer->ResetTimer();
  }
}

void AddsCalling::AdAnalytics(const char* adType) {
  if (ad_preferences::AdmobAppId() == TestAppId) AdsManager::Analytics(adType);
}

bool AddsCalling::InCoolDown() const {
  const VireoAds::VireoTimer* timer = Timer();
  return timer != nullptr && timer->IsInCoolDown;
}

// ---- Interstitials ----

bool AddsCalling::CanShowInterstitialAd() {
  // Asking has side effects, so call this once per request: it uses up first-launch skips and
  // advances the thinning count. With a miss count of 1, the first request is refused and lowers
  // it to 0; the second stores kShow_Ads as 1 and goes on, and from then on the stored value
  // bypasses this block.
  if (ad_preferences::AdsDisabled()) return false;
  if (SettingsKeys::kShow_Ads.Get() == 0) {
    int& missCount = ad_preferences::AdsMissCount();
    if (missCount > 0) {
      --missCount;
      return false;
    }
    SettingsKeys::kShow_Ads.Set(1);
  }
  if (!ad_preferences::EverySecondInterstitial()) return true;
  // Odd calls are served: the count goes to 1 and shows, to 2 and is skipped, to 3 and shows
  // again.
  return ++callCount() % 2 == 1;
}

void AddsCalling::ShowAds() {
  // Tested before CanShowInterstitialAd, so a request dropped by the cooldown does not use up a
  // skip or move the thinning count.
  if (InCoolDown()) {
    AdsManager::Analytics(kSkippedByTimerEvent);
    return;
  }
  if (!CanShowInterstitialAd()) return;
  InterstitialAds();
  AdAnalytics(kImpressionEvent);
}

void AddsCalling::ShowAdsWithADLoading(float time, bool ConsiderTime) {
  StartRoutine(WithAdLoading(time, ConsiderTime));
}

// The same gates as ShowAds, but passed before the prompt appears, so a refused request neither
// shows the overlay nor stops the clock.
Routine AddsCalling::WithAdLoading(float time, bool ConsiderTime) {
  if (InCoolDown()) {
    AdsManager::Analytics(kSkippedByTimerEvent);
    co_return;
  }
  if (!CanShowInterstitialAd()) co_return;
  if (ConsiderTime) StopTheTime();
  AdLoadingPrompt* prompt = AdLoadingPrompt::Instance();
  if (prompt) prompt->ShowPanel(true);
  // Real time is needed here: StopTheTime may have set the time scale to 0, and a wait in game
  // time would then never end.
  co_await WaitRealtime(time);
  InterstitialAds();
  AdAnalytics(kImpressionEvent);
  // The prompt may have gone with its scene while this waited.
  if ((prompt = AdLoadingPrompt::Instance())) prompt->ShowPanel(false);
  if (ConsiderTime) ResumeTheTime();
}

// Heeds the ads switch alone; the cooldown, the first-launch skips and the thinning do not apply.
void AddsCalling::ShowInAppsAdds() {
  if (ad_preferences::AdsDisabled()) return;
  InterstitialAds();
}

void AddsCalling::InterstitialAds() {
  // The app-open gate closes before the ad opens, because a full-screen ad can pause and resume
  // the game, which would otherwise lead to an app-open ad right after it.
  RestrictAppOpen();
  AssignAdNetwork();
  if (!ShowFirstReady(&IAdsInterface::IsInterstitialLoaded, &IAdsInterface::ShowInterstitial)) {
    ReloadBoth(false);
    InHouseAds();
  }
  TimerAdPause();
}

// ---- Rewarded ----

void AddsCalling::ShowRewardedAds(std::function<void()> m_Reward) {
  // Calling without a reward keeps the one already waiting.
  if (m_Reward) Reward() = std::move(m_Reward);
  RestrictAppOpen();
  AssignAdNetwork();
  if (!ShowFirstReady(&IAdsInterface::IsRewardedLoaded, &IAdsInterface::ShowRewarded)) {
    ReloadBoth(false);
    // With no rewarded ad loaded on either network, the player is given the reward at once.
    ClaimReward();
    InHouseAds();
  }
  TimerAdPause();
  AdAnalytics(kRewardEvent);
}

void AddsCalling::ClaimReward() {
  // Cleared before it runs, so a reward that asks for another rewarded ad keeps the new one.
  std::function<void()> reward = std::move(Reward());
  // A moved-from std::function has an unspecified state, so it is emptied explicitly; a second
  // claim then pays nothing.
  Reward() = nullptr;
  if (reward) reward();
}

// ---- App-open and its gate ----

void AddsCalling::OnApplicationPause(bool paused) {
  // A second copy (another scene's) must not show a second app-open ad.
  if (instance_.Get() != this) return;
  if (!paused) ShowGamePausedAppOpen();
  onGamePaused().Emit(paused);
}

void AddsCalling::ShowGamePausedAppOpen() {
  // Restarting the delay means that several quick returns to the game lead to one app-open
  // attempt, counted from the last of them.
  StopRoutine(pendingAppOpen_);
  pendingAppOpen_ = StartRoutine(DelayedAppOpen());
}

Routine AddsCalling::DelayedAppOpen() {
  co_await WaitRealtime(kAppOpenDelay);
  // Forgotten once the wait is over, so a later resume does not try to stop a routine that is
  // already past it.
  pendingAppOpen_ = {};
  ShowAppOpenAd();
}

bool AddsCalling::CanShowAppOpenAd() {
  // Requiring kShow_Ads to be set holds app-open ads back until the first-launch interstitial
  // skips are used up. An in-house ad already on screen blocks them too.
  return CanShowAppOpen && !ad_preferences::InFirstScene() && SettingsKeys::kShow_Ads.Get() != 0 &&
         !InHouseAds::IsShowing(InHouseSlot::InHouseAd) && !InHouseAds::IsShowing(InHouseSlot::Big);
}

void AddsCalling::ShowAppOpenAd() {
  // The gate is tested here, after the delay, so what happened during the wait counts;
  // RestrictAppOpen must come after this test because it closes that gate.
  if (ad_preferences::AdsDisabled() || !CanShowAppOpenAd()) return;
  RestrictAppOpen();
  TimerAdPause();
  InHouseAds::Hide(InHouseSlot::Big);
  StartTimeScaleGuard();
  AssignAdNetwork();
  // App-open ads are served from the networks' interstitials, as this call shows.
  if (!ShowFirstReady(&IAdsInterface::IsInterstitialLoaded, &IAdsInterface::ShowInterstitial)) {
    ReloadBoth(true);
    if (ad_preferences::InhouseAllowed()) {
      // The large in-house slot is the fallback; if in-house ads are switched off, the rating
      // dialog takes its place.
      InHouseAds::Show(InHouseSlot::Big);
    } else if (!ad_preferences::InFirstScene()) {
      ShowNativeRating();
    }
  }
}

void AddsCalling::RestrictAppOpen() {
  CanShowAppOpen = false;
  InHouseAds::Hide(InHouseSlot::Big);
}

void AddsCalling::RestrictAppOpenOnClickedEvents() {
  CanShowAppOpen = false;
  // A second click cancels the pending reopening, so the gate stays shut for the full
  // kClickGateSeconds after the last click.
  CancelInvoke(pendingGateReopen_);
  pendingGateReopen_ = Invoke(
      [this] {
        pendingGateReopen_ = {};
        CanShowAppOpen = true;
      },
      kClickGateSeconds);
}

void AddsCalling::AppOpenState(bool status) { CanShowAppOpen = status; }

// ---- Banners and native placements ----

bool AddsCalling::BannerHeldBack() const {
  return ad_preferences::AdsDisabled() || isBannerHiddenFromAd ||
         ad_preferences::BannerLayout() == ad_preferences::Layout::None;
}

void AddsCalling::ShowBanner() {
  if (BannerHeldBack()) return;
  // Only the preferred network is asked; there is no fallback to the other one.
  IAdsAdapter* adapter =
      ad_preferences::BannerMaxFirst() ? _AppLovinAdsManager() : _LevelPlayAdsManager();
  if (adapter) adapter->ShowBanner();
}

void AddsCalling::ShowBannerLeft() { ShowBannerSide(true); }

void AddsCalling::ShowBannerRight() { ShowBannerSide(false); }

void AddsCalling::ShowBannerSide(bool left) {
  if (BannerHeldBack()) return;
  if (!ad_preferences::BannerMaxFirst()) {
    // LevelPlay has one banner for either side.
    if (IAdsAdapter* levelPlay = _LevelPlayAdsManager()) levelPlay->ShowBanner();
  } else if (IAdsAdapter* max = _AppLovinAdsManager()) {
    // The separate left and right banners exist only on this branch.
    left ? max->CreateLeftBanner() : max->CreateRightBanner();
  }
}

void AddsCalling::HideBanner() {
  // Both networks are told, whichever is preferred now, so a banner shown under an earlier
  // preference goes as well.
  if (IAdsAdapter* max = _AppLovinAdsManager()) max->HideBanner();
  if (IAdsAdapter* levelPlay = _LevelPlayAdsManager()) levelPlay->HideBanner();
  InHouseAds::Hide(InHouseSlot::TopBanner);
  InHouseAds::Hide(InHouseSlot::SmartBanner);
}

void AddsCalling::HideBannerWithID(bool IsLevelPlay, const std::string& id) {
  if (IsLevelPlay) {
    if (IAdsAdapter* levelPlay = _LevelPlayAdsManager()) levelPlay->HideBanner();
  } else if (IAdsAdapter* max = _AppLovinAdsManager()) {
    max->HideBanner(id);
  }
}

void AddsCalling::ShowInHouseBanner() {
  StartRoutine(AfterRealtime(kDelayedSlotSeconds, [this] {
    // Clears network and in-house banners first, so the new one does not end up on top of an old
    // one. The layout is read after the delay and so reflects the preference at that moment.
    HideBanner();
    switch (ad_preferences::BannerLayout()) {
      case ad_preferences::Layout::TopBanner:
        InHouseAds::Show(InHouseSlot::TopBanner);
        break;
      case ad_preferences::Layout::SmartBanner:
        InHouseAds::Show(InHouseSlot::SmartBanner);
        break;
      case ad_preferences::Layout::None:
        break;
    }
  }));
}

void AddsCalling::ShowNativeAd() {
  // These switches are tested when the ad is asked for, not after the delay; ShowNativeInhouseAd
  // called directly does not test them.
  if (ad_preferences::AdsDisabled() || !CanShowNativeAd) return;
  ShowNativeInhouseAd();
}

void AddsCalling::ShowNativeInhouseAd() {
  StartRoutine(AfterRealtime(kDelayedSlotSeconds, [] { InHouseAds::Show(InHouseSlot::Native); }));
}

void AddsCalling::HideNativeBanner() {
  if (IAdsAdapter* max = _AppLovinAdsManager()) max->HideNativeBanner();
  InHouseAds::Hide(InHouseSlot::Native);
}

void AddsCalling::HideAllAds() {
  HideBanner();
  HideNativeBanner();
  // The two calls above also reach the adapters; this loop covers the in-house slots, and a new
  // slot has to be added to the list.
  for (InHouseSlot slot : {InHouseSlot::Big, InHouseSlot::Native, InHouseSlot::TopBanner,
                           InHouseSlot::SmartBanner, InHouseSlot::InHouseAd, InHouseSlot::Icon}) {
    InHouseAds::Hide(slot);
  }
}

void AddsCalling::ShowBannerToturial() {
  if (HideBannerHandler* handler = HideBannerHandler::Instance()) handler->ShowTutorial();
}

// ---- In-house fallback ----

bool AddsCalling::InhouseDisabled() { return !ad_preferences::InhouseAllowed(); }

void AddsCalling::InHouseAds() {
  if (InhouseDisabled()) return;
  // Inside this class InHouseAds() is this method, while InHouseAds:: names the separate slot
  // class, because C++ ignores functions when it looks up a name before "::".
  HideBanner();
  InHouseAds::Show(InHouseSlot::InHouseAd);
  AdsManager::Analytics(kInhouseShownEvent);
  // No network ad opened, so the gate closed by the caller is opened again; CanShowAppOpenAd still
  // refuses while this slot is showing.
  CanShowAppOpen = true;
}

// ---- Store, privacy, rating ----

std::string AddsCalling::AppDetailsPage() const {
  // Joined without a separator, so StoreWebHost has to bring its own final slash.
  return StoreWebHost + "details?id=" + Application::identifier();
}

void AddsCalling::ShowRating() {
  StartTimeScaleGuard();
  Application::OpenURL(AppDetailsPage());
  // Opening the page sends the game to the background; the closed gate keeps the return from
  // counting as a chance for an app-open ad.
  RestrictAppOpenOnClickedEvents();
}

void AddsCalling::MoreGames() {
  Application::OpenURL(AppDetailsPage());
  RestrictAppOpenOnClickedEvents();
}

void AddsCalling::OpenPrivacyPolicy(const std::string& url) {
  Application::OpenURL(url);
  RestrictAppOpenOnClickedEvents();
}

void AddsCalling::ShowNativeRating() { sdk::NativeRating::Get().ShowRatingDialog(); }

// ---- Game clock ----

void AddsCalling::StopTheTime() {
  // Remembers the scale for ResumeTheTime: a game running at 0.5 stops at 0 and later goes back to
  // 0.5.
  CurrentTime = Time::timeScale != 1.f ? Time::timeScale : 1.f;
  Time::timeScale = 0.f;
}

void AddsCalling::ResumeTheTime() {
  // A scale that is already 1 means something else has restarted the clock, and it is left alone.
  if (Time::timeScale != 1.f) Time::timeScale = CurrentTime;
}

void AddsCalling::StartTimeScaleGuard() { StartRoutine(TimeScaleGuard()); }

Routine AddsCalling::TimeScaleGuard() {
  const float remembered = Time::timeScale;
  // A paused or slowed game runs at normal speed during the guard: a scale of 0 becomes 1, then
  // returns to 0 after kTimeScaleGuardSeconds of real time.
  if (remembered < 1.f) Time::timeScale = 1.f;
  co_await WaitRealtime(kTimeScaleGuardSeconds);
  Time::timeScale = remembered;
}

Routine AddsCalling::AfterRealtime(float seconds, std::function<void()> fn) {
  co_await WaitRealtime(seconds);
  fn();
}

Routine AddsCalling::RunFunctionForDuration(std::function<void()> m_Function, float duration,
                                            float Delay) {
  // The first call comes at once and the time is checked before each further one: a duration of 1
  // with a Delay of 0.3 calls at about 0, 0.3, 0.6 and 0.9 seconds. A duration of 0 or less never
  // calls.
  const double start = Time::realtimeSinceStartup;
  while (Time::realtimeSinceStartup - start < duration) {
    if (m_Function) m_Function();
    if (Delay > 0.f) {
      co_await WaitRealtime(Delay);
    } else {
      // Without a delay the function runs once per frame; the await is needed, as the loop would
      // otherwise block the game until the duration had passed.
      co_await NextFrame();
    }
  }
}

// ---- Reflection ----

void AddsCalling::Reflect(Reflector<AddsCalling>& r) {
  // The strings are registered names, separate from the C++ identifiers, so a renamed method can
  // keep its old string.
  r.Field("ShowFailOverBanner", &AddsCalling::ShowFailOverBanner);
  r.Field("StoreWebHost", &AddsCalling::StoreWebHost);
  r.Method("ShowAds", &AddsCalling::ShowAds);
  r.Method("ShowInAppsAdds", &AddsCalling::ShowInAppsAdds);
  r.Method("ShowBanner", &AddsCalling::ShowBanner);
  r.Method("ShowBannerLeft", &AddsCalling::ShowBannerLeft);
  r.Method("ShowBannerRight", &AddsCalling::ShowBannerRight);
  r.Method("HideBanner", &AddsCalling::HideBanner);
  r.Method("ShowInHouseBanner", &AddsCalling::ShowInHouseBanner);
  r.Method("ShowNativeAd", &AddsCalling::ShowNativeAd);
  r.Method("ShowNativeInhouseAd", &AddsCalling::ShowNativeInhouseAd);
  r.Method("HideNativeBanner", &AddsCalling::HideNativeBanner);
  r.Method("HideAllAds", &AddsCalling::HideAllAds);
  r.Method("AppOpenState", &AddsCalling::AppOpenState);
  r.Method("ShowBannerToturial", &AddsCalling::ShowBannerToturial);
  r.Method("ShowRating", &AddsCalling::ShowRating);
  r.Method("MoreGames", &AddsCalling::MoreGames);
  r.Method("ShowNativeRating", &AddsCalling::ShowNativeRating);
}

ORCHARD_REGISTER_TYPE(AddsCalling, "AddsCalling")
