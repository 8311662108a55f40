#pragma once
// AppLovinAdsManager: the ad framework's adapter for the AppLovin MAX mediation SDK. It starts
// the SDK with the "ApplovinSdkKey" asset's key, keeps one interstitial and one rewarded ad
// loaded (a failed load waits for the next reload: there is no timed retry), lays out the
// banners the settings ask for (one top-centre banner, a top-left / top-right pair, or a
// random choice between the two made once per run), hands banner failures to the LevelPlay
// adapter, and reports rewards, clicks and paid impressions to AddsCalling. One per run: the
// first one created is the instance, registers as the AppLovin adapter and survives scene loads.

#include <functional>
#include <string>
#include <vector>

#include "ads/i_ads_interface.h"
#include "platform/content/type_registry.h"
#include "platform/event/signal.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/sdk/max_sdk.h"

class AppLovinAdsManager : public engine::Behaviour, public IAdsAdapter {
 public:
  static constexpr float kStartUpDelay = 3.f;
  static constexpr float kInitCheckDelay = 0.2f;
  static constexpr float kReloadDelay = 1.f;
  static constexpr float kPhoneBannerWidth = 320.f;
  static constexpr float kTabletBannerWidth = 468.f;
  /// Sent as "BannerType_1" (single) or "BannerType_2" (dual).
  static constexpr const char* kBannerTypeEvent = "BannerType ";
  static constexpr const char* kInitializingLog = "Initializing";
  static constexpr const char* kNotInitializedLog =
      "MaxSdk Not Initialized ! Restarting Intialization";

  /// The first adapter created; null before it and once it is gone.
  static AppLovinAdsManager* Instance();

  /// Scene-set: Logger writes only when set.
  bool ShowDebug = false;
  /// A native placement this adapter does not serve; the in-house native slot waits while it
  /// shows.
  bool IsNativeBannerLoaded = false;
  bool IsNativeBannerShowing = false;
  /// The hybrid layout's choice: 0 single, 1 dual.
  int hybridValue = 0;
  /// The banner unit has loaded, or has not failed since it was created.
  bool FirstBanner = true;
  bool SecondBanner = true;

  void Awake() override;
  void OnDestroy() override;

  bool IsInterstitialLoaded() override;
  void ShowInterstitial() override;
  bool IsRewardedLoaded() override;
  void ShowRewarded() override;

  /// Cancels a pending reload and starts a new one.
  void LoadAds() override;
  void LoadInterstitial();
  void LoadRewardedAd();

  void ShowBanner() override;
  void CreateSmartSingleBanner();
  void CreateDualBanner();
  void CreateLeftBanner() override;
  void CreateRightBanner() override;
  void HideBanner() override;
  void HideBanner(const std::string& Id) override;
  void HideNativeBanner() override;
  void ShowNativeBanner() override {}

  void OpenDebugger();
  void Logger(const std::string& str);
  void ClearMemory();

  /// True from activation until the SDK start call has been made.
  bool StartUpPending() const { return startUp_.IsRunning(); }
  /// 320 on a phone, 468 on a tablet.
  static float BannerWidth();

  static void Reflect(engine::Reflector<AppLovinAdsManager>& r);

 private:
  engine::Routine StartUp();
  engine::Routine Reload();
  void ListenForInitialized();
  void OnSdkInitialized();
  void RegisterFullscreenHandlers(engine::sdk::MaxSdkCallbacks::FullscreenEvents& events,
                                  const char* loadedLog);
  void RegisterInterstitialHandlers();
  void RegisterRewardedHandlers();
  void RegisterBannerHandlers();

  void OnBannerLoaded(const std::string& unit);
  void OnBannerLoadFailed(const std::string& unit);
  void BannerFailOver(const std::string& unit);
  void OnAdClicked();
  void OnRevenuePaid(double revenue);
  /// Makes sure the store-overlay handler exists.
  void TouchAppstoreHandler();
  static bool DualLayout();

  engine::RoutineHandle startUp_;
  engine::RoutineHandle reload_;
  bool initListened_ = false;
  bool handlersRegistered_ = false;
  engine::Connections listening_;
  static inline engine::Ref<AppLovinAdsManager> instance_;
};
