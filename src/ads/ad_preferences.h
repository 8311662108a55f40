#pragma once
// The ad preferences the orchestration decides by, read from the live Adds (with the values it
// starts with when none is alive yet) and from AddIds.

#include <string>

namespace ad_preferences {

/// The ads-disabled switch is on.
bool AdsDisabled();
/// The in-house fallback ads may show.
bool InhouseAllowed();
/// Only every second interstitial request is served; the in-game timer is off.
bool EverySecondInterstitial();
/// Full-screen ads ask the MAX adapter first.
bool MaxFirst();
/// Banners are shown by the MAX adapter.
bool BannerMaxFirst();
enum class Layout { TopBanner, SmartBanner, None };
Layout BannerLayout();
/// The interstitial requests of a first launch still to be skipped.
int& AdsMissCount();
std::string AdmobAppId();
/// The active scene is the first scene of the build.
bool InFirstScene();

}  // namespace ad_preferences
