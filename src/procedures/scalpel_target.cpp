/*
 * Registers the incision's two end points as fields, so that content can set them on each patient.
 */
#include "procedures/scalpel_target.h"

#include "platform/content/type_registry.h"

void Scalpel_target::Reflect(engine::Reflector<Scalpel_target>& r) {
  r.Field("cut_start_transfom", &Scalpel_target::cut_start_transfom);
  r.Field("cut_End_transfom", &Scalpel_target::cut_End_transfom);
}

ORCHARD_REGISTER_TYPE(Scalpel_target, "Scalpel_target")
