/*
 * Puts the tweezers in the player's hand: the manager enables the tool, the tracker is told, and
 * the tray object is destroyed.
 */
#include "interaction/tweezer.h"

#include "interaction/tool_usage_tracker.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void Tweezer::Execute() {
  ToolsManager::Instance()->EnableTool(ToolsTitles::Tweezer);
  ToolUsageTracker::Instance()->UseTool("tweezer");
  engine::Destroy(gameObject());
}

void Tweezer::Reflect(engine::Reflector<Tweezer>& r) { r.Base<Interactible>(); }

ORCHARD_REGISTER_TYPE(Tweezer, "Tweezer")
