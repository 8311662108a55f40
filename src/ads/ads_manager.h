#pragma once

#include <string>

/// The one door from game code to ads and analytics. Every call swallows its failures, so an ad
/// problem never breaks the game action that asked for it.
class AdsManager {
 public:
  AdsManager() = delete;

  static void Interstitial_Ad();
  /// Reports a screen event.
  static void Analytics(const std::string& str);
};
