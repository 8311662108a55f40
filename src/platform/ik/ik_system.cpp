/*
 * Holds the registered solvers, one list per kind, and a log of the bones their solves wrote.
 * Remember appends a bone's local pose before the solve and EndSolve notes what the solve left
 * there. Restore compares that note with the bone's current pose, undoes what still matches and
 * empties the log. AfterLateUpdate walks the kinds in enum order, so a limb solve starts from what
 * the full-body solvers left.
 */
#include "platform/ik/ik_system.h"

#include <algorithm>

#include "platform/ik/full_body_biped_ik.h"
#include "platform/ik/hand_poser.h"
#include "platform/ik/limb_ik.h"
#include "platform/ik/look_at_ik.h"
#include "platform/scene/transform.h"

namespace engine::ik_detail {

void IKSystem::Add(SolverKind kind, Behaviour& solver) {
  // Adding a solver twice moves it to the end of its list instead of solving it twice a frame.
  Remove(kind, solver);
  solvers_[static_cast<int>(kind)].emplace_back(&solver);
}

void IKSystem::Remove(SolverKind kind, Behaviour& solver) {
  auto& list = solvers_[static_cast<int>(kind)];
  const Ref<Behaviour> ref(&solver);
  list.erase(std::remove(list.begin(), list.end(), ref), list.end());
}

void IKSystem::Remember(Transform& bone) {
  records_.push_back(Record{Ref<Transform>(&bone), bone.localPosition(), bone.localRotation(),
                            bone.localPosition(), bone.localRotation()});
}

void IKSystem::EndSolve(std::size_t begin) {
  // Records before `begin` belong to earlier solves and must keep the values those solves wrote.
  for (std::size_t i = begin; i < records_.size(); ++i) {
    if (const Transform* b = records_[i].bone.Get()) {
      records_[i].writtenPosition = b->localPosition();
      records_[i].writtenRotation = b->localRotation();
    }
  }
}

void IKSystem::Restore() {
  // Backwards: a bone two solvers wrote goes back through the first one's result to the pose
  // animation gave it. A bone somebody moved since the solve keeps what they wrote.
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    Transform* b = it->bone.Get();
    if (!b) continue;
    // Say animation gave A, one solver wrote B and a later one C: the log holds (A, B), then (B,
    // C). Backwards, C matches and becomes B, then B matches and becomes A. Forwards, the first
    // record would not match and the bone would end at B.
    const bool posUntouched = b->localPosition() == it->writtenPosition;
    const bool rotUntouched = b->localRotation() == it->writtenRotation;
    if (posUntouched && rotUntouched) {
      b->SetLocalPositionAndRotation(it->position, it->rotation);
    } else if (posUntouched) {
      b->SetLocalPosition(it->position);
    } else if (rotUntouched) {
      b->SetLocalRotation(it->rotation);
    }
  }
  records_.clear();
}

void IKSystem::AfterLateUpdate() {
  for (int k = 0; k < static_cast<int>(SolverKind::Count); ++k) {
    auto& list = solvers_[k];
    std::erase_if(list, [](const Ref<Behaviour>& r) { return !r; });
    // A snapshot: a solve never adds solvers, but a destroyed one must not be walked.
    const std::vector<Ref<Behaviour>> snapshot = list;
    for (const Ref<Behaviour>& ref : snapshot) {
      Behaviour* b = ref.Get();
      // Checked just before each solve, because an earlier solve may have disabled or destroyed
      // this one.
      if (!b || !b->isActiveAndEnabled()) continue;
      switch (static_cast<SolverKind>(k)) {
        case SolverKind::FullBody:
          // The cast is unchecked: a solver must be registered under the kind that matches its
          // class.
          static_cast<FullBodyBipedIK*>(b)->Solve();
          break;
        case SolverKind::Limb:
          static_cast<LimbIK*>(b)->Solve();
          break;
        case SolverKind::LookAt:
          static_cast<LookAtIK*>(b)->Solve();
          break;
        case SolverKind::HandPoser:
          static_cast<HandPoser*>(b)->Solve();
          break;
        case SolverKind::Count:
          break;
      }
    }
  }
}

}  // namespace engine::ik_detail
