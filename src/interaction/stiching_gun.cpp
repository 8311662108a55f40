/*
 * Taking the stapler enables it in the hand, counts the use under "staple" toward the next
 * interstitial and destroys the pick-up on the tray.
 */
#include "interaction/stiching_gun.h"

#include "interaction/tool_usage_tracker.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void Stiching_Gun::Execute() {
  ToolsManager::Instance()->EnableTool(ToolsTitles::Stiching_Gun);
  ToolUsageTracker::Instance()->UseTool("staple");
  engine::Destroy(gameObject());
}

void Stiching_Gun::Reflect(engine::Reflector<Stiching_Gun>& r) { r.Base<Interactible>(); }

ORCHARD_REGISTER_TYPE(Stiching_Gun, "Stiching_Gun")
