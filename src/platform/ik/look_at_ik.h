#pragma once
// LookAtIK: turns a chain (spine bones, then the head) so the head faces a target. The spine
// bones take `bodyWeight` of the turn between them, the head the rest times `headWeight`. The
// look is clamped to a cone around the animated facing: `clampWeight` 0 lets the head turn all
// the way round, 1 keeps it as animated, 0.5 allows 90 degrees. Solved after animation;
// `positionWeight` 0 touches nothing.

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class SkinnedMeshRenderer;
class Transform;
template <class T>
class Reflector;

class LookAtIK : public Behaviour {
 public:
  /// Master weight of the look (LerpValue and the look-at handlers fade it).
  float positionWeight = 1.f;
  /// Null: `targetPosition` (world) is looked at.
  Ref<Transform> target;
  Vec3 targetPosition{0.f, 0.f, 1.f};
  /// Bottom up, below the head (spine, chest, neck).
  std::vector<Ref<Transform>> spine;
  Ref<Transform> head;
  /// Optional: the skinned mesh whose bones to find by name when `head` is unset.
  Ref<SkinnedMeshRenderer> skin;
  float bodyWeight = 0.5f;
  float headWeight = 1.f;
  float clampWeight = 0.5f;
  /// The head's facing in its own axes.
  Vec3 axis{0.f, 0.f, 1.f};

  Vec3 TargetPosition() const;
  /// The largest angle, in degrees, the look may leave the animated facing.
  float MaxAngle() const;
  void Solve();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<LookAtIK>& r);

 private:
  void Resolve();

  bool badTargetLogged_ = false;
};

}  // namespace engine
