#pragma once
// Every analytics event the game sends, as handed to AdsManager::Analytics; none carries
// parameters. The facade cleans each text (VireoAnalytics::Filter) on its way to the back end,
// which changes only the two built names below.

#include <array>
#include <string>
#include <string_view>

namespace AnalyticsEvents {

/// The main menu's play button, after its interstitial request.
inline constexpr std::string_view Play = "Play";
/// The gameplay pause button, before its interstitial request.
inline constexpr std::string_view GamePaused = "GamePaused";
/// The gameplay restart button.
inline constexpr std::string_view Level_Restarted = "Level_Restarted";
/// The in-game ad timer ran out and requests an interstitial.
inline constexpr std::string_view Timer_Ad = "Timer_Ad";
/// An interstitial request arrived during the timer's cool-down (sic: the authors' spelling).
inline constexpr std::string_view Ad_Skiped_Due_To_Timer_Ad = "Ad_Skiped_Due_To_Timer_Ad";
/// An interstitial request passed its gates and a show (or the in-house fallback) was tried.
inline constexpr std::string_view ad_impression = "ad_impression";
/// A rewarded ad was requested, whatever came of it.
inline constexpr std::string_view ad_reward = "ad_reward";
/// The in-house full-screen ad stood in for a network ad.
inline constexpr std::string_view Inhouse_Ad_Shown = "Inhouse_Ad_Shown";
/// The player hid a banner at the price of an interstitial (P100 only).
inline constexpr std::string_view Hide_Banner = "Hide_Banner";
/// The same at the price of a rewarded ad.
inline constexpr std::string_view Hide_Banner_RV = "Hide_Banner_RV";
/// A skippable cut-scene was skipped (not the installation's first, P100); an interstitial follows.
inline constexpr std::string_view Timeline_Skipped = "Timeline_Skipped";

inline constexpr std::array kFixed{Play,
                                   GamePaused,
                                   Level_Restarted,
                                   Timer_Ad,
                                   Ad_Skiped_Due_To_Timer_Ad,
                                   ad_impression,
                                   ad_reward,
                                   Inhouse_Ad_Shown,
                                   Hide_Banner,
                                   Hide_Banner_RV,
                                   Timeline_Skipped};

/// The in-house ad slots a click can come from.
inline constexpr std::array<std::string_view, 8> kInhouseSlots{
    "TopBanner", "SmartBanner", "Icon", "Big", "Native", "InhouseAd", "AppOpen", "LevelAd"};

/// Hybrid smart-banner mode chose a single (1) or dual (2) banner: "BannerType 1", reaching the
/// back end as BannerType_1.
inline std::string BannerType(int banners) { return "BannerType " + std::to_string(banners); }

/// A tap on an in-house ad: "Video TopBanner Inhouse Clicked" while its video played, else
/// "Image ..."; the back end sees Video_TopBanner_Inhouse_Clicked.
inline std::string InhouseClicked(bool video, std::string_view slot) {
  return std::string(video ? "Video " : "Image ") + std::string(slot) + " Inhouse Clicked";
}

}  // namespace AnalyticsEvents
