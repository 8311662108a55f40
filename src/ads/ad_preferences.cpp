/*
 * Answers the orchestration's yes/no questions by reading the live Adds on every call, so a
 * changed preference counts from the next question on.
 */
#include "ads/ad_preferences.h"

#include "ads/add_ids.h"
#include "ads/adds.h"
#include "platform/scene/scene.h"

namespace ad_preferences {
// Before the first Adds exists, the values an Adds starts with hold.
bool AdsDisabled() {
  const Adds* a = Adds::Instance();
  return a && a->DisableAds == Adds::Status::Yes;
}
bool InhouseAllowed() {
  const Adds* a = Adds::Instance();
  return !a || a->DisableInhouse == Adds::Status::No;
}
bool EverySecondInterstitial() {
  const Adds* a = Adds::Instance();
  return a && a->Ads == Adds::AdsPercentage::P50;
}
bool MaxFirst() {
  const Adds* a = Adds::Instance();
  return a && a->PrefKey == Adds::AdPrefKey::Max;
}
bool BannerMaxFirst() {
  const Adds* a = Adds::Instance();
  return a && a->BannerPrefKey == Adds::AdPrefKey::Max;
}

// Translates the enum of Adds into this header's own, so callers need not include Adds; a value
// outside the enum also ends as None.
Layout BannerLayout() {
  const Adds* a = Adds::Instance();
  if (!a) return Layout::None;
  switch (a->Banner) {
    case Adds::BannerType::TopBanner:
      return Layout::TopBanner;
    case Adds::BannerType::SmartBanner:
      return Layout::SmartBanner;
    case Adds::BannerType::None:
      break;
  }
  return Layout::None;
}

// Returned by reference because AddsCalling::CanShowInterstitialAd counts it down in place.
int& AdsMissCount() { return AddIds::AdsMissCount; }
std::string AdmobAppId() { return Adds::AdmobAppId; }

// Without an active scene the answer is no.
bool InFirstScene() {
  const engine::Scene* scene = engine::SceneManager::GetActiveScene();
  return scene != nullptr && scene->buildIndex() == 0;
}

}  // namespace ad_preferences
