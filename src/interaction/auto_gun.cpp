/*
 * Taking the gun switches on the Gun1 tool in the hand and destroys this pick-up; selling it adds
 * a fixed amount of cash and leaves the object in place.
 */
#include "interaction/auto_gun.h"

#include "clinic/game_economy.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void AutoGun::Execute() {
  Interactible::Execute();
  ToolsManager::Instance()->EnableTool(ToolsTitles::Gun1);
  engine::Destroy(gameObject());
}

void AutoGun::SellItem() { GameEconomy::Instance()->AddCash(kSalePrice); }

void AutoGun::Reflect(engine::Reflector<AutoGun>& r) {
  r.Base<Interactible>();
  r.Field("price", &AutoGun::price);
  r.Method("SellItem", &AutoGun::SellItem);
}

ORCHARD_REGISTER_TYPE(AutoGun, "AutoGun")
