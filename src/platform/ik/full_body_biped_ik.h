#pragma once
// FullBodyBipedIK: pulls the hands and feet of a humanoid to their effectors. Each limb is solved
// analytically as two bones (upper arm and forearm, thigh and calf) bending towards its bend goal
// (or as animated); a goal out of reach stretches the limb straight towards it. The spine leans
// towards the hand goals by `spineWeight` before the arms are solved.
//
// Bones come from `references`; missing ones are found by name below `skin`'s root bone (or this
// object) when the solver starts. A limb with a missing bone is skipped. Bone lengths are taken
// from the pose at start, so a hand that is not a child of its forearm (a hand moved by its own
// tweens) works too. Solved in the frame after animation and the camera brain; with
// `positionWeight` 0 nothing is touched, and the pose is given back before the next frame so
// weights never accumulate.

#include <array>
#include <vector>

#include "platform/ik/ik_effector.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {

class SkinnedMeshRenderer;
class Transform;
template <class T>
class Reflector;

struct BipedReferences {
  Ref<Transform> pelvis;
  /// Bottom up, pelvis excluded.
  std::vector<Ref<Transform>> spine;
  Ref<Transform> head;
  Ref<Transform> leftUpperArm, leftForearm, leftHand;
  Ref<Transform> rightUpperArm, rightForearm, rightHand;
  Ref<Transform> leftThigh, leftCalf, leftFoot;
  Ref<Transform> rightThigh, rightCalf, rightFoot;

  /// Fills every missing bone by its usual names among the descendants of `root`.
  void AutoDetect(Transform& root);

  static void Reflect(Reflector<BipedReferences>& r);
};

class FullBodyBipedIK : public Behaviour {
 public:
  enum class Limb { LeftArm, RightArm, LeftLeg, RightLeg };

  /// Master weight over every effector (LerpValue fades it).
  float positionWeight = 1.f;
  BipedReferences references;
  /// Optional: the skinned mesh whose bones to find by name.
  Ref<SkinnedMeshRenderer> skin;
  IKEffector leftHandEffector, rightHandEffector, leftFootEffector, rightFootEffector;
  IKBendGoal leftArmBendGoal, rightArmBendGoal, leftLegBendGoal, rightLegBendGoal;
  /// How much of the hands' reach the spine takes up (0: the spine stays as animated).
  float spineWeight = 0.f;
  /// First-person arms, whose shoulders are off screen: a hand goal out of reach moves the upper
  /// arm towards it until the hand arrives, instead of stretching the arm short of it.
  bool moveArmRootsToReach = false;

  IKEffector& Effector(Limb limb);
  IKBendGoal& BendGoal(Limb limb);
  /// Resolves the bones and measures the limbs again (after the references changed).
  void Initiate();
  /// Solves once now (the frame does this on its own).
  void Solve();

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<FullBodyBipedIK>& r);

 private:
  struct LimbLengths {
    float upper = 0.f;
    float lower = 0.f;
    bool valid = false;
  };
  void Measure();
  void LeanSpine(float weight);
  void SolveLimb(Limb limb, float weight);

  std::array<LimbLengths, 4> lengths_{};
  bool initiated_ = false;
  bool badGoalLogged_ = false;
};

}  // namespace engine
