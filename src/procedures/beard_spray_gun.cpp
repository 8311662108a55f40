/*
 * Passes each collider that stays in the trigger to spray::Touch, with NPC's isBeardEnhancing as
 * the member it concerns.
 */
#include "procedures/beard_spray_gun.h"

#include "checkpoint/npc.h"
#include "platform/content/type_registry.h"
#include "procedures/spray_trigger.h"

void BeardSprayGun::OnTriggerStay(engine::Collider& other) {
  spray::Touch(other, &NPC::isBeardEnhancing);
}

void BeardSprayGun::Reflect(engine::Reflector<BeardSprayGun>&) {}

ORCHARD_REGISTER_TYPE(BeardSprayGun, "BeardSprayGun")
