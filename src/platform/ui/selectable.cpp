#include "platform/ui/selectable.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/toggle.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Selectable, "Selectable")
ORCHARD_REGISTER_TYPE(engine::ui::Button, "Button")
ORCHARD_REGISTER_TYPE(engine::ui::Toggle, "Toggle")
ORCHARD_REGISTER_TYPE(engine::ui::ToggleGroup, "ToggleGroup")

void Selectable::Reflect(Reflector<Selectable>& r) {
  r.Field("interactable", &Selectable::interactable);
  r.Field("targetGraphic", &Selectable::targetGraphic);
  r.Field("selectionMark", &Selectable::selectionMark);
  r.Field("firstSelected", &Selectable::firstSelected);
}

bool Selectable::IsInteractable() const {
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
  if (EventSystem* es = EventSystem::Find(); es && es->selected() == this) es->SetSelected(nullptr);
}

void Selectable::OnPointerEnter(PointerEventData&) {
  if (IsInteractable()) EventSystem::Get().SetSelected(this);
}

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

void Toggle::Reflect(Reflector<Toggle>& r) {
  r.Base<Selectable>();
  r.Field("isOn", &Toggle::isOn_);
  r.Field("group", &Toggle::group);
  r.Field("graphic", &Toggle::graphic);
  r.Field("onValueChanged", &Toggle::onValueChanged);
}

void Toggle::Awake() {
  Selectable::Awake();
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
  if (Graphic* g = graphic.Get()) g->SetEnabled(on);
  if (on && group) {
    for (Toggle* other : group->Toggles()) {
      if (other != this) other->Set(false, notify);
    }
  }
  if (notify) onValueChanged.Invoke(on);
}

void Toggle::OnPointerClick(PointerEventData&) { OnSubmit(); }

void Toggle::OnSubmit() {
  if (!IsInteractable()) return;
  // A group that must keep one on ignores a click on the one that is on.
  if (isOn_ && group && group->isActiveAndEnabled() && !group->allowSwitchOff) return;
  SetIsOn(!isOn_);
}

void ToggleGroup::Reflect(Reflector<ToggleGroup>& r) {
  r.Field("allowSwitchOff", &ToggleGroup::allowSwitchOff);
}

std::vector<Toggle*> ToggleGroup::Toggles() const {
  std::vector<Toggle*> out;
  for (Toggle* t : FindObjectsOfType<Toggle>(true)) {
    if (t->group.Get() == this) out.push_back(t);
  }
  return out;
}

bool ToggleGroup::AnyTogglesOn() const {
  for (const Toggle* t : Toggles()) {
    if (t->isOn()) return true;
  }
  return false;
}

void ToggleGroup::SetAllTogglesOff() {
  for (Toggle* t : Toggles()) t->SetIsOn(false);
}

}  // namespace engine::ui
