#pragma once

#include "core/singleton.h"

namespace engine {
template <class T>
class Reflector;
}

/// Grabs loose physics objects in the checkpoint mode.
class PhysicsPickup : public Singleton<PhysicsPickup> {
 public:
  /// Something grabbable is aimed at (or is held).
  bool can_Pick = false;

  static void Reflect(engine::Reflector<PhysicsPickup>& r);
};
