#pragma once

#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// A probe in front of the scanner: whether the first thing its sphere sweep meets is a tagged
/// object. Only the first hit counts, so a tagged object behind another stays unseen.
class ScannerTester : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> castOrigin;
  float castRadius = 1.f;
  float castDistance = 10.f;
  engine::LayerMask targetLayer;
  std::string targetTag = "TargetObject";

  /// Read by content only.
  bool objectDetected = false;

  void Update() override;
  void DetectObject();

  static void Reflect(engine::Reflector<ScannerTester>& r);
};
