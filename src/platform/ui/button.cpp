/*
 * Raises the same onClick event for a pointer click and for a keyboard submit, checking
 * IsInteractable at the moment each one arrives.
 */
#include "platform/ui/button.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Button, "Button")

void Button::Reflect(Reflector<Button>& r) {
  r.Base<Selectable>();
  r.Field("onClick", &Button::onClick);
}

void Button::OnPointerClick(PointerEventData&) {
  if (IsInteractable()) onClick.Invoke();
}

void Button::OnSubmit() {
  if (IsInteractable()) onClick.Invoke();
}

}  // namespace engine::ui
