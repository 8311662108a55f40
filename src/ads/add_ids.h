#pragma once
// AddIds: the built-in ad identifiers and the remote configuration's address, for the whole run.
// The values are settings of the game's content (ads/ad_settings.json, read by AdSettings), not
// code; the remote configuration may replace the first five at launch. Nothing here is ever
// logged in full: ids and keys show through Shown() at most.

#include <string>
#include <string_view>

class AddIds {
 public:
  AddIds() = delete;

  /// MAX ad unit of the first (single or left) banner.
  static inline std::string AppLovinBannerId;
  /// MAX ad unit of the right banner of the dual layout.
  static inline std::string AppLovinBanner2Id;
  static inline std::string AppLovinInterstitialId;
  static inline std::string AppLovinRVId;
  /// A MAX MREC unit; never replaced remotely.
  static inline std::string AppLovinNativeBannerId;
  static inline std::string LevelPlayAppkey;
  static inline std::string AdmobAppId;
  /// The remote ad-configuration document; empty: no remote configuration. A value starting
  /// with "/" is a path on the game's server (GameServer), so a development build reaches the
  /// local dev server and --server moves it.
  static inline std::string JsonLink;
  /// Interstitial requests of a first launch that are skipped.
  static inline int AdsMissCount = 1;

  /// Every field back to its state before the settings were read (tests).
  static void Reset();

  /// A setting's address as requested: "/path" joined to the game server's base, anything else
  /// as it is.
  static std::string Address(std::string_view setting);
  /// A secret as it may appear in the log: its first few characters and an ellipsis.
  static std::string Shown(std::string_view secret);
};
