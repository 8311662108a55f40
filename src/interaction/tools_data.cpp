/*
 * Lets scene content fill in the tool entries that ToolsManager keeps in its toolsData list.
 */
#include "interaction/tools_data.h"

#include "platform/content/type_registry.h"

void ToolsData::Reflect(engine::Reflector<ToolsData>& r) {
  r.Field("toolInHand", &ToolsData::toolInHand);
  r.Field("prefebTool", &ToolsData::prefebTool);
  r.Field("detectionObject", &ToolsData::detectionObject);
  r.Field("tool", &ToolsData::tool);
}

ORCHARD_REGISTER_TYPE(ToolsData, "ToolsData")
