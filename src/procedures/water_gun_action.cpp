/*
 * Registers the water gun action and exposes its two manager references along with the base
 * action's fields.
 */
#include "procedures/water_gun_action.h"

#include "platform/content/type_registry.h"

void Water_Gun_action::Reflect(engine::Reflector<Water_Gun_action>& r) {
  r.Base<FP::Action>();
  r.Field("gm", &Water_Gun_action::gm);
  r.Field("Um", &Water_Gun_action::Um);
}

ORCHARD_REGISTER_TYPE(Water_Gun_action, "Water_Gun_action")
