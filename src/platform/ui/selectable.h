#pragma once
// Selectable: the base of controls (button, slider, toggle). A control reacts only while it is
// interactable, enabled and active, and every canvas group above allows interaction.

#include "platform/scene/behaviour.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_handler.h"

namespace engine::ui {

class Selectable : public Behaviour, public PointerHandler {
 public:
  bool interactable = true;
  /// The graphic that shows the control (tinted grey while not interactable).
  Ref<Graphic> targetGraphic;

  bool IsInteractable() const;

  static void Reflect(Reflector<Selectable>& r);
};

}  // namespace engine::ui
