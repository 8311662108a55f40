/*
 * Gathers a limb's settings into a LimbGoal and hands it to the shared limb solve. OnEnable
 * registers the component with IKSystem, which then calls Solve each frame; the bone writes run
 * inside RunSolve so that they can be undone. Bone lengths are measured once, at the first solve
 * that has all three bones, and reused until Start runs again.
 */
#include "platform/ik/limb_ik.h"

#include <algorithm>
#include <array>

#include "platform/content/type_registry.h"
#include "platform/ik/ik_math.h"
#include "platform/ik/ik_system.h"
#include "platform/ik/limb_solve.h"
#include "platform/runtime/log.h"
#include "platform/scene/transform.h"

namespace engine {

void LimbIK::Start() { measured_ = false; }

void LimbIK::Solve() {
  Transform* a = bone1.Get();
  Transform* b = bone2.Get();
  Transform* c = bone3.Get();
  if (!a || !b || !c) return;
  if (!measured_) {
    // The lengths of the pose the limb starts in: a loose end may wander off later.
    upper_ = glm::length(b->position() - a->position());
    lower_ = glm::length(c->position() - b->position());
    measured_ = true;
  }
  ik_detail::LimbGoal goal;
  goal.positionWeight = ik_detail::Weight01(positionWeight);
  // The position weight scales the others too: a rotation weight of 1 at position weight 0.5 turns
  // the end by 0.5.
  goal.rotationWeight = ik_detail::Weight01(rotationWeight) * goal.positionWeight;
  // Leaving before RunSolve means no bone is remembered or written. A bone of almost no length
  // gives the solve no triangle to work with.
  if (goal.positionWeight <= 0.f || upper_ <= 1e-5f || lower_ <= 1e-5f) return;
  const Transform* t = target.Get();
  goal.position = t ? t->position() : targetPosition;
  goal.rotation = t ? t->rotation() : targetRotation;
  goal.bendGoal = bend.bendGoal.Get();
  goal.bendWeight = ik_detail::Weight01(bend.bendWeight) * goal.positionWeight;
  const std::array<Transform*, 3> bones{a, b, c};
  ik_detail::RunSolve(bones, [&] {
    if (moveRootToReach) {
      // Reach is tested against the blended goal, not the target itself: at weight 0.5 the root
      // moves only until the point halfway from the animated end to the target is in reach.
      ik_detail::PullRootToReach(
          *a, c->position() + (goal.position - c->position()) * goal.positionWeight,
          upper_ + lower_);
    }
    // The flag is not cleared again, so a goal that stays bad logs one error per component, not
    // one per frame.
    if (!ik_detail::SolveLimb(*a, *b, *c, upper_, lower_, goal) && !badGoalLogged_) {
      badGoalLogged_ = true;
      Log::Error(
          "LimbIK on '{}': its target or bend goal is not a finite point; the limb stays as "
          "animated",
          gameObject()->name);
    }
  });
}

void LimbIK::OnEnable() { ik_detail::IKSystem::Get().Add(ik_detail::SolverKind::Limb, *this); }

void LimbIK::OnDisable() {
  if (auto* s = ik_detail::IKSystem::Find()) s->Remove(ik_detail::SolverKind::Limb, *this);
}

void LimbIK::Reflect(Reflector<LimbIK>& r) {
  r.Field("bone1", &LimbIK::bone1);
  r.Field("bone2", &LimbIK::bone2);
  r.Field("bone3", &LimbIK::bone3);
  r.Field("positionWeight", &LimbIK::positionWeight);
  r.Field("rotationWeight", &LimbIK::rotationWeight);
  r.Field("target", &LimbIK::target);
  r.Field("targetPosition", &LimbIK::targetPosition);
  r.Field("targetRotation", &LimbIK::targetRotation);
  r.Field("bend", &LimbIK::bend);
  r.Field("moveRootToReach", &LimbIK::moveRootToReach);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::LimbIK, "LimbIK")
