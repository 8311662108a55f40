/*
 * Taking the scalpel enables it in the hand, counts the use under "scalp" toward the next
 * interstitial and destroys the pick-up.
 */
#include "interaction/scalpel.h"

#include "interaction/tool_usage_tracker.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void Scalpel::Execute() {
  ToolsManager::Instance()->EnableTool(ToolsTitles::Scalpel);
  ToolUsageTracker::Instance()->UseTool("scalp");
  engine::Destroy(gameObject());
}

void Scalpel::Reflect(engine::Reflector<Scalpel>& r) { r.Base<Interactible>(); }

ORCHARD_REGISTER_TYPE(Scalpel, "Scalpel")
