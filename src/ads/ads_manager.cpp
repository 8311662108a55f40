/*
 * Forwards game-side ad requests to the AddsCalling instance and keeps two in-process counts,
 * interstitial requests and analytics reports, that can be read back. Most calls go through
 * Swallow, which looks the instance up afresh each time and turns an exception into a log warning.
 * Both counts are raised before forwarding, so they include requests that were then dropped or
 * failed.
 */
#include "ads/ads_manager.h"

#include <exception>
#include <map>

#include "ads/adds_calling.h"
#include "ads/vireo_analytics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"

using namespace engine;

namespace {

int interstitialRequests = 0;

std::map<std::string, int, std::less<>>& Reports() {
  static std::map<std::string, int, std::less<>> reports;
  return reports;
}

/// Runs `call` on the orchestrator; a missing one or a throwing call is dropped.
template <class F>
void Swallow(const char* what, F&& call) {
  // The instance lookup sits inside the try too, so a throw from it is logged and dropped like one
  // from `call`.
  try {
    AddsCalling* calling = AddsCalling::Instance();
    if (calling == nullptr) return;
    call(*calling);
  } catch (const std::exception& e) {
    Log::Warning("AdsManager::{} failed: {}", what, e.what());
  } catch (...) {
    Log::Warning("AdsManager::{} failed", what);
  }
}

}  // namespace

void AdsManager::Interstitial_Ad() {
  ++interstitialRequests;
  Swallow("Interstitial_Ad", [](AddsCalling& c) { c.ShowAds(); });
}

void AdsManager::Interstitial_Ad_WithAdLoading(float time, bool ConsiderTime) {
  ++interstitialRequests;
  Swallow("Interstitial_Ad_WithAdLoading",
          [&](AddsCalling& c) { c.ShowAdsWithADLoading(time, ConsiderTime); });
}

void AdsManager::Rewarded_Ad(std::function<void()> m_Reward) {
  Swallow("Rewarded_Ad", [&](AddsCalling& c) { c.ShowRewardedAds(std::move(m_Reward)); });
}

void AdsManager::Analytics(const std::string& str) {
  // operator[] starts a new event at 0, so its first report reads back as 1.
  ++Reports()[str];
  try {
    VireoAnalytics::Send(str);
  } catch (...) {  // an analytics failure never breaks the game action that reported it
  }
}

void AdsManager::Rate_Us() {
  Swallow("Rate_Us", [](AddsCalling& c) { c.ShowRating(); });
}

void AdsManager::ShowNativeRating(bool hasProbility) {
  Swallow("ShowNativeRating", [&](AddsCalling& c) {
    // With `hasProbility` false the test short-circuits: no random number is drawn and the dialog
    // is requested every time.
    if (!hasProbility || Random::value() < 0.5f) c.ShowNativeRating();
  });
}

bool AdsManager::ProbabilityCheck(float val) { return Random::value() < val; }

void AdsManager::Privacy_Policy(const std::string& link) {
  if (AddsCalling* calling = AddsCalling::Instance()) calling->OpenPrivacyPolicy(link);
}

void AdsManager::MoreGames() {
  Swallow("MoreGames", [](AddsCalling& c) { c.MoreGames(); });
}

void AdsManager::RestrictAppOpen() {
  Swallow("RestrictAppOpen", [](AddsCalling& c) { c.RestrictAppOpenOnClickedEvents(); });
}

int AdsManager::InterstitialRequests() { return interstitialRequests; }

int AdsManager::AnalyticsReports(const std::string& event) {
  // find rather than operator[], so asking about an unreported event gives 0 without adding an
  // entry.
  const auto it = Reports().find(event);
  return it == Reports().end() ? 0 : it->second;
}
