/*
 * Records analytics events in memory and as JSON lines, and answers a simulated dependency check.
 * A check posts its answer through the dispatcher and stores whether it was Available, which is
 * what BringUp tests. LogEvent works independently of that: it stamps the event, warns about a
 * refused name once, hands the event to Append for the file and then stores it in events_. A
 * failed open or write ends file output for the engine's life, while events_ keeps growing.
 */
#include "platform/sdk/analytics_sdk.h"

#include <fmt/chrono.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "platform/app/application.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/sdk/sdk_dispatcher.h"

namespace engine::sdk {
namespace {

constexpr std::size_t kMaxBackEndNameLength = 40;
constexpr std::string_view kReservedPrefixes[] = {"firebase_", "google_", "ga_"};

// The length is counted in bytes and the prefix match is case-sensitive: "level_1" passes,
// "1_level" and "ga_start" do not, "GA_start" does.
bool BackEndAccepts(std::string_view name) {
  if (name.empty() || name.size() > kMaxBackEndNameLength) return false;
  const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(name.front())) return false;
  for (char c : name) {
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return std::none_of(std::begin(kReservedPrefixes), std::end(kReservedPrefixes),
                      [&](std::string_view p) { return name.starts_with(p); });
}

// Names come from game data: bytes that are not UTF-8 are replaced rather than thrown on.
std::string Dump(const nlohmann::ordered_json& value) {
  // Indent -1 keeps the value on one line, which the file's one event per line needs, and the true
  // escapes all non-ASCII characters.
  return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Quoted(const std::string& text) { return Dump(nlohmann::ordered_json(text)); }

std::string UtcNow() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto seconds = time_point_cast<std::chrono::seconds>(now);
  // The remainder is 0 to 999 and is padded to three digits, so 7 ms prints as .007.
  return fmt::format("{:%Y-%m-%dT%H:%M:%S}.{:03}Z", seconds, (now - seconds).count());
}

}  // namespace

std::string_view AnalyticsDependencyStatusName(AnalyticsDependencyStatus status) {
  switch (status) {
    case AnalyticsDependencyStatus::Available:
      return "Available";
    case AnalyticsDependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case AnalyticsDependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case AnalyticsDependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case AnalyticsDependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case AnalyticsDependencyStatus::UnavailableUpdateRequired:
      return "UnavailableUpdateRequired";
    case AnalyticsDependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case AnalyticsDependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "UnavailableOther";
}

AnalyticsSdk& AnalyticsSdk::Get() { return Engine::Current().System<AnalyticsSdk>(); }

std::filesystem::path AnalyticsSdk::EventsFile() {
  return Application::persistentDataPath() / kEventsFileName;
}

void AnalyticsSdk::CheckAndFixDependencies(std::function<void(AnalyticsDependencyStatus)> done) {
  // status_ is captured now, so a SetDependencyStatus before the answer affects only later checks.
  // checkedAvailable_ is set before done runs, so the callback can call BringUp at once.
  SdkDispatcher::Get().Post([this, status = status_, done = std::move(done)] {
    checkedAvailable_ = status == AnalyticsDependencyStatus::Available;
    if (done) done(status);
  });
}

bool AnalyticsSdk::BringUp() {
  // A later check with another status closes this gate again, but up_ stays true once set.
  if (!checkedAvailable_) {
    Log::Error("Analytics: the default app needs a dependency check that reported Available");
    return false;
  }
  up_ = true;
  return true;
}

void AnalyticsSdk::LogEvent(std::string_view name, std::vector<AnalyticsParameter> params) {
  AnalyticsEvent event{std::string(name), std::move(params), Time::realtimeSinceStartup,
                       Time::frameCount};
  if (!BackEndAccepts(name) &&
      std::find(warnedNames_.begin(), warnedNames_.end(), event.name) == warnedNames_.end()) {
    warnedNames_.push_back(event.name);
    Log::Warning("Analytics: the back end would refuse the event name {}", Quoted(event.name));
  }
  if (logLevel_ <= AnalyticsLogLevel::Debug) Log::Debug("Analytics: event {}", event.name);
  // Append has to run first, because the next line moves the event away.
  Append(event);
  events_.push_back(std::move(event));
}

void AnalyticsSdk::Append(const AnalyticsEvent& event) {
  if (fileFailed_) return;
  const std::filesystem::path path = EventsFile();
  if (!file_.is_open()) {
    // Appending keeps the lines of earlier runs, and binary mode stops '\n' from becoming "\r\n"
    // on Windows.
    file_.open(path, std::ios::app | std::ios::binary);
    if (!file_) {
      fileFailed_ = true;
      Log::Warning("Analytics: cannot write {}; events are kept in memory only", path.string());
      return;
    }
  }
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  for (const AnalyticsParameter& p : event.params) {
    // A repeated parameter name overwrites the earlier value in the file; events_ still holds
    // both.
    std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  }
  const nlohmann::ordered_json line = {{"name", event.name},
                                       {"params", std::move(params)},
                                       // Milliseconds: sums of frame times carry rounding noise.
                                       {"time", std::round(event.time * 1000.0) / 1000.0},
                                       {"frame", event.frame},
                                       {"utc", UtcNow()}};
  file_ << Dump(line) << '\n';
  // Flushing pushes the line out of the stream's buffer, so the check below sees a write error for
  // this event and not at some later one.
  file_.flush();
  if (!file_) {
    fileFailed_ = true;
    file_.close();
    Log::Warning("Analytics: writing {} failed; later events are kept in memory only",
                 path.string());
  }
}

}  // namespace engine::sdk
