#include "ads/ads_manager.h"

// No ad framework is wired yet: requests and reports go nowhere, and nothing can fail.
void AdsManager::Interstitial_Ad() {}

void AdsManager::Analytics(const std::string&) {}
