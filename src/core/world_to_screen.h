#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// Keeps a screen-space label over a scene object.
class WorldToScreen : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> ObjectToFollow;

  void Update() override;

  static void Reflect(engine::Reflector<WorldToScreen>& r);
};
