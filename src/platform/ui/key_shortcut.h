#pragma once
// KeyShortcut: a key that submits the control on its object, as Enter would if that control were
// selected (Escape on a Back button, a letter on a HUD button). The key acts only while the
// control is reachable (event_system.h), so a panel over it, or its screen being hidden, keeps
// the key from reaching it.

#include "platform/input/key_code.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class KeyShortcut : public Behaviour {
 public:
  KeyCode key = KeyCode::None;

  static void Reflect(Reflector<KeyShortcut>& r);
};

}  // namespace engine::ui
