#pragma once

#include <functional>
#include <string>

/// The one door from game code to ads and analytics. Every call but ProbabilityCheck,
/// Privacy_Policy and Unload_Resources swallows its failures (no orchestrator alive included),
/// so an ad problem never breaks the game action that asked for it.
class AdsManager {
 public:
  AdsManager() = delete;

  static void Interstitial_Ad();
  /// An interstitial behind the loading overlay after `time` s of real time; with
  /// `ConsiderTime` the game clock stands still meanwhile.
  static void Interstitial_Ad_WithAdLoading(float time, bool ConsiderTime);
  /// A rewarded ad; `m_Reward` runs once when it is earned (at once when no ad is ready). None
  /// keeps the reward still pending from an earlier request.
  static void Rewarded_Ad(std::function<void()> m_Reward = {});
  /// Reports a screen event.
  static void Analytics(const std::string& str);
  static void Rate_Us();
  /// The native rating dialog; with `hasProbility` only half of the time.
  static void ShowNativeRating(bool hasProbility);
  /// True with probability `val`.
  static bool ProbabilityCheck(float val);
  static void Privacy_Policy(const std::string& link);
  static void MoreGames();
  static void RestrictAppOpen();
  /// Assets are freed when their last holder lets go; there is no collector to run.
  static void Unload_Resources() {}

  /// Interstitial requests that reached the facade since start-up, decided or not.
  static int InterstitialRequests();
  /// Reports of `event` since start-up.
  static int AnalyticsReports(const std::string& event);
};
