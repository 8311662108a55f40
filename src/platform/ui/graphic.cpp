/*
 * Registers the Graphic type and exposes its colour and raycast flag as named fields for
 * reflection.
 */
#include "platform/ui/graphic.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Graphic, "Graphic")

void Graphic::Reflect(Reflector<Graphic>& r) {
  r.Field("color", &Graphic::color);
  r.Field("raycastTarget", &Graphic::raycastTarget);
}

}  // namespace engine::ui
