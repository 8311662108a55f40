#pragma once
// LimbIK: one analytic two-bone chain (root, middle, end) reaching for a target, bending towards
// its bend goal. Use it for a single arm or leg, or to keep an arm on a hand that is moved by
// other means. Out of reach, the chain stretches straight towards the target. Solved after the
// full-body solvers; `positionWeight` 0 touches nothing.

#include "platform/ik/ik_effector.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {

class Transform;
template <class T>
class Reflector;

class LimbIK : public Behaviour {
 public:
  Ref<Transform> bone1;
  Ref<Transform> bone2;
  Ref<Transform> bone3;
  /// Master weight of the effector.
  float positionWeight = 1.f;
  float rotationWeight = 0.f;
  /// Null: `targetPosition` and `targetRotation` (world).
  Ref<Transform> target;
  Vec3 targetPosition{0.f};
  Quat targetRotation{1.f, 0.f, 0.f, 0.f};
  IKBendGoal bend;
  /// Out of reach, the root bone moves towards the target until the end arrives: a first-person
  /// arm whose shoulder is off screen, so the arm never comes apart from its hand.
  bool moveRootToReach = false;

  void Solve();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<LimbIK>& r);

 private:
  float upper_ = 0.f;
  float lower_ = 0.f;
  bool measured_ = false;
  bool badGoalLogged_ = false;
};

}  // namespace engine
