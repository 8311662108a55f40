#pragma once
// TouchOnly: its object shows only on a touch profile (phone, tablet). On the desktop profile it
// hides itself when first active: an on-screen joystick has keys to stand for it there, and at
// small window sizes it would cover the buttons beside it.

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class TouchOnly : public Behaviour {
 public:
  void Awake() override;

  static void Reflect(Reflector<TouchOnly>&) {}
};

}  // namespace engine::ui
