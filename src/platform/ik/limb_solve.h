#pragma once
// One limb solve shared by the full-body and limb solvers. Internal to platform/ik.

#include "platform/scene/math.h"

namespace engine {

class Transform;
struct IKBendGoal;

namespace ik_detail {

struct LimbGoal {
  Vec3 position{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  /// Already scaled by the solver's master weight.
  float positionWeight = 0.f;
  float rotationWeight = 0.f;
  float bendWeight = 0.f;
  /// Null: bend as animated.
  const Transform* bendGoal = nullptr;
};

/// Moves `root` straight towards `goal` until the goal is a hair inside `reach` of it (a limb
/// whose root is off screen: its end always arrives). Nothing for a goal in reach.
void PullRootToReach(Transform& root, const Vec3& goal, float reach);

/// Moves the end of the chain towards the goal by its weights, keeping the bone lengths. False
/// (and nothing moved) for a goal or bend goal that is not a finite point.
bool SolveLimb(Transform& root, Transform& mid, Transform& end, float upper, float lower,
               const LimbGoal& goal);

}  // namespace ik_detail
}  // namespace engine
