/*
 * Registers the point list as a field, so content can fill each wound.
 */
#include "procedures/stich_points.h"

#include "platform/content/type_registry.h"

void Stich_points::Reflect(engine::Reflector<Stich_points>& r) {
  r.Field("Stich_point", &Stich_points::Stich_point);
}

ORCHARD_REGISTER_TYPE(Stich_points, "Stich_points")
