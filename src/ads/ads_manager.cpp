#include "ads/ads_manager.h"

// No ad framework is wired yet: requests and reports go nowhere, and nothing can fail.
namespace {
int interstitialRequests = 0;
}

void AdsManager::Interstitial_Ad() { ++interstitialRequests; }

int AdsManager::InterstitialRequests() { return interstitialRequests; }

void AdsManager::Analytics(const std::string&) {}
