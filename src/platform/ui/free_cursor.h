#pragma once
// FreeCursor: while its object shows, the mouse cursor stays free (not captured for looking), so
// the panel's buttons can be pointed at: a dialogue that does not take the player's controls.

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class FreeCursor : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<FreeCursor>&) {}

 private:
  bool requested_ = false;
};

}  // namespace engine::ui
