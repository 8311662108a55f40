/*
 * Keeps a toggle's state, its graphic and the rest of its group in step. Clicks pass through
 * OnSubmit, which applies the rules for user input, while the two setters go straight to Set and
 * skip them.
 */
#include "platform/ui/toggle.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/ui/toggle_group.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Toggle, "Toggle")

void Toggle::Reflect(Reflector<Toggle>& r) {
  r.Base<Selectable>();
  r.Field("isOn", &Toggle::isOn_);
  r.Field("group", &Toggle::group);
  r.Field("graphic", &Toggle::graphic);
  r.Field("onValueChanged", &Toggle::onValueChanged);
}

void Toggle::Awake() {
  Selectable::Awake();
  // Set returns early for an equal value, so the loaded state has to be applied to the graphic
  // here.
  if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
  if (on == isOn_) return;
  isOn_ = on;
  if (Graphic* g = graphic.Get()) g->SetEnabled(on);
  // Only turning on walks the group, so the nested Set(false) calls go no deeper. The others'
  // events run before this toggle's own.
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

}  // namespace engine::ui
