#pragma once

#include "platform/event/event.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Runs its scene-configured calls when the pointer presses this object's collider.
class OnMouseDownEvents : public engine::Behaviour {
 public:
  engine::Event<> OnClick;

  void OnMouseDown() override;

  static void Reflect(engine::Reflector<OnMouseDownEvents>& r);
};
