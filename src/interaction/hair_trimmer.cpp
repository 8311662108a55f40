/*
 * Taking the trimmer destroys it without putting a tool in the hand or running the base Execute;
 * selling it adds a fixed amount of cash.
 */
#include "interaction/hair_trimmer.h"

#include "clinic/game_economy.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void HairTrimmer::Execute() { engine::Destroy(gameObject()); }

void HairTrimmer::SellItem() { GameEconomy::Instance()->AddCash(kSalePrice); }

void HairTrimmer::Reflect(engine::Reflector<HairTrimmer>& r) {
  r.Base<Interactible>();
  r.Field("price", &HairTrimmer::price);
  r.Method("SellItem", &HairTrimmer::SellItem);
}

ORCHARD_REGISTER_TYPE(HairTrimmer, "HairTrimmer")
