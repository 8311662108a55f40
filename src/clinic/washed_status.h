#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Marks a patient whose washing task is done, so the washing panel is not offered again.
class Washed_status : public engine::Behaviour {
 public:
  bool Washed = false;

  static void Reflect(engine::Reflector<Washed_status>& r);
};
