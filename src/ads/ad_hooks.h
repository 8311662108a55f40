#pragma once
// The ad settings' calls into the orchestration and the mediation adapters, which sit above
// them. Each hook is set by the component that answers it while it lives (AddsCalling,
// VireoTimer, the adapters) and is empty otherwise: an empty hook skips the call, as a missing
// component would.

#include <functional>

struct AdHooks {
  /// AddsCalling::HideAllAds.
  static inline std::function<void()> HideAllAds;
  /// AddsCalling::ShowBanner.
  static inline std::function<void()> ShowBanner;
  /// VireoTimer::getTimeFromJson(time, coolDownTime), only while a VireoTimer exists.
  static inline std::function<void(float, float)> TimerFromJson;
  /// AppLovinAdsManager::LoadAds and LevelPlayAdsManager::LoadAds.
  static inline std::function<void()> ReloadAdapters;

  static void Reset() {
    HideAllAds = nullptr;
    ShowBanner = nullptr;
    TimerFromJson = nullptr;
    ReloadAdapters = nullptr;
  }
};
