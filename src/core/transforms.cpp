/*
 * Registers the shared HUD references and the two side lists by name, so that a scene can fill
 * what other code reaches through Instance().
 */
#include "core/transforms.h"

#include "platform/content/type_registry.h"

void Transforms::Reflect(engine::Reflector<Transforms>& r) {
  r.Field("wash_slider", &Transforms::wash_slider);
  r.Field("PErcentage_text", &Transforms::PErcentage_text);
  r.Field("proptext", &Transforms::proptext);
  r.Field("Left_Side_Transfoms", &Transforms::Left_Side_Transfoms);
  r.Field("Right_Side_Transfoms", &Transforms::Right_Side_Transfoms);
}

ORCHARD_REGISTER_TYPE(Transforms, "Transforms")
