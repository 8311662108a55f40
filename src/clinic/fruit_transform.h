#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"

namespace engine {
template <class T>
class Reflector;
}

/// The local pose at which a patient template hangs under the hook's spawn point.
class Fruit_Transform : public engine::Behaviour {
 public:
  engine::Vec3 pos{0.f};
  /// Euler angles in degrees.
  engine::Vec3 rot{0.f};

  static void Reflect(engine::Reflector<Fruit_Transform>& r);
};
