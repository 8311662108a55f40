/*
 * Taking the spray enables the BeardSpray tool in the hand and destroys this pick-up; selling it
 * just adds a fixed amount of cash.
 */
#include "interaction/beard_spray.h"

#include "clinic/game_economy.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void BeardSpray::Execute() {
  Interactible::Execute();
  ToolsManager::Instance()->EnableTool(ToolsTitles::BeardSpray);
  // ToolsManager spawns a pick-up from the tool's own prefab on a drop.
  engine::Destroy(gameObject());
}

void BeardSpray::SellItem() { GameEconomy::Instance()->AddCash(kSalePrice); }

void BeardSpray::Reflect(engine::Reflector<BeardSpray>& r) {
  r.Base<Interactible>();
  r.Field("price", &BeardSpray::price);
  r.Method("SellItem", &BeardSpray::SellItem);
}

ORCHARD_REGISTER_TYPE(BeardSpray, "BeardSpray")
