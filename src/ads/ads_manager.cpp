#include "ads/ads_manager.h"

// Requests are only counted until the orchestration is wired; reports reach the analytics facade.

#include <map>

#include "ads/vireo_analytics.h"

namespace {
int interstitialRequests = 0;
std::map<std::string, int, std::less<>>& Reports() {
  static std::map<std::string, int, std::less<>> reports;
  return reports;
}
}  // namespace

void AdsManager::Interstitial_Ad() { ++interstitialRequests; }

int AdsManager::InterstitialRequests() { return interstitialRequests; }

void AdsManager::Analytics(const std::string& str) {
  ++Reports()[str];
  try {
    VireoAnalytics::Send(str);
  } catch (...) {  // an analytics failure never breaks the game action that reported it
  }
}

int AdsManager::AnalyticsReports(const std::string& event) {
  const auto it = Reports().find(event);
  return it == Reports().end() ? 0 : it->second;
}
