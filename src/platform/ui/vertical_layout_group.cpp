/*
 * Registers the type and reflects only the base fields; the stacking itself comes from
 * LayoutGroup.
 */
#include "platform/ui/vertical_layout_group.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::VerticalLayoutGroup, "VerticalLayoutGroup")

void VerticalLayoutGroup::Reflect(Reflector<VerticalLayoutGroup>& r) { r.Base<LayoutGroup>(); }

}  // namespace engine::ui
