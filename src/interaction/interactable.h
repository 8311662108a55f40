#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// An older interaction hook kept for scene content; nothing calls it.
class Interactable : public engine::Behaviour {
 public:
  virtual void Interact();

  static void Reflect(engine::Reflector<Interactable>& r);
};
