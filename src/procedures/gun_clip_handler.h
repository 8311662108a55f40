#pragma once
// GunClipHandler: tilts the gun up and stops the water while the nozzle is too close to
// something, and brings the fire control back once it is clear.

#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

class Shoot_;

class GunClipHandler : public engine::Behaviour {
 public:
  static constexpr const char* kTooClose = "Too Close!!";
  static constexpr float kTiltDegrees = 90.f;

  engine::Ref<engine::Transform> StartPos;
  engine::Ref<engine::Transform> Gun;
  float MoveSpeed = 20.f;
  float Distance = 1.f;
  engine::LayerMask Mask;
  engine::Ref<Shoot_> GunStat;
  bool Hit = false;
  engine::Ref<engine::GameObject> GunToggleButton;
  engine::Ref<engine::ui::Text> gunText;

  void Update() override;

  static void Reflect(engine::Reflector<GunClipHandler>& r);
};
