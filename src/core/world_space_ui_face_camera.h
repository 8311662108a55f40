#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// Turns a world-space label so that its readable front faces the main camera.
class WorldSpaceUI_FaceCamera : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> cameraTransform;

  void Start() override;
  void LateUpdate() override;

  static void Reflect(engine::Reflector<WorldSpaceUI_FaceCamera>& r);
};
