/*
 * Finds a group's toggles by searching for those that refer to it, so there is no member list to
 * keep up to date.
 */
#include "platform/ui/toggle_group.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/ui/toggle.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::ToggleGroup, "ToggleGroup")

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
  // Skips the allowSwitchOff rule, so the group can end with none on; each toggle that was on
  // notifies.
  for (Toggle* t : Toggles()) t->SetIsOn(false);
}

}  // namespace engine::ui
