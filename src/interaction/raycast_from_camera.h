#pragma once

#include <memory>

#include "platform/media/sprite.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"
#include "platform/view/camera.h"

namespace engine {
template <class T>
class Reflector;
}

/// The aim ray of a tool in hand: while it hits, the HUD's subtask button runs the tool's action.
class RaycastFromCamera : public engine::Behaviour {
 public:
  engine::LayerMask detectionLayer;
  float rayDistance = 20.f;
  engine::Ref<engine::Camera> mainCamera;
  std::shared_ptr<engine::Sprite> Action_sprite;

  void Start() override;
  void Update() override;
  void CastRayFromCenter();
  void Change_Btn_UI();
  void Assign_Event(bool i);

  static void Reflect(engine::Reflector<RaycastFromCamera>& r);
};
