#pragma once

#include "core/scene_singleton.h"

namespace engine {
template <class T>
class Reflector;
}

/// Finds what the player aims at and runs it from the HUD's action button.
class DetectionSystem : public SceneSingleton<DetectionSystem> {
 public:
  static void Reflect(engine::Reflector<DetectionSystem>& r);
};
