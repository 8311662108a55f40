/*
 * Switches the gun object on when asked and off when this component is disabled; when currentGun
 * yields null, either call leaves everything as it was.
 */
#include "weapons/gun_inventory.h"

#include "platform/content/type_registry.h"

void GunInventory::EnableWeapon() {
  if (engine::GameObject* gun = currentGun.Get()) gun->SetActive(true);
}

void GunInventory::OnDisable() {
  if (engine::GameObject* gun = currentGun.Get()) gun->SetActive(false);
}

void GunInventory::Reflect(engine::Reflector<GunInventory>& r) {
  r.Field("currentGun", &GunInventory::currentGun);
  r.Method("EnableWeapon", &GunInventory::EnableWeapon);
}

ORCHARD_REGISTER_TYPE(GunInventory, "GunInventory")
