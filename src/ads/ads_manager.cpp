#include "ads/ads_manager.h"

// No ad framework is wired yet: requests and reports go nowhere, and nothing can fail.

#include <map>

namespace {
int interstitialRequests = 0;
std::map<std::string, int, std::less<>>& Reports() {
  static std::map<std::string, int, std::less<>> reports;
  return reports;
}
}  // namespace

void AdsManager::Interstitial_Ad() { ++interstitialRequests; }

int AdsManager::InterstitialRequests() { return interstitialRequests; }

void AdsManager::Analytics(const std::string& str) { ++Reports()[str]; }

int AdsManager::AnalyticsReports(const std::string& event) {
  const auto it = Reports().find(event);
  return it == Reports().end() ? 0 : it->second;
}
