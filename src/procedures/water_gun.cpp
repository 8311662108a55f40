/*
 * Passes each collider that stays in the spray volume to spray::Touch, naming NPC::isCleaning as
 * the member concerned.
 */
#include "procedures/water_gun.h"

#include "checkpoint/npc.h"
#include "platform/content/type_registry.h"
#include "procedures/spray_trigger.h"

void WaterGun::OnTriggerStay(engine::Collider& other) { spray::Touch(other, &NPC::isCleaning); }

void WaterGun::Reflect(engine::Reflector<WaterGun>&) {}

ORCHARD_REGISTER_TYPE(WaterGun, "WaterGun")
