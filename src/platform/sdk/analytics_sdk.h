#pragma once
// AnalyticsSdk: the desktop stand-in for the analytics SDK, with the operations the game calls.
//   AnalyticsSdk& sdk = AnalyticsSdk::Get();
//   sdk.CheckAndFixDependencies([](AnalyticsDependencyStatus s) { if (s == ...Available) ... });
//   sdk.LogEvent("ad_impression");
// The dependency check completes in a later frame through the SDK dispatcher, on the main thread
// (the real one may answer on a worker); nothing else waits. Every event, before or after the SDK
// is up, is kept for this engine and appended as one flushed JSON line to analytics_events.jsonl in
// the data folder:
//   {"name":"ad_impression","params":{},"time":12.5,"frame":750,"utc":"2026-12-26T03:10:00.123Z"}
// "time" is the engine's real time since start (the manual clock in tests). A folder that cannot
// be written is reported once; the events are still kept and the game goes on.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/runtime/engine.h"

namespace engine::sdk {

/// What the dependency check reports.
enum class AnalyticsDependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdateRequired,
  UnavailableUpdating,
  UnavailableOther,
};
std::string_view AnalyticsDependencyStatusName(AnalyticsDependencyStatus status);

/// The SDK's own log level; Debug and Verbose log every event handed over.
enum class AnalyticsLogLevel { Verbose, Debug, Info, Warning, Error, Assert };

struct AnalyticsParameter {
  std::string name;
  std::variant<std::int64_t, double, std::string> value;
};

struct AnalyticsEvent {
  std::string name;
  std::vector<AnalyticsParameter> params;
  /// Real seconds since the engine started.
  double time = 0.0;
  std::int64_t frame = 0;
};

class AnalyticsSdk final : public EngineSystem {
 public:
  static constexpr int kOrder = 500;
  static constexpr const char* kEventsFileName = "analytics_events.jsonl";

  /// The SDK of the current engine.
  static AnalyticsSdk& Get();

  /// Checks (and where it can, fixes) what the SDK needs; `done` gets the status in a later frame.
  void CheckAndFixDependencies(std::function<void(AnalyticsDependencyStatus)> done);
  /// Fetches the default app, which brings the SDK up. Refused (false, logged) unless the last
  /// check reported Available.
  bool BringUp();
  bool IsUp() const { return up_; }
  void SetLogLevel(AnalyticsLogLevel level) { logLevel_ = level; }
  AnalyticsLogLevel logLevel() const { return logLevel_; }

  /// Hands an event to the SDK. Any name is taken; one the analytics back end would refuse
  /// (empty, over 40 characters, not a letter first, other than letters, digits and '_', or a
  /// reserved prefix) is kept and written all the same, with a warning once per name.
  void LogEvent(std::string_view name, std::vector<AnalyticsParameter> params = {});

  /// The events handed over in this engine, in order.
  const std::vector<AnalyticsEvent>& events() const { return events_; }
  /// Where the events go: the data folder's analytics_events.jsonl.
  static std::filesystem::path EventsFile();

  /// What later dependency checks report (tests; a device without the SDK's services).
  void SetDependencyStatus(AnalyticsDependencyStatus status) { status_ = status; }

 private:
  void Append(const AnalyticsEvent& event);

  AnalyticsDependencyStatus status_ = AnalyticsDependencyStatus::Available;
  bool checkedAvailable_ = false;
  bool up_ = false;
  AnalyticsLogLevel logLevel_ = AnalyticsLogLevel::Info;
  std::vector<AnalyticsEvent> events_;
  std::vector<std::string> warnedNames_;
  std::ofstream file_;
  bool fileFailed_ = false;
};

}  // namespace engine::sdk
