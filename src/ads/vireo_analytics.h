#pragma once
// VireoAnalytics: the one way events reach the analytics SDK (engine::sdk::AnalyticsSdk). It brings
// the SDK up when first activated, cleans each event name into the back end's character set, logs
// it and hands it over at once; it queues and counts nothing. Game code goes through
// AdsManager::Analytics, which swallows failures; the names are in analytics_events.h.

#include <string>
#include <string_view>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/registered_instance.h"

namespace engine {
template <class T>
class Reflector;
}

class VireoAnalytics : public engine::Behaviour {
 public:
  static constexpr std::string_view kDependencyError =
      "Could not resolve all Firebase dependencies: {0}";

  /// The live facade: the first one created; null before it.
  static VireoAnalytics* Instance() { return instance_.Registered(); }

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

  static inline engine::RegisteredInstance<VireoAnalytics> instance_;
};
