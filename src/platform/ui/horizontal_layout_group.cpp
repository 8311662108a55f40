/*
 * Registers the horizontal group, which adds no reflected fields to those of its LayoutGroup base.
 */
#include "platform/ui/horizontal_layout_group.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::HorizontalLayoutGroup, "HorizontalLayoutGroup")

void HorizontalLayoutGroup::Reflect(Reflector<HorizontalLayoutGroup>& r) { r.Base<LayoutGroup>(); }

}  // namespace engine::ui
