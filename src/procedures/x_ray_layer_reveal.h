#pragma once

#include "platform/physics/physics.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// On the scanner's reveal volume: the X-ray view shows while the volume touches a scannable
/// object and goes when it leaves it or the scanner is put away.
class XRayLayerReveal : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> xray_Camera;
  engine::LayerMask targetLayer;

  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;
  void OnDisable() override;

  static void Reflect(engine::Reflector<XRayLayerReveal>& r);

 private:
  void ShowFor(const engine::Collider& other, bool show);
};
