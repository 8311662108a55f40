#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Hands a model from its animation over to physics after a random 1 to 4 s.
class RagDoll : public engine::Behaviour {
 public:
  /// Seconds before the hand-over; drawn when first activated.
  float time = 0.f;
  /// Seconds of game time since then.
  float counter = 0.f;

  void Start() override;
  void Update() override;

  static void Reflect(engine::Reflector<RagDoll>& r);
};
