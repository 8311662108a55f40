#pragma once
// The mediation adapters' contract. The orchestrator (AddsCalling) never talks to an SDK: it
// asks an adapter whether a full-screen ad is ready and tells it to show one, to reload, and to
// lay out or remove its banners.

#include <string>

class IAdsInterface {
 public:
  virtual ~IAdsInterface() = default;

  virtual bool IsInterstitialLoaded() = 0;
  /// Shows the loaded interstitial; nothing when none is ready.
  virtual void ShowInterstitial() = 0;
  virtual bool IsRewardedLoaded() = 0;
  /// Shows the loaded rewarded ad; nothing when none is ready. The adapter reports the reward
  /// through AddsCalling::ClaimReward.
  virtual void ShowRewarded() = 0;
};

/// What the orchestrator needs of an adapter beyond the shows. Its reload sequence ends by
/// clearing VireoTimer::IsAdPlaying and reopening AddsCalling::CanShowAppOpen.
class IAdsAdapter : public IAdsInterface {
 public:
  virtual void LoadAds() = 0;
  /// Lays out the banners the settings ask for.
  virtual void ShowBanner() = 0;
  /// Only the left / right unit of a pair; an adapter with one banner shows that one.
  virtual void CreateLeftBanner() { ShowBanner(); }
  virtual void CreateRightBanner() { ShowBanner(); }
  /// Destroys every banner of this adapter.
  virtual void HideBanner() = 0;
  /// Destroys the one banner unit `id` (an adapter with a single banner destroys that one).
  virtual void HideBanner(const std::string& id) {
    (void)id;
    HideBanner();
  }
  virtual void HideNativeBanner() {}
  /// Native placements are served by in-house ads; a network that has a native format shows it.
  virtual void ShowNativeBanner() {}
};

enum class AdsNetwork { AppLovin, LevelPlay };

/// Where adapters make themselves known: each registers on creation and leaves on destruction.
class AdsAdapters {
 public:
  AdsAdapters() = delete;
  static void Register(AdsNetwork network, IAdsAdapter* adapter);
  /// Forgets `adapter` wherever it is registered.
  static void Unregister(const IAdsAdapter* adapter);
  /// Null when no adapter of that network is alive.
  static IAdsAdapter* Get(AdsNetwork network);
};
