/*
 * Registers LayoutElement as a content type and binds the three settings that a layout group reads
 * from a child by name.
 */
#include "platform/ui/layout_element.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::LayoutElement, "LayoutElement")

void LayoutElement::Reflect(Reflector<LayoutElement>& r) {
  r.Field("ignoreLayout", &LayoutElement::ignoreLayout);
  r.Field("preferredWidth", &LayoutElement::preferredWidth);
  r.Field("preferredHeight", &LayoutElement::preferredHeight);
}

}  // namespace engine::ui
