#pragma once

#include <string>

/// The one door from game code to ads and analytics. Every call swallows its failures, so an ad
/// problem never breaks the game action that asked for it.
class AdsManager {
 public:
  AdsManager() = delete;

  static void Interstitial_Ad();
  /// Interstitial requests since start-up; lets callers' tests see a request was made.
  static int InterstitialRequests();
  /// Reports a screen event.
  static void Analytics(const std::string& str);
  /// Reports of `event` since start-up, in the same spirit as InterstitialRequests.
  static int AnalyticsReports(const std::string& event);
};
