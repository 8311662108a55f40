#pragma once
// AdSettings: the ad framework's built-in settings, read from the game's content
// (ads/ad_settings.json) into AddIds, Adds::AdmobAppId, SdkKeyManager::Sdk_Keys and the country
// lookup's endpoints. Read once per run, before the first component needs them; a bad file is an
// error that leaves every setting empty (no remote configuration, no lookup), never a crash.
//
//   { "AppLovinBannerId": "4f1c2b9a7d3e6a10", ..., "JsonLink": "/ads/remote_config.json",
//     "AdsMissCount": 1, "IpEchoUrl": "/ads/ip.txt", "GeoLocationUrl": "/ads/geo/",
//     "Sdk_Keys": [{"AccountName": "...", "sdkKey": "<86 characters>"}, ...] }

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/result.h"

class AdSettings {
 public:
  AdSettings() = delete;

  static constexpr std::string_view kFolder = "ads";
  static constexpr std::string_view kName = "ad_settings";

  /// The IP-echo endpoint (plain-text answer) and the geolocation base, ending in "/".
  static inline std::string IpEchoUrl;
  static inline std::string GeoLocationUrl;

  /// Reads the shipped settings unless this run already did; logs a failure once.
  static void EnsureLoaded();
  /// Applies a settings document; on error nothing changes.
  static engine::Result<void> Apply(std::string_view text, std::string_view label);
  /// Everything back to unread (tests).
  static void Reset();

 private:
  static inline bool loaded_ = false;
};
