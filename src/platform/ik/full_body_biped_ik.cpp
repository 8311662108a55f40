/*
 * Pulls a humanoid's hands and feet to their effectors as one solver in the IK system. Start, or
 * an earlier first Solve, runs Initiate, which fills in bones by name and has Measure store the
 * limb lengths that later solves rely on. Solve lists the bones it may write, then leans the spine
 * and solves the limbs inside RunSolve. A limb that lacks a bone, a valid length or any weight is
 * passed over. After the references change, Initiate must run again, or the lengths still describe
 * the old bones.
 */
#include "platform/ik/full_body_biped_ik.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "platform/content/type_registry.h"
#include "platform/ik/ik_math.h"
#include "platform/ik/ik_system.h"
#include "platform/ik/limb_solve.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/runtime/log.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

using ik_detail::FindBone;

// A bone that is already set is kept, so assigned references win over the name search. Without a
// match the bone stays null.
void Fill(Ref<Transform>& bone, Transform& root, std::initializer_list<std::string_view> names) {
  if (!bone) bone = Ref<Transform>(FindBone(root, names));
}

float Weight(float w) { return ik_detail::Weight01(w); }

}  // namespace

// Names are written as FindBone normalises them, lower case with letters and digits only, and must
// match in full: "mixamorig:LeftUpLeg" is compared as "leftupleg". Their order gives no priority,
// since the search returns the first bone it meets that has any of them.
void BipedReferences::AutoDetect(Transform& root) {
  Fill(pelvis, root, {"hips", "pelvis"});
  // A list with entries is kept whole. Otherwise up to three bones are added bottom up, because
  // LeanSpine takes the first as its pivot; a level that is not found is left out.
  if (spine.empty()) {
    for (auto names : {std::initializer_list<std::string_view>{"spine"},
                       {"spine1", "chest"},
                       {"spine2", "upperchest"}}) {
      if (Transform* t = FindBone(root, names)) spine.emplace_back(t);
    }
  }
  Fill(head, root, {"head"});
  Fill(leftUpperArm, root, {"leftupperarm", "leftarm", "upperarml", "lupperarm"});
  Fill(leftForearm, root, {"leftforearm", "leftlowerarm", "forearml", "lforearm"});
  Fill(leftHand, root, {"lefthand", "handl", "lhand"});
  Fill(rightUpperArm, root, {"rightupperarm", "rightarm", "upperarmr", "rupperarm"});
  Fill(rightForearm, root, {"rightforearm", "rightlowerarm", "forearmr", "rforearm"});
  Fill(rightHand, root, {"righthand", "handr", "rhand"});
  Fill(leftThigh, root, {"leftupleg", "leftthigh", "leftupperleg", "thighl", "lthigh"});
  // "leftleg" means the calf here; the thigh is looked up as "leftupleg" and the like.
  Fill(leftCalf, root, {"leftleg", "leftcalf", "leftlowerleg", "calfl", "lcalf"});
  Fill(leftFoot, root, {"leftfoot", "footl", "lfoot"});
  Fill(rightThigh, root, {"rightupleg", "rightthigh", "rightupperleg", "thighr", "rthigh"});
  Fill(rightCalf, root, {"rightleg", "rightcalf", "rightlowerleg", "calfr", "rcalf"});
  Fill(rightFoot, root, {"rightfoot", "footr", "rfoot"});
}

void BipedReferences::Reflect(Reflector<BipedReferences>& r) {
  r.Field("pelvis", &BipedReferences::pelvis);
  r.Field("spine", &BipedReferences::spine);
  r.Field("head", &BipedReferences::head);
  r.Field("leftUpperArm", &BipedReferences::leftUpperArm);
  r.Field("leftForearm", &BipedReferences::leftForearm);
  r.Field("leftHand", &BipedReferences::leftHand);
  r.Field("rightUpperArm", &BipedReferences::rightUpperArm);
  r.Field("rightForearm", &BipedReferences::rightForearm);
  r.Field("rightHand", &BipedReferences::rightHand);
  r.Field("leftThigh", &BipedReferences::leftThigh);
  r.Field("leftCalf", &BipedReferences::leftCalf);
  r.Field("leftFoot", &BipedReferences::leftFoot);
  r.Field("rightThigh", &BipedReferences::rightThigh);
  r.Field("rightCalf", &BipedReferences::rightCalf);
  r.Field("rightFoot", &BipedReferences::rightFoot);
}

namespace {

struct LimbBones {
  Transform* root;
  Transform* mid;
  Transform* end;
  bool Complete() const { return root && mid && end; }
};

LimbBones BonesOf(const BipedReferences& refs, FullBodyBipedIK::Limb limb) {
  using L = FullBodyBipedIK::Limb;
  switch (limb) {
    case L::LeftArm:
      return {refs.leftUpperArm.Get(), refs.leftForearm.Get(), refs.leftHand.Get()};
    case L::RightArm:
      return {refs.rightUpperArm.Get(), refs.rightForearm.Get(), refs.rightHand.Get()};
    case L::LeftLeg:
      return {refs.leftThigh.Get(), refs.leftCalf.Get(), refs.leftFoot.Get()};
    case L::RightLeg:
      return {refs.rightThigh.Get(), refs.rightCalf.Get(), refs.rightFoot.Get()};
  }
  // Reached only by a value outside the enum; the nulls make Complete() false, so callers skip it.
  return {nullptr, nullptr, nullptr};
}

// The order in which limbs are solved. Each value, 0 to 3, is also the limb's slot in lengths_.
constexpr FullBodyBipedIK::Limb kLimbs[] = {
    FullBodyBipedIK::Limb::LeftArm, FullBodyBipedIK::Limb::RightArm, FullBodyBipedIK::Limb::LeftLeg,
    FullBodyBipedIK::Limb::RightLeg};

}  // namespace

IKEffector& FullBodyBipedIK::Effector(Limb limb) {
  switch (limb) {
    case Limb::LeftArm:
      return leftHandEffector;
    case Limb::RightArm:
      return rightHandEffector;
    case Limb::LeftLeg:
      return leftFootEffector;
    case Limb::RightLeg:
      return rightFootEffector;
  }
  return leftHandEffector;
}

IKBendGoal& FullBodyBipedIK::BendGoal(Limb limb) {
  switch (limb) {
    case Limb::LeftArm:
      return leftArmBendGoal;
    case Limb::RightArm:
      return rightArmBendGoal;
    case Limb::LeftLeg:
      return leftLegBendGoal;
    case Limb::RightLeg:
      return rightLegBendGoal;
  }
  return leftArmBendGoal;
}

// Can be called again: AutoDetect fills only what is still null, while every limb is measured
// afresh from the pose of the moment.
void FullBodyBipedIK::Initiate() {
  Transform* skinRoot = nullptr;
  if (const SkinnedMeshRenderer* s = skin.Get()) {
    skinRoot = s->rootBone ? s->rootBone.Get() : s->transform();
    // Without a root bone the first skinned bone is the next choice, and the renderer's own
    // transform the last.
    if (!s->rootBone && !s->bones.empty() && s->bones.front()) skinRoot = s->bones.front().Get();
  }
  references.AutoDetect(ik_detail::BoneSearchRoot(*transform(), skinRoot));
  Measure();
  initiated_ = true;
}

void FullBodyBipedIK::Measure() {
  for (Limb limb : kLimbs) {
    const LimbBones b = BonesOf(references, limb);
    LimbLengths& l = lengths_[static_cast<int>(limb)];
    // Cleared before the check, so a limb that has lost a bone since the last measuring does not
    // keep its old lengths.
    l = {};
    if (!b.Complete()) continue;
    l.upper = glm::length(b.mid->position() - b.root->position());
    l.lower = glm::length(b.end->position() - b.mid->position());
    // A segment of almost no length has no direction to turn, so the whole limb is ruled out.
    l.valid = l.upper > 1e-5f && l.lower > 1e-5f;
  }
}

// Turns the spine about its lowest bone so that the shoulders follow part of the hands' way to
// their goals. It must run before the arms are solved, as it measures from where the hands are
// now.
void FullBodyBipedIK::LeanSpine(float weight) {
  if (!(spineWeight > 0.f) || references.spine.empty()) return;
  Transform* base = references.spine.front().Get();
  if (!base) return;
  // The pull of the hands on their shoulders, averaged over the arms that pull.
  Vec3 pull(0.f);
  Vec3 shoulders(0.f);
  int pulling = 0;
  for (Limb limb : {Limb::LeftArm, Limb::RightArm}) {
    const LimbBones b = BonesOf(references, limb);
    const float w = weight * Weight(Effector(limb).positionWeight);
    if (!b.Complete() || !lengths_[static_cast<int>(limb)].valid || w <= 0.f) continue;
    // The weight scales each hand's pull, but the average below divides by the number of arms: a
    // lone hand at weight 0.5 pulls half as far.
    pull += (Effector(limb).GoalPosition() - b.end->position()) * w;
    shoulders += b.root->position();
    ++pulling;
  }
  if (pulling == 0) return;
  const float n = static_cast<float>(pulling);
  // Hands pulled 0.2 and 0.4 forward at full weight average 0.3, and a spineWeight of 0.5 leaves
  // 0.15. Shoulders 0.5 above the base then lean by atan(0.15 / 0.5), about 17 degrees.
  pull *= Weight(spineWeight) / n;
  const Vec3 from = shoulders / n - base->position();
  const Quat turn = ik_detail::FromTo(from, from + pull);
  // Each spine bone takes an equal share; children follow, so the top turns by all of it.
  const float share = 1.f / static_cast<float>(references.spine.size());
  // A turn of 30 degrees over three bones gives steps of 10.
  const Quat step = glm::slerp(math::Identity(), turn, share);
  for (const Ref<Transform>& ref : references.spine) {
    if (Transform* bone = ref.Get()) bone->SetRotation(glm::normalize(step * bone->rotation()));
  }
}

void FullBodyBipedIK::SolveLimb(Limb limb, float weight) {
  const LimbBones b = BonesOf(references, limb);
  const LimbLengths& l = lengths_[static_cast<int>(limb)];
  const IKEffector& e = Effector(limb);
  const IKBendGoal& bend = BendGoal(limb);
  ik_detail::LimbGoal goal;
  // Weights multiply: a master weight of 0.5 and an effector weight of 0.5 move the hand a quarter
  // of the way.
  goal.positionWeight = weight * Weight(e.positionWeight);
  goal.rotationWeight = weight * Weight(e.rotationWeight);
  if (!b.Complete() || !l.valid || (goal.positionWeight <= 0.f && goal.rotationWeight <= 0.f)) {
    return;
  }
  goal.position = e.GoalPosition();
  goal.rotation = e.GoalRotation();
  goal.bendGoal = bend.bendGoal.Get();
  goal.bendWeight = weight * Weight(bend.bendWeight);
  // The root is moved towards the blended point, not the raw goal, so a hand at partial weight
  // does not drag its shoulder the full distance. This has to come before the solve, which reads
  // the root's position.
  if (moveArmRootsToReach && (limb == Limb::LeftArm || limb == Limb::RightArm)) {
    const Vec3 end = b.end->position();
    ik_detail::PullRootToReach(*b.root, end + (goal.position - end) * goal.positionWeight,
                               l.upper + l.lower);
  }
  // The solve stands first in the condition so that it still runs once the flag is set. The flag
  // keeps a goal that stays bad from logging on each solve.
  if (!ik_detail::SolveLimb(*b.root, *b.mid, *b.end, l.upper, l.lower, goal) && !badGoalLogged_) {
    badGoalLogged_ = true;
    Log::Error(
        "FullBodyBipedIK on '{}': an effector or bend goal is not a finite point; that limb "
        "stays as animated",
        gameObject()->name);
  }
}

void FullBodyBipedIK::Solve() {
  if (!initiated_) Initiate();
  const float w = Weight(positionWeight);
  if (w <= 0.f) return;
  // Only bones this solve may write are remembered, so an idle limb costs nothing.
  Transform* bones[32];
  std::size_t count = 0;
  bool anyHand = false;
  for (Limb limb : kLimbs) {
    const IKEffector& e = Effector(limb);
    const LimbBones b = BonesOf(references, limb);
    if (!b.Complete() || !lengths_[static_cast<int>(limb)].valid) continue;
    // The same test as in SolveLimb: a limb that passes there must have its bones in the list
    // here.
    if (w * Weight(e.positionWeight) <= 0.f && w * Weight(e.rotationWeight) <= 0.f) continue;
    // Four limbs fill at most 12 of the 32 slots, so no bound check is needed here; the spine can
    // have any length and is checked below.
    bones[count++] = b.root;
    bones[count++] = b.mid;
    bones[count++] = b.end;
    anyHand = anyHand || limb == Limb::LeftArm || limb == Limb::RightArm;
  }
  if (count == 0) return;
  // Only hands make the spine lean, so a solve for the feet alone leaves it off the list.
  if (anyHand && spineWeight > 0.f) {
    for (const Ref<Transform>& s : references.spine) {
      if (count < std::size(bones)) bones[count++] = s.Get();
    }
  }
  // The lean goes first because it moves the shoulders; each arm is then solved from where its
  // shoulder ended up.
  ik_detail::RunSolve(std::span<Transform*>(bones, count), [&] {
    LeanSpine(w);
    for (Limb limb : kLimbs) SolveLimb(limb, w);
  });
}

void FullBodyBipedIK::Start() {
  // An earlier Solve may have done this already, and its measurements are kept.
  if (!initiated_) Initiate();
}

void FullBodyBipedIK::OnEnable() {
  ik_detail::IKSystem::Get().Add(ik_detail::SolverKind::FullBody, *this);
}

void FullBodyBipedIK::OnDisable() {
  // Find can return null, and then there is no list to leave.
  if (auto* s = ik_detail::IKSystem::Find()) s->Remove(ik_detail::SolverKind::FullBody, *this);
}

// Lengths and flags are left out, as they are worked out at run time. Initiate is exposed so that
// bones can be resolved again after a change.
void FullBodyBipedIK::Reflect(Reflector<FullBodyBipedIK>& r) {
  r.Field("positionWeight", &FullBodyBipedIK::positionWeight);
  r.Field("references", &FullBodyBipedIK::references);
  r.Field("skin", &FullBodyBipedIK::skin);
  r.Field("leftHandEffector", &FullBodyBipedIK::leftHandEffector);
  r.Field("rightHandEffector", &FullBodyBipedIK::rightHandEffector);
  r.Field("leftFootEffector", &FullBodyBipedIK::leftFootEffector);
  r.Field("rightFootEffector", &FullBodyBipedIK::rightFootEffector);
  r.Field("leftArmBendGoal", &FullBodyBipedIK::leftArmBendGoal);
  r.Field("rightArmBendGoal", &FullBodyBipedIK::rightArmBendGoal);
  r.Field("leftLegBendGoal", &FullBodyBipedIK::leftLegBendGoal);
  r.Field("rightLegBendGoal", &FullBodyBipedIK::rightLegBendGoal);
  r.Field("spineWeight", &FullBodyBipedIK::spineWeight);
  r.Field("moveArmRootsToReach", &FullBodyBipedIK::moveArmRootsToReach);
  r.Method("Initiate", &FullBodyBipedIK::Initiate);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::BipedReferences, "BipedReferences")
ORCHARD_REGISTER_TYPE(engine::FullBodyBipedIK, "FullBodyBipedIK")
