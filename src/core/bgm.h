#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Keeps the background music playing across scene changes.
class BGM : public engine::Behaviour {
 public:
  void Start() override;

  static void Reflect(engine::Reflector<BGM>& r);
};
