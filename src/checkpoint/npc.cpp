/*
 * Registers NPC as a content type and reflects its two flags by name.
 */
#include "checkpoint/npc.h"

#include "platform/content/type_registry.h"

void NPC::Reflect(engine::Reflector<NPC>& r) {
  r.Field("isCleaning", &NPC::isCleaning);
  r.Field("isBeardEnhancing", &NPC::isBeardEnhancing);
}

ORCHARD_REGISTER_TYPE(NPC, "NPC")
