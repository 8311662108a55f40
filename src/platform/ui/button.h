#pragma once
// Button: onClick runs on a click (press and release on the button), or on Enter while it is
// selected, while it is interactable.

#include "platform/event/event.h"
#include "platform/ui/selectable.h"

namespace engine::ui {

class Button : public Selectable {
 public:
  Event<> onClick;

  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;

  static void Reflect(Reflector<Button>& r);
};

}  // namespace engine::ui
