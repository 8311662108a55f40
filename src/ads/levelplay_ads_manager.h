#pragma once
// LevelPlayAdsManager: the ad framework's adapter over the ironSource LevelPlay SDK. It starts
// the SDK only once the remote ad configuration has had its say (so the app key it passes is the
// final one), keeps one interstitial and one rewarded video loaded, shows one smart banner at the
// top, hands a failed banner over to the MAX adapter, forwards the app's pause state, and reports
// rewards, clicks and paid impressions to AddsCalling. One per run: the first one created is the
// instance, registers as the LevelPlay adapter and survives scene loads.

#include <functional>
#include <string>
#include <vector>

#include "ads/i_ads_interface.h"
#include "platform/content/type_registry.h"
#include "platform/event/signal.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine::sdk {
struct IronSourceAdInfo;
struct IronSourceImpressionData;
}  // namespace engine::sdk

class LevelPlayAdsManager : public engine::Behaviour, public IAdsAdapter {
 public:
  /// Every line this adapter logs starts with this.
  static constexpr const char* kLogTag = "level-play: ";
  /// Real seconds the start-up waits when there is no remote configuration to wait for.
  static constexpr float kNoConfigWaitSeconds = 2.f;
  /// Game seconds of each of the reload's two waits.
  static constexpr float kReloadStepSeconds = 0.5f;
  /// Width and phone / tablet heights of the banner's hide button.
  static constexpr float kBannerWidth = 320.f;
  static constexpr float kPhoneBannerHeight = 50.f;
  static constexpr float kTabletBannerHeight = 90.f;

  static LevelPlayAdsManager* Instance();

  /// The SDK reported the banner loaded and no failure since.
  bool isLevelPlayBannerLoaded = false;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  bool IsInterstitialLoaded() override;
  void ShowInterstitial() override;
  bool IsRewardedLoaded() override;
  void ShowRewarded() override;
  /// Cancels a pending reload and starts a new one.
  void LoadAds() override;
  void ShowBanner() override;
  using IAdsAdapter::HideBanner;
  void HideBanner() override;

  /// The banner again, through AddsCalling's gates.
  void InvokeBannerAgain();
  void RepairTheLevelPlayBanner(const engine::sdk::IronSourceAdInfo& adInfo);
  /// Does nothing on this platform; the store overlay of other platforms needs it.
  void RepairNowLevelPlayBanner() {}
  void Validate_IronSource();
  void OnAplicationPaused(bool isPaused);
  void ClearMemory();

  /// The reload sequence is waiting.
  bool Reloading() const { return reload_.IsRunning(); }

  static void Reflect(engine::Reflector<LevelPlayAdsManager>& r);

 private:
  engine::Routine StartUp();
  engine::Routine Reload();
  void RegisterHandlers();
  void RegisterRewardedHandlers();
  void RegisterInterstitialHandlers();
  void RegisterBannerHandlers();
  void RegisterRepairHandlers();
  void OnImpressionDataReady(const engine::sdk::IronSourceImpressionData& data);
  void OnBannerLoaded();
  void OnBannerLoadFailed();

  engine::RoutineHandle reload_;
  engine::Connections listening_;
  engine::Connection paused_;
  bool subscribed_ = false;
  static inline engine::Ref<LevelPlayAdsManager> instance_;
};
