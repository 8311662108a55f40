/*
 * Registers Outline as a type and reflects the two values that shape it, colour and width.
 */
#include "platform/render/outline.h"

#include "platform/content/type_registry.h"

namespace engine {

ORCHARD_REGISTER_TYPE(Outline, "Outline")

void Outline::Reflect(Reflector<Outline>& r) {
  r.Field("outlineColor", &Outline::outlineColor);
  r.Field("outlineWidth", &Outline::outlineWidth);
}

}  // namespace engine
