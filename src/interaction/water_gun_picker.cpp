/*
 * Turns a pickup into the water gun in hand: the base class's Execute runs first, then the manager
 * enables the tool and the pickup is destroyed. Selling is a separate call that adds cash.
 */
#include "interaction/water_gun_picker.h"

#include "clinic/game_economy.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void WaterGunPicker::Execute() {
  Interactible::Execute();
  ToolsManager::Instance()->EnableTool(ToolsTitles::waterGun);
  engine::Destroy(gameObject());
}

void WaterGunPicker::SellItem() { GameEconomy::Instance()->AddCash(kSalePrice); }

void WaterGunPicker::Reflect(engine::Reflector<WaterGunPicker>& r) {
  r.Base<Interactible>();
  r.Field("price", &WaterGunPicker::price);
  r.Method("SellItem", &WaterGunPicker::SellItem);
}

ORCHARD_REGISTER_TYPE(WaterGunPicker, "WaterGunPicker")
