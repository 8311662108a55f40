#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// A spray volume of the checkpoint mode: sets the called character's `isCleaning`.
class WaterGun : public engine::Behaviour {
 public:
  void OnTriggerStay(engine::Collider& other) override;

  static void Reflect(engine::Reflector<WaterGun>& r);
};
