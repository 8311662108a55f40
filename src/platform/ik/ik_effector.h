#pragma once
// Plain records the IK solvers share: an effector (where a hand or foot should be) and a bend
// goal (which way an elbow or knee should point).

#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class Transform;
template <class T>
class Reflector;

struct IKEffector {
  /// Null: `position` and `rotation` (world) are the goal.
  Ref<Transform> target;
  Vec3 position{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  /// 0 leaves the bone where animation put it, 1 puts it on the goal.
  float positionWeight = 0.f;
  float rotationWeight = 0.f;

  Vec3 GoalPosition() const;
  Quat GoalRotation() const;

  static void Reflect(Reflector<IKEffector>& r);
};

struct IKBendGoal {
  /// The point the joint bends towards; null leaves the bend as animated.
  Ref<Transform> bendGoal;
  float bendWeight = 0.f;

  static void Reflect(Reflector<IKBendGoal>& r);
};

}  // namespace engine
