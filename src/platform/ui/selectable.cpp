/*
 * Tracks whether a control can be used and ties it to the shared selection. The event system holds
 * the selected control, so this class asks it instead of keeping a flag.
 */
#include "platform/ui/selectable.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Selectable, "Selectable")

void Selectable::Reflect(Reflector<Selectable>& r) {
  r.Field("interactable", &Selectable::interactable);
  r.Field("targetGraphic", &Selectable::targetGraphic);
  r.Field("selectionMark", &Selectable::selectionMark);
  r.Field("firstSelected", &Selectable::firstSelected);
}

bool Selectable::IsInteractable() const {
  // Evaluated on each call, so a change in a group above takes effect at once.
  return interactable && isActiveAndEnabled() && EffectiveGroupState(*gameObject()).interactable;
}

bool Selectable::IsSelected() const {
  const EventSystem* es = EventSystem::Find();
  return es && es->selected() == this;
}

// A mark left on in the content would claim a selection nobody made.
void Selectable::Awake() {
  if (GameObject* mark = selectionMark.Get()) mark->SetActive(false);
}

void Selectable::OnDisable() {
  // Only the current holder clears the selection; disabling another control must leave it alone.
  if (EventSystem* es = EventSystem::Find(); es && es->selected() == this) es->SetSelected(nullptr);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  if (IsInteractable()) EventSystem::Get().SetSelected(this);
}

}  // namespace engine::ui
