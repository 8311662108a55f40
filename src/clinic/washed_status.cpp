/*
 * Registers the washed flag by name; Activate_Gun_UI reads it to skip finished patients.
 */
#include "clinic/washed_status.h"

#include "platform/content/type_registry.h"

void Washed_status::Reflect(engine::Reflector<Washed_status>& r) {
  r.Field("Washed", &Washed_status::Washed);
}

ORCHARD_REGISTER_TYPE(Washed_status, "Washed_status")
