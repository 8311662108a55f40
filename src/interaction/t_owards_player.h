#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Marks the part of a patient that counts as facing the player.
class TOwards_player : public engine::Behaviour {
 public:
  static void Reflect(engine::Reflector<TOwards_player>& r);
};
