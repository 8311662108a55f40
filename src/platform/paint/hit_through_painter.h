#pragma once
// HitThroughPainter: each frame, stamps its brush along the segment from `pointA` to `pointB` at
// every `interval`, both ends included. Without `pointB` the segment runs from where `pointA` was
// at the last stamp, so a quick sweep leaves a continuous stroke instead of dots; a jump longer
// than `maxStroke` (the aim moved to another part) starts a new stroke.

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

template <class T>
class Reflector;
class SphereBrush;
class Transform;

class HitThroughPainter final : public Behaviour {
 public:
  Ref<Transform> pointA;
  Ref<Transform> pointB;
  Ref<SphereBrush> brush;
  float interval = 0.05f;
  float maxStroke = 0.5f;

  void LateUpdate() override;
  /// Stamps along the segment now; returns the texels changed.
  int PaintSegment(const Vec3& a, const Vec3& b);

  static void Reflect(Reflector<HitThroughPainter>& r);

 private:
  bool hasLast_ = false;
  Vec3 last_{0.f};
};

}  // namespace engine
