#pragma once
// AddsCalling: decides, for every ad request of the game, whether an ad may be shown (the
// ads-disabled switch, the first-launch grace, the interstitial percentage, the ad timer's
// cool-down), which mediation adapter is asked first, what shows when neither has an ad ready
// (the in-house fallback, or the reward at once), and holds the game clock and the app-open ad
// back while an ad runs. Game code reaches it through AdsManager. One per run: the first one
// created is the instance and survives scene loads.

#include <functional>
#include <string>

#include "platform/content/type_registry.h"
#include "platform/event/signal.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

class IAdsInterface;
class IAdsAdapter;

class AddsCalling : public engine::Behaviour {
 public:
  /// The AdMob SDK's published test application id.
  static constexpr const char* TestAppId = "ca-app-pub-3940256099942544~3347511713";
  static constexpr const char* kImpressionEvent = "ad_impression";
  static constexpr const char* kRewardEvent = "ad_reward";
  static constexpr const char* kInhouseShownEvent = "Inhouse_Ad_Shown";
  static constexpr const char* kSkippedByTimerEvent = "Ad_Skiped_Due_To_Timer_Ad";
  static constexpr float kAppOpenDelay = 0.25f;
  static constexpr float kClickGateSeconds = 2.f;
  static constexpr float kTimeScaleGuardSeconds = 0.5f;
  static constexpr float kDelayedSlotSeconds = 0.1f;

  static AddsCalling* Instance();

  /// The pending rewarded ad's reward; run once by ClaimReward.
  static std::function<void()>& Reward();
  /// Raised with true when the app goes to the background, false when it returns.
  static engine::Signal<bool>& onGamePaused();
  /// Interstitial requests seen while every second one is served, this run.
  static int& callCount();

  bool ShowFailOverBanner = true;
  bool CanShowNativeAd = false;
  bool isBannerHiddenFromAd = false;
  bool CanShowAppOpen = true;
  /// Scene-set: the store's web host; the app-details page is this + "details?id=" + package.
  std::string StoreWebHost = "https://play.google.com/store/apps/";
  IAdsInterface* FirstAdNetwork = nullptr;
  IAdsInterface* SecondAdNetwork = nullptr;
  int IntCount = 0;
  double TotalRevenue = 0.0;
  std::string country = "NotDefine";
  float CurrentTime = 1.f;

  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

  // Interstitials.
  void ShowAds();
  void ShowAdsWithADLoading(float time, bool ConsiderTime);
  void ShowInAppsAdds();
  bool CanShowInterstitialAd();
  // Rewarded.
  void ShowRewardedAds(std::function<void()> m_Reward);
  void ClaimReward();
  // App-open.
  void ShowAppOpenAd();
  bool CanShowAppOpenAd();
  void ShowGamePausedAppOpen();
  void RestrictAppOpen();
  void RestrictAppOpenOnClickedEvents();
  void AppOpenState(bool status);
  // Banners and native placements.
  void ShowBanner();
  void ShowBannerLeft();
  void ShowBannerRight();
  void HideBanner();
  void HideBannerWithID(bool IsLevelPlay, const std::string& id);
  void ShowInHouseBanner();
  void ShowNativeAd();
  void ShowNativeInhouseAd();
  void HideNativeBanner();
  void InHouseAds();
  bool InhouseDisabled();
  void HideAllAds();
  void ShowBannerToturial();
  // Store, privacy, rating.
  void ShowRating();
  void MoreGames();
  void OpenPrivacyPolicy(const std::string& url);
  void ShowNativeRating();
  // The game clock.
  void StopTheTime();
  void ResumeTheTime();
  /// Runs `m_Function` at once and then every `Delay` s of real time (every frame for 0) until
  /// `duration` s of real time have passed. The caller starts the returned sequence.
  engine::Routine RunFunctionForDuration(std::function<void()> m_Function, float duration,
                                         float Delay);
  void ImpressionData() {}

  /// The two adapters, from their registrations; null while one is missing.
  IAdsAdapter* _AppLovinAdsManager() const;
  IAdsAdapter* _LevelPlayAdsManager() const;

  static void Reflect(engine::Reflector<AddsCalling>& r);

 private:
  void AssignAdNetwork();
  /// Shows on the first network in asking order that has an ad ready; false when neither has.
  bool ShowFirstReady(bool (IAdsInterface::*loaded)(), void (IAdsInterface::*show)());
  bool BannerHeldBack() const;
  void ShowBannerSide(bool left);
  void InterstitialAds();
  void TimerAdPause();
  void AdAnalytics(const char* adType);
  void ReloadBoth(bool maxFirst);
  void StartTimeScaleGuard();
  bool InCoolDown() const;
  std::string AppDetailsPage() const;
  engine::Routine WithAdLoading(float time, bool ConsiderTime);
  engine::Routine DelayedAppOpen();
  engine::Routine TimeScaleGuard();
  engine::Routine AfterRealtime(float seconds, std::function<void()> fn);

  engine::RoutineHandle pendingAppOpen_;
  engine::InvokeHandle pendingGateReopen_;
  /// This one set the ad settings' hooks.
  bool hooked_ = false;
  static inline engine::Ref<AddsCalling> instance_;
};
