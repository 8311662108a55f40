#pragma once

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// A patient's cry: a tear slides from the eye along a curve to the cheek, leaves a drop there and
/// shrinks away. Each cry is its own tear, so several may run at once.
class TearSpawner : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> tearTemplate;
  engine::Ref<engine::GameObject> tearDropTemplate;
  /// The eye.
  engine::Ref<engine::Transform> startPosition;
  /// The cheek.
  engine::Ref<engine::Transform> endTarget;
  engine::Ref<engine::Transform> controlPoint;
  float moveDuration = 3.f;

  void Cry();

  static engine::Vec3 CalculateBezierPoint(float t, const engine::Vec3& p0, const engine::Vec3& p1,
                                           const engine::Vec3& p2);
  engine::Routine MoveAlongCurveAndSpawnTearDrops(engine::Ref<engine::GameObject> tear);
  engine::Routine SpawnTearDrops();
  engine::Routine ScaleAndDestroy(engine::Ref<engine::GameObject> tear, float duration);

  static void Reflect(engine::Reflector<TearSpawner>& r);

 private:
  /// The tear's place on the curve, read from the three points as they are now, so the curve
  /// follows the patient along the rail.
  bool PlaceOnCurve(engine::GameObject& tear, float t) const;
};
