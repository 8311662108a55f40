#pragma once
// IronSource: the stand-in for the ironSource LevelPlay mediation SDK, backed by the ad-network
// simulator. It offers what the game's LevelPlay adapter uses, under the SDK's own names: the
// agent object (init with the app key, validate integration, network metadata, application
// pause, pause-the-game-while-an-ad-shows, interstitial load / ready / show, rewarded video
// load / available / show, banner load at a size and position, destroy), the plugin version
// and the event classes. State is per engine.
//
// Events arrive on the main thread from the frame loop, in the SDK's documented order:
//   init:          onSdkInitializationCompletedEvent (not at all when the network is unreachable
//                  or the app key is empty: the SDK then stays uninitialised)
//   interstitial:  onAdReadyEvent | onAdLoadFailedEvent; show: onAdOpenedEvent,
//                  onAdShowSucceededEvent, onImpressionDataReadyEvent, [onAdClickedEvent...],
//                  onAdClosedEvent; or onAdShowFailedEvent
//   rewarded:      onAdAvailableEvent | onAdUnavailableEvent; show: onAdOpenedEvent,
//                  onImpressionDataReadyEvent, [onAdClickedEvent...], [onAdRewardedEvent
//                  (watched to the end)], onAdClosedEvent; or onAdShowFailedEvent
//   banner:        onAdLoadedEvent (shown at once) | onAdLoadFailedEvent; an impression report
//                  of format "banner" when first on screen; click: onAdClickedEvent,
//                  onAdScreenPresentedEvent, onAdScreenDismissedEvent

#include <optional>
#include <string>
#include <vector>

#include "platform/event/signal.h"

namespace engine::sdk {

class IronSourceError {
 public:
  IronSourceError() = default;
  IronSourceError(int code, std::string description)
      : code_(code), description_(std::move(description)) {}
  int getCode() const { return code_; }
  const std::string& getDescription() const { return description_; }
  std::string ToString() const;

 private:
  int code_ = 0;
  std::string description_;
};

struct IronSourceAdInfo {
  std::string auctionId;
  /// "interstitial", "rewarded_video", "banner".
  std::string adUnit;
  std::string adNetwork;
  std::string instanceName;
  std::string instanceId;
  std::string country;
  double revenue = 0.0;
  std::string precision;
  std::string ab;
  std::string segmentName;
  std::string encryptedCPM;
  std::string ToString() const;
};

struct IronSourcePlacement {
  std::string placementName;
  std::string rewardName;
  int rewardAmount = 0;
  std::string getPlacementName() const { return placementName; }
  std::string getRewardName() const { return rewardName; }
  int getRewardAmount() const { return rewardAmount; }
  std::string ToString() const;
};

struct IronSourceImpressionData {
  std::string auctionId;
  std::string adUnit;
  /// "interstitial", "rewarded_video", "banner".
  std::string adFormat;
  std::string country;
  std::string ab;
  std::string segmentName;
  std::string placement;
  std::string adNetwork;
  std::string instanceName;
  std::string instanceId;
  /// Absent when the network reports none.
  std::optional<double> revenue;
  std::string precision;
  std::string encryptedCPM;
  std::string ToString() const;
};

struct IronSourceBannerSize {
  std::string description;
  int width = 0;
  int height = 0;
  static const IronSourceBannerSize BANNER;     // 320 x 50
  static const IronSourceBannerSize LARGE;      // 320 x 90
  static const IronSourceBannerSize RECTANGLE;  // 300 x 250
  /// 320 x 50 on a phone, 728 x 90 on a tablet.
  static const IronSourceBannerSize SMART;
};

enum class IronSourceBannerPosition { TOP, BOTTOM };

struct IronSourceAdUnits {
  static constexpr const char* REWARDED_VIDEO = "rewardedvideo";
  static constexpr const char* INTERSTITIAL = "interstitial";
  static constexpr const char* BANNER = "banner";
};

class IronSourceAgent {
 public:
  /// Starts the SDK for every ad format. The key is never logged.
  void Init(const std::string& appKey);
  void Init(const std::string& appKey, const std::vector<std::string>& adUnits);
  bool IsInitialized() const;
  /// The key the SDK was started with; empty before Init (for the game's own checks, never shown).
  const std::string& appKey() const;
  /// Writes the integration check to the log.
  void ValidateIntegration();
  void SetMetaData(const std::string& key, const std::string& value);
  /// The metadata value set for `key`, empty when none.
  std::string GetMetaData(const std::string& key) const;
  void OnApplicationPause(bool isPaused);
  bool applicationPaused() const;
  /// While a full-screen ad shows, the game's clock and sound are held.
  void SetPauseGame(bool pause);

  void LoadInterstitial();
  bool IsInterstitialReady();
  void ShowInterstitial(const std::string& placementName = {});

  void LoadRewardedVideo();
  bool IsRewardedVideoAvailable();
  void ShowRewardedVideo(const std::string& placementName = {});

  /// Loads a banner; it shows as soon as it is loaded. A second load replaces the banner.
  void LoadBanner(const IronSourceBannerSize& size, IronSourceBannerPosition position,
                  const std::string& placementName = {});
  void DestroyBanner();
  void DisplayBanner();
  void HideBanner();
};

class IronSource {
 public:
  static IronSourceAgent& Agent();
  static std::string pluginVersion();
};

class IronSourceEvents {
 public:
  Signal<> onSdkInitializationCompletedEvent;
  Signal<IronSourceImpressionData> onImpressionDataReadyEvent;
  static IronSourceEvents& Get();
};

class IronSourceInterstitialEvents {
 public:
  Signal<IronSourceAdInfo> onAdReadyEvent;
  Signal<IronSourceError> onAdLoadFailedEvent;
  Signal<IronSourceAdInfo> onAdOpenedEvent;
  Signal<IronSourceAdInfo> onAdClosedEvent;
  Signal<IronSourceAdInfo> onAdShowSucceededEvent;
  Signal<IronSourceError, IronSourceAdInfo> onAdShowFailedEvent;
  Signal<IronSourceAdInfo> onAdClickedEvent;
  static IronSourceInterstitialEvents& Get();
};

class IronSourceRewardedVideoEvents {
 public:
  Signal<IronSourceAdInfo> onAdOpenedEvent;
  Signal<IronSourceAdInfo> onAdClosedEvent;
  Signal<IronSourceAdInfo> onAdAvailableEvent;
  Signal<> onAdUnavailableEvent;
  Signal<IronSourceError, IronSourceAdInfo> onAdShowFailedEvent;
  Signal<IronSourcePlacement, IronSourceAdInfo> onAdRewardedEvent;
  Signal<IronSourcePlacement, IronSourceAdInfo> onAdClickedEvent;
  static IronSourceRewardedVideoEvents& Get();
};

class IronSourceBannerEvents {
 public:
  Signal<IronSourceAdInfo> onAdLoadedEvent;
  Signal<IronSourceError> onAdLoadFailedEvent;
  Signal<IronSourceAdInfo> onAdClickedEvent;
  Signal<IronSourceAdInfo> onAdScreenPresentedEvent;
  Signal<IronSourceAdInfo> onAdScreenDismissedEvent;
  Signal<IronSourceAdInfo> onAdLeftApplicationEvent;
  static IronSourceBannerEvents& Get();
};

}  // namespace engine::sdk
