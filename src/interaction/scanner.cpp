/*
 * Taking the scanner just destroys the object: it enables no tool and counts no use; selling it
 * adds kSalePrice to the cash.
 */
#include "interaction/scanner.h"

#include "clinic/game_economy.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"

void Scanner::Execute() { engine::Destroy(gameObject()); }

void Scanner::SellItem() { GameEconomy::Instance()->AddCash(kSalePrice); }

void Scanner::Reflect(engine::Reflector<Scanner>& r) {
  r.Base<Interactible>();
  r.Field("price", &Scanner::price);
  r.Method("SellItem", &Scanner::SellItem);
}

ORCHARD_REGISTER_TYPE(Scanner, "Scanner")
