/*
 * Passes event names from static callers to the analytics SDK through one registered instance.
 * Send finds that instance, and its LogScreen filters, logs and forwards the name. Start brings
 * the SDK up through FirstActivation, on the registered instance only, so Awake must have
 * registered it first.
 */
#include "ads/vireo_analytics.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/sdk/analytics_sdk.h"

using namespace engine;

namespace {

bool IsNameChar(char c) {
  // Spelled out as ASCII ranges, so the result does not vary with the C locale as std::isalnum
  // can.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

void VireoAnalytics::Send(std::string_view str) {
  VireoAnalytics* facade = Instance();
  if (!facade) throw std::logic_error("no VireoAnalytics in the scene");
  facade->LogScreen(str);
}

void VireoAnalytics::Awake() {
  // A second facade stays alive, unused.
  instance_.Register(*this);
}

void VireoAnalytics::Start() {
  if (Instance() == this) StartRoutine(FirstActivation());
}

Routine VireoAnalytics::FirstActivation() {
  InitCrashlytics();
  co_await NextFrame();
}

void VireoAnalytics::InitCrashlytics() {
  sdk::AnalyticsSdk& analytics = sdk::AnalyticsSdk::Get();
  // The real SDK may answer on a worker thread: the answer touches the SDK and the log only.
  analytics.CheckAndFixDependencies([&analytics](sdk::AnalyticsDependencyStatus status) {
    if (status == sdk::AnalyticsDependencyStatus::Available) {
      analytics.BringUp();
    } else {
      Log::Error(
          fmt::format(fmt::runtime(kDependencyError), sdk::AnalyticsDependencyStatusName(status)));
    }
  });
  analytics.SetLogLevel(sdk::AnalyticsLogLevel::Debug);
}

void VireoAnalytics::LogScreen(std::string_view str) {
  const std::string name = Filter(str);
  Log::Info(name);
  sdk::AnalyticsSdk::Get().LogEvent(name);
}

std::string VireoAnalytics::Filter(std::string_view str) {
  // Example: "1. Level 2-A!!" loses "1. " here and comes out as "Level_2_A_". A name made only of
  // these leading characters gives an empty string.
  const std::size_t start = str.find_first_not_of(". 0123456789");
  if (start == std::string_view::npos) return {};
  std::string out;
  bool inRun = false;
  for (char c : str.substr(start)) {
    // Done before the test below, so spaces count as name characters and do not collapse: two
    // spaces give "__", while "--" gives "_".
    if (c == ' ') c = '_';
    if (IsNameChar(c)) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += '_';
      inRun = true;
    }
  }
  return out;
}

void VireoAnalytics::Reflect(Reflector<VireoAnalytics>&) {}

ORCHARD_REGISTER_TYPE(VireoAnalytics, "VireoAnalytics")
