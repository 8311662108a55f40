#pragma once
// MaxSdk: the stand-in for the AppLovin MAX mediation SDK, backed by the ad-network simulator.
// It offers what the game's MAX adapter uses, under the SDK's own names: the SDK key and
// initialisation, the SDK configuration's country, banners (create at a position, show, hide,
// width, destroy, layout, adaptive height, density), interstitial and rewarded load / ready /
// show, the mediation debugger, and the SDK's events. State is per engine.
//
// Events arrive on the main thread from the frame loop, in the SDK's documented order:
//   load:  OnAdLoadedEvent | OnAdLoadFailedEvent
//   show:  OnAdDisplayedEvent, OnAdRevenuePaidEvent, [OnAdClickedEvent...],
//          [OnAdReceivedRewardEvent (rewarded, watched to the end)], OnAdHiddenEvent
//          or OnAdDisplayFailedEvent (not ready -24, another ad showing -23, display failed)
//   banner: OnAdLoadedEvent | OnAdLoadFailedEvent; OnAdRevenuePaidEvent when first on screen;
//          click: OnAdClickedEvent, OnAdExpandedEvent, OnAdCollapsedEvent
// A shown ad must be loaded again; banners do not refresh by themselves.

#include <string>

#include "platform/event/signal.h"
#include "platform/sdk/ad_network_overlay.h"

namespace engine::sdk {

class MaxSdkBase {
 public:
  enum class ErrorCode {
    Unspecified = -1,
    NoFill = 204,
    AdLoadFailed = -5001,
    NetworkError = -1000,
    NetworkTimeout = -1001,
    NoNetwork = -1009,
    FullscreenAdAlreadyShowing = -23,
    FullscreenAdNotReady = -24,
    AdDisplayFailed = -4205,
    InvalidInternalState = -5201,
    InvalidAdUnitId = -5603
  };

  struct AdInfo {
    std::string AdUnitIdentifier;
    /// "INTER", "REWARDED", "BANNER".
    std::string AdFormat;
    std::string NetworkName;
    std::string NetworkPlacement;
    std::string Placement;
    std::string CreativeIdentifier;
    double Revenue = 0.0;
    std::string RevenuePrecision;
    long LatencyMillis = 0;
    std::string ToString() const;
  };

  struct ErrorInfo {
    ErrorCode Code = ErrorCode::Unspecified;
    std::string Message;
    int MediatedNetworkErrorCode = 0;
    std::string MediatedNetworkErrorMessage;
    std::string ToString() const;
  };

  struct Reward {
    std::string Label;
    int Amount = 0;
  };

  struct SdkConfiguration {
    bool IsSuccessfullyInitialized = false;
    std::string CountryCode;
  };

  /// TopLeft, TopCenter, TopRight, CenterLeft, Centered, CenterRight, BottomLeft, BottomCenter,
  /// BottomRight.
  using BannerPosition = BannerAnchor;

  /// Top-left origin, in density-independent units.
  struct Rect {
    float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
  };
};

class MaxSdkCallbacks {
 public:
  using AdInfo = MaxSdkBase::AdInfo;
  using ErrorInfo = MaxSdkBase::ErrorInfo;
  struct FullscreenEvents {
    Signal<std::string, AdInfo> OnAdLoadedEvent;
    Signal<std::string, ErrorInfo> OnAdLoadFailedEvent;
    Signal<std::string, AdInfo> OnAdDisplayedEvent;
    Signal<std::string, ErrorInfo, AdInfo> OnAdDisplayFailedEvent;
    Signal<std::string, AdInfo> OnAdClickedEvent;
    Signal<std::string, AdInfo> OnAdHiddenEvent;
    Signal<std::string, AdInfo> OnAdRevenuePaidEvent;
  };
  struct RewardedEvents : FullscreenEvents {
    Signal<std::string, MaxSdkBase::Reward, AdInfo> OnAdReceivedRewardEvent;
  };
  struct BannerEvents {
    Signal<std::string, AdInfo> OnAdLoadedEvent;
    Signal<std::string, ErrorInfo> OnAdLoadFailedEvent;
    Signal<std::string, AdInfo> OnAdClickedEvent;
    Signal<std::string, AdInfo> OnAdRevenuePaidEvent;
    Signal<std::string, AdInfo> OnAdExpandedEvent;
    Signal<std::string, AdInfo> OnAdCollapsedEvent;
  };

  static Signal<MaxSdkBase::SdkConfiguration>& OnSdkInitializedEvent();
  static FullscreenEvents& Interstitial();
  static RewardedEvents& Rewarded();
  static BannerEvents& Banner();
};

class MaxSdk : public MaxSdkBase {
 public:
  /// Kept in memory only; never logged.
  static void SetSdkKey(const std::string& sdkKey);
  /// Initialises with the key set before; OnSdkInitializedEvent follows. Without a key the
  /// call is refused with an error in the log, as the real SDK refuses it.
  static void InitializeSdk();
  static bool IsInitialized();
  static SdkConfiguration GetSdkConfiguration();

  static void CreateBanner(const std::string& adUnitIdentifier, BannerPosition position);
  static void ShowBanner(const std::string& adUnitIdentifier);
  static void HideBanner(const std::string& adUnitIdentifier);
  static void DestroyBanner(const std::string& adUnitIdentifier);
  static void SetBannerWidth(const std::string& adUnitIdentifier, float width);
  static void UpdateBannerPosition(const std::string& adUnitIdentifier, BannerPosition position);
  /// Zero for an unknown unit.
  static Rect GetBannerLayout(const std::string& adUnitIdentifier);

  static void LoadInterstitial(const std::string& adUnitIdentifier);
  static bool IsInterstitialReady(const std::string& adUnitIdentifier);
  static void ShowInterstitial(const std::string& adUnitIdentifier,
                               const std::string& placement = {},
                               const std::string& customData = {});

  static void LoadRewardedAd(const std::string& adUnitIdentifier);
  static bool IsRewardedAdReady(const std::string& adUnitIdentifier);
  static void ShowRewardedAd(const std::string& adUnitIdentifier, const std::string& placement = {},
                             const std::string& customData = {});

  /// Opens the mediation debugger overlay (F2 toggles it too).
  static void ShowMediationDebugger();
};

class MaxSdkUtils {
 public:
  /// Screen pixels per density-independent unit.
  static float GetScreenDensity();
  /// The height of an adaptive banner of `width` units.
  static float GetAdaptiveBannerHeight(float width);
  /// Banners are 320 wide on a phone and 728 on a tablet (short side of 600 units or more).
  static bool IsTablet();
};

}  // namespace engine::sdk
