/*
 * Blends the bones below a hand towards a pose hierarchy of the same layout. Solve pairs the two
 * trees by child index through Match, lists the hand's bones for RunSolve, and then blends each
 * pair in local space, so the pose may stand anywhere in the world.
 */
#include "platform/ik/hand_poser.h"

#include <algorithm>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/ik/ik_math.h"
#include "platform/ik/ik_system.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

struct Pair {
  Transform* bone;
  const Transform* pose;
};

// Walks both trees together and stops at the shorter child list: five fingers against a pose with
// three pair only the first three. Names are not compared, so child order must agree.
void Match(Transform& bone, const Transform& pose, std::vector<Pair>& out) {
  const int n = std::min(bone.childCount(), pose.childCount());
  for (int i = 0; i < n; ++i) {
    Transform* b = bone.GetChild(i);
    const Transform* p = pose.GetChild(i);
    out.push_back({b, p});
    Match(*b, *p, out);
  }
}

}  // namespace

void HandPoser::Solve() {
  const Transform* pose = poseRoot.Get();
  const float w = ik_detail::Weight01(weight);
  // A pose inside the hand itself would chase its own tail.
  if (!pose || w <= 0.f || pose == transform() || pose->IsChildOf(*transform())) return;
  // Kept between calls to reuse the memory, which is why it must be cleared first.
  thread_local std::vector<Pair> pairs;
  pairs.clear();
  Match(*transform(), *pose, pairs);
  if (pairs.empty()) return;
  thread_local std::vector<Transform*> bones;
  bones.clear();
  for (const Pair& p : pairs) bones.push_back(p.bone);
  // The position share is scaled by the main weight too: 0.5 and 0.5 move a bone a quarter of the
  // way.
  const float wp = w * ik_detail::Weight01(localPositionWeight);
  ik_detail::RunSolve(bones, [&] {
    for (const Pair& p : pairs) {
      // Blends from the bone's current rotation, so repeating it on an unrestored pose would creep
      // on: weight 0.5 goes half way, then three quarters.
      const Quat r =
          glm::normalize(glm::slerp(p.bone->localRotation(), p.pose->localRotation(), w));
      if (wp > 0.f) {
        const Vec3 pos =
            p.bone->localPosition() + (p.pose->localPosition() - p.bone->localPosition()) * wp;
        p.bone->SetLocalPositionAndRotation(pos, r);
      } else {
        p.bone->SetLocalRotation(r);
      }
    }
  });
}

void HandPoser::OnEnable() {
  ik_detail::IKSystem::Get().Add(ik_detail::SolverKind::HandPoser, *this);
}

void HandPoser::OnDisable() {
  if (auto* s = ik_detail::IKSystem::Find()) s->Remove(ik_detail::SolverKind::HandPoser, *this);
}

void HandPoser::Reflect(Reflector<HandPoser>& r) {
  r.Field("weight", &HandPoser::weight);
  r.Field("poseRoot", &HandPoser::poseRoot);
  r.Field("localPositionWeight", &HandPoser::localPositionWeight);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::HandPoser, "HandPoser")
