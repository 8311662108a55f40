#include "platform/ui/toggle.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Toggle, "Toggle")
ORCHARD_REGISTER_TYPE(engine::ui::ToggleGroup, "ToggleGroup")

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
