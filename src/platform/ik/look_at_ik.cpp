/*
 * Turns the spine bones and then the head towards a point, a share at a time. Solve finds missing
 * bones through Resolve, rejects unusable input, then works up the chain inside RunSolve,
 * measuring the remaining turn afresh before each bone. IKSystem calls it once the component has
 * registered in OnEnable.
 */
#include "platform/ik/look_at_ik.h"

#include <algorithm>
#include <span>

#include "platform/content/type_registry.h"
#include "platform/ik/ik_math.h"
#include "platform/ik/ik_system.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/runtime/log.h"
#include "platform/scene/transform.h"

namespace engine {

Vec3 LookAtIK::TargetPosition() const {
  const Transform* t = target.Get();
  return t ? t->position() : targetPosition;
}

float LookAtIK::MaxAngle() const { return 180.f * (1.f - ik_detail::Weight01(clampWeight)); }

void LookAtIK::Resolve() {
  // A head that is already set ends the search, so an empty spine then stays empty. While no head
  // is found, each call from Solve tries again.
  if (head) return;
  Transform* skinRoot = nullptr;
  if (const SkinnedMeshRenderer* s = skin.Get()) {
    // The search starts from the skin's root bone if it has one, else from its first bone, else
    // from the renderer's own transform.
    skinRoot = s->rootBone ? s->rootBone.Get() : s->transform();
    if (!s->rootBone && !s->bones.empty() && s->bones.front()) skinRoot = s->bones.front().Get();
  }
  Transform& root = ik_detail::BoneSearchRoot(*transform(), skinRoot);
  head = Ref<Transform>(ik_detail::FindBone(root, {"head"}));
  if (spine.empty()) {
    if (Transform* neck = ik_detail::FindBone(root, {"neck"})) spine.emplace_back(neck);
  }
}

void LookAtIK::Solve() {
  Resolve();
  const float w = ik_detail::Weight01(positionWeight);
  Transform* h = head.Get();
  if (w <= 0.f || !h) return;
  // An axis of almost no length has no direction and could not be normalized below.
  if (!ik_detail::IsFinite(TargetPosition()) || !ik_detail::IsFinite(axis) ||
      glm::dot(axis, axis) < 1e-12f) {
    if (!badTargetLogged_) {
      badTargetLogged_ = true;
      Log::Error("LookAtIK on '{}': its target or axis is not usable; the head stays as animated",
                 gameObject()->name);
    }
    return;
  }
  Transform* bones[16];
  std::size_t count = 0;
  for (const Ref<Transform>& s : spine) {
    // One slot is kept for the head, so at most 15 spine bones take part; further ones are
    // skipped.
    if (Transform* b = s.Get(); b && count + 1 < std::size(bones)) bones[count++] = b;
  }
  const std::size_t spineCount = count;
  bones[count++] = h;

  ik_detail::RunSolve(std::span<Transform*>(bones, count), [&] {
    // Taken before any bone turns. Read later, the centre of the cone would move along with the
    // head and the clamp would no longer limit the total turn.
    const Vec3 animatedFacing = glm::normalize(h->rotation() * axis);
    const float maxAngle = MaxAngle();
    const Vec3 goal = TargetPosition();
    // The wanted facing from wherever the head is now, kept inside the cone.
    auto wanted = [&]() -> Vec3 {
      const Vec3 toGoal = goal - h->position();
      if (glm::dot(toGoal, toGoal) < 1e-12f) return h->rotation() * axis;
      return ik_detail::RotateTowards(animatedFacing, toGoal, maxAngle);
    };
    auto turn = [&](Transform& bone, float share) {
      // Turning a spine bone also carries the head below it, so both its facing and its position
      // are read again for each bone.
      const Quat full = ik_detail::FromTo(h->rotation() * axis, wanted());
      // The turn is in world space, so it goes on the left of the bone's world rotation.
      bone.SetRotation(glm::normalize(glm::slerp(math::Identity(), full, share) * bone.rotation()));
    };
    // Each spine bone takes an equal part of the body's share of the turn, the head the rest.
    const float body = ik_detail::Weight01(bodyWeight) * w;
    const float n = static_cast<float>(spineCount);
    for (std::size_t i = 0; i < spineCount; ++i) {
      // `done` is the part of the turn the earlier bones have made, and the share is taken from
      // what remains. With body 0.6 and two bones, the first takes 0.3; the second takes 0.3 /
      // 0.7, about 0.43 of the remaining 0.7, which is again 0.3 of the whole.
      const float done = body * static_cast<float>(i) / n;
      if (done >= 1.f) break;
      turn(*bones[i], (body / n) / (1.f - done));
    }
    // This weight applies to what the spine left over: with body weight 0.5 and both other weights
    // 1, the spine closes half the angle and the head the other half.
    turn(*h, ik_detail::Weight01(headWeight) * w);
  });
}

void LookAtIK::Start() { Resolve(); }

void LookAtIK::OnEnable() { ik_detail::IKSystem::Get().Add(ik_detail::SolverKind::LookAt, *this); }

void LookAtIK::OnDisable() {
  if (auto* s = ik_detail::IKSystem::Find()) s->Remove(ik_detail::SolverKind::LookAt, *this);
}

void LookAtIK::Reflect(Reflector<LookAtIK>& r) {
  r.Field("positionWeight", &LookAtIK::positionWeight);
  r.Field("target", &LookAtIK::target);
  r.Field("targetPosition", &LookAtIK::targetPosition);
  r.Field("spine", &LookAtIK::spine);
  r.Field("head", &LookAtIK::head);
  r.Field("skin", &LookAtIK::skin);
  r.Field("bodyWeight", &LookAtIK::bodyWeight);
  r.Field("headWeight", &LookAtIK::headWeight);
  r.Field("clampWeight", &LookAtIK::clampWeight);
  r.Field("axis", &LookAtIK::axis);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::LookAtIK, "LookAtIK")
