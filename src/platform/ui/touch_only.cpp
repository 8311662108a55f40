#include "platform/ui/touch_only.h"

#include "platform/content/type_registry.h"
#include "platform/input/screen.h"
#include "platform/scene/game_object.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::TouchOnly, "TouchOnly")

void TouchOnly::Awake() {
  if (Screen::profileName() == "desktop") gameObject()->SetActive(false);
}

}  // namespace engine::ui
