/*
 * Checks the screen profile once, in Awake, so a later change of profile neither hides nor shows
 * the object.
 */
#include "platform/ui/touch_only.h"

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/view/screen.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::TouchOnly, "TouchOnly")

void TouchOnly::Awake() {
  if (Screen::profileName() == "desktop") gameObject()->SetActive(false);
}

}  // namespace engine::ui
