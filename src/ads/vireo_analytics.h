#pragma once
// VireoAnalytics: the one way events reach the analytics SDK. It brings the SDK up when first
// activated, cleans each event name into the back end's character set, logs it and hands it over
// at once; it queues and counts nothing. Game code goes through AdsManager::Analytics, which
// swallows failures; the names are in analytics_events.h.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// The three operations of the analytics SDK the facade uses, and its log level.
class AnalyticsBackend {
 public:
  virtual ~AnalyticsBackend() = default;
  /// Checks and, where it can, fixes the SDK's dependencies. `done` (possibly on another thread)
  /// gets whether they are available and the status's name.
  virtual void CheckAndFixDependencies(
      std::function<void(bool available, std::string status)> done) = 0;
  /// Fetches the default app, which brings the SDK up.
  virtual void FetchDefaultApp() = 0;
  virtual void SetDebugLogLevel() = 0;
  virtual void LogEvent(std::string_view name) = 0;
};

class VireoAnalytics : public engine::Behaviour {
 public:
  static constexpr std::string_view kDependencyError =
      "Could not resolve all Firebase dependencies: {0}";

  /// The live facade: the first one created; null before it.
  static VireoAnalytics* Instance() { return instance_.Get(); }

  /// Where events go; without one they reach only the debug log.
  static void SetBackend(std::shared_ptr<AnalyticsBackend> backend);
  static const std::shared_ptr<AnalyticsBackend>& Backend();

  /// AdsManager::Analytics's way in: LogScreen on the live facade, throwing std::logic_error when
  /// there is none (the event is lost; the caller swallows it).
  static void Send(std::string_view str);

  void Awake() override;
  void Start() override;

  /// Cleans `str`, logs the cleaned name and sends it as an event without parameters.
  void LogScreen(std::string_view str);
  /// The back end's name rule: the leading run of '.', digits and spaces goes, spaces become '_',
  /// and every run of other characters outside [A-Za-z0-9_] becomes one '_'.
  static std::string Filter(std::string_view str);
  void InitCrashlytics();

  static void Reflect(engine::Reflector<VireoAnalytics>& r);

 private:
  engine::Routine FirstActivation();

  static inline engine::Ref<VireoAnalytics> instance_;
};
