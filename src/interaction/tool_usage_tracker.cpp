/*
 * Keeps a separate count for each tool and asks for an interstitial at every third use.
 */
#include "interaction/tool_usage_tracker.h"

#include "ads/ads_manager.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"

void ToolUsageTracker::UseTool(const std::string& toolType) {
  // Looking up with find keeps an unknown name from being added as a new entry.
  auto it = toolUsage.find(toolType);
  if (it == toolUsage.end()) {
    engine::Log::Warning("Invalid tool type: " + toolType);
    return;
  }
  int& count = it->second;
  ++count;
  if (count < 3) {
    engine::Log::Info("{0} used {1} time(s)", toolType, count);
    return;
  }
  engine::Log::Info(toolType + " 3 tries complete");
  // Uses 1 and 2 are only logged; use 3 starts over, so the next ad comes at use 6.
  count = 0;
  AdsManager::Interstitial_Ad();
}

void ToolUsageTracker::Reflect(engine::Reflector<ToolUsageTracker>& r) {
  r.Method("UseTool", &ToolUsageTracker::UseTool);
}

ORCHARD_REGISTER_TYPE(ToolUsageTracker, "ToolUsageTracker")
