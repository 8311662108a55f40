#include "ads/vireo_analytics.h"

#include <fmt/format.h>

#include <stdexcept>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"

using namespace engine;

namespace {

std::shared_ptr<AnalyticsBackend>& BackendSlot() {
  static std::shared_ptr<AnalyticsBackend> backend;
  return backend;
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

void VireoAnalytics::SetBackend(std::shared_ptr<AnalyticsBackend> backend) {
  BackendSlot() = std::move(backend);
}

const std::shared_ptr<AnalyticsBackend>& VireoAnalytics::Backend() { return BackendSlot(); }

void VireoAnalytics::Send(std::string_view str) {
  VireoAnalytics* facade = Instance();
  if (!facade) throw std::logic_error("no VireoAnalytics in the scene");
  facade->LogScreen(str);
}

void VireoAnalytics::Awake() {
  if (!instance_) instance_ = Ref<VireoAnalytics>(this);
}

void VireoAnalytics::Start() { StartRoutine(FirstActivation()); }

Routine VireoAnalytics::FirstActivation() {
  InitCrashlytics();
  co_await NextFrame();
}

void VireoAnalytics::InitCrashlytics() {
  std::shared_ptr<AnalyticsBackend> backend = Backend();
  if (!backend) return;
  // The answer may come on the SDK's worker thread: it touches the SDK and the log only.
  backend->CheckAndFixDependencies(
      [weak = std::weak_ptr(backend)](bool available, std::string status) {
        const std::shared_ptr<AnalyticsBackend> sdk = weak.lock();
        if (!sdk) return;
        if (available) {
          sdk->FetchDefaultApp();
        } else {
          Log::Error(fmt::format(fmt::runtime(kDependencyError), status));
        }
      });
  backend->SetDebugLogLevel();
}

void VireoAnalytics::LogScreen(std::string_view str) {
  const std::string name = Filter(str);
  Log::Info(name);
  if (const std::shared_ptr<AnalyticsBackend>& backend = Backend()) backend->LogEvent(name);
}

std::string VireoAnalytics::Filter(std::string_view str) {
  const std::size_t start = str.find_first_not_of(". 0123456789");
  if (start == std::string_view::npos) return {};
  std::string out;
  bool inRun = false;
  for (char c : str.substr(start)) {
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
