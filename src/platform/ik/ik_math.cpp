/*
 * Solves two-bone limbs in world space and finds bones by name. SolveLimb blends the goal with the
 * animated end, chooses a bend direction, gets the joint positions from SolveTwoBone and lets
 * ApplyTwoBone turn the transforms to meet them. PullRootToReach, when wanted, goes before it.
 * FindBone searches a hierarchy by normalised name, from the start that BoneSearchRoot picks.
 */
#include "platform/ik/ik_math.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "platform/scene/transform.h"

namespace engine::ik_detail {
namespace {

// Vectors shorter than this are treated as having no direction, so they are not divided by their
// length.
constexpr float kTiny = 1e-6f;

Vec3 AnyPerpendicular(const Vec3& v) {
  // Crossing with up fails for a vector along up, so a steep one is crossed with right instead.
  const Vec3 c = glm::cross(v, std::abs(v.y) < 0.9f ? math::kUp : math::kRight);
  return glm::normalize(c);
}

}  // namespace

Quat FromTo(const Vec3& from, const Vec3& to) {
  const float lf = glm::length(from);
  const float lt = glm::length(to);
  if (lf < kTiny || lt < kTiny) return math::Identity();
  const Vec3 a = from / lf;
  const Vec3 b = to / lt;
  const float d = glm::dot(a, b);
  if (d > 1.f - 1e-7f) return math::Identity();
  // For opposite vectors both 1 + d and the cross product vanish, so the half turn needs an axis
  // of its own.
  if (d < -1.f + 1e-7f) return glm::angleAxis(std::numbers::pi_v<float>, AnyPerpendicular(a));
  const Vec3 c = glm::cross(a, b);
  // Normalising (1 + dot, cross) gives the half-angle quaternion without trigonometry: at 90
  // degrees, 1 and a unit axis become cos 45 and sin 45.
  return glm::normalize(Quat(1.f + d, c.x, c.y, c.z));
}

// Both vectors need a length, as they are normalised unchecked. The result is a unit vector.
Vec3 RotateTowards(const Vec3& from, const Vec3& to, float maxDegrees) {
  const Vec3 a = glm::normalize(from);
  const Vec3 b = glm::normalize(to);
  const float angle = std::acos(std::clamp(glm::dot(a, b), -1.f, 1.f));
  const float limit = glm::radians(std::max(0.f, maxDegrees));
  if (angle <= limit) return b;
  Vec3 axis = glm::cross(a, b);
  axis = glm::length(axis) < kTiny ? AnyPerpendicular(a) : glm::normalize(axis);
  return glm::angleAxis(limit, axis) * a;
}

TwoBonePose SolveTwoBone(const Vec3& root, float upper, float lower, const Vec3& goal,
                         const Vec3& bendDirection) {
  Vec3 toGoal = goal - root;
  const float dist = glm::length(toGoal);
  const Vec3 dir = dist < kTiny ? AnyPerpendicular(bendDirection) : toGoal / dist;
  const float reach = upper + lower;
  const float fold = std::abs(upper - lower);
  // Bones of 0.4 and 0.3 cannot bring the end nearer than 0.1 or farther than 0.7. The inner max
  // keeps the upper bound from falling below the lower one when a bone has no length.
  const float d = std::clamp(dist, fold + kTiny, std::max(reach, fold + kTiny));
  // Law of cosines for the angle at the root; out of reach it is 0 and the chain is straight.
  float cosA = 1.f;
  if (upper > kTiny && d < reach) {
    // With upper 3, lower 4 and d 5 this is (9 + 25 - 16) / 30 = 0.6, so the joint lies 1.8 along
    // the line and 2.4 to the side.
    cosA = std::clamp((upper * upper + d * d - lower * lower) / (2.f * upper * d), -1.f, 1.f);
  }
  const float sinA = std::sqrt(std::max(0.f, 1.f - cosA * cosA));
  Vec3 perp = bendDirection - dir * glm::dot(bendDirection, dir);
  perp = glm::length(perp) < kTiny ? AnyPerpendicular(dir) : glm::normalize(perp);
  TwoBonePose pose;
  pose.mid = root + dir * (upper * cosA) + perp * (upper * sinA);
  pose.end = root + dir * d;
  return pose;
}

// Order matters: the root's turn carries the bones parented below it, so the middle bone is read
// and turned only afterwards.
void ApplyTwoBone(Transform& root, Transform& mid, Transform& end, const TwoBonePose& pose,
                  const Vec3& endInMid) {
  const Vec3 rootPos = root.position();
  const Quat turnRoot = FromTo(mid.position() - rootPos, pose.mid - rootPos);
  root.SetRotation(glm::normalize(turnRoot * root.rotation()));
  // A middle bone outside the root's hierarchy did not follow the turn, so it is moved and turned
  // by hand.
  if (!mid.IsChildOf(root)) {
    mid.SetPositionAndRotation(pose.mid, glm::normalize(turnRoot * mid.rotation()));
  }
  const Vec3 midPos = mid.position();
  // An end below the middle bone was carried by the root's turn; a loose one is placed from its
  // offset in the middle bone's axes.
  const bool carried = end.IsChildOf(mid);
  const Vec3 endNow = carried ? end.position() : mid.TransformPoint(endInMid);
  const Quat turnMid = FromTo(endNow - midPos, pose.end - midPos);
  mid.SetRotation(glm::normalize(turnMid * mid.rotation()));
  // A hand moved by its own tweens is not carried by the forearm: put it on the pose.
  if (!carried) end.SetPosition(pose.end);
}

}  // namespace engine::ik_detail

#include <string>

#include "platform/scene/game_object.h"

namespace engine::ik_detail {
namespace {

// Drops separators, case and known rig prefixes: "Bip001 L Thigh" becomes "lthigh".
std::string Normalise(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  for (std::string_view prefix : {"mixamorig", "bip001", "bip01"}) {
    if (out.starts_with(prefix)) out.erase(0, prefix.size());
  }
  return out;
}

// Depth first, parent before children, so the first match in hierarchy order wins.
Transform* FindIn(Transform& t, std::initializer_list<std::string_view> names) {
  const std::string n = Normalise(t.gameObject()->name);
  for (std::string_view want : names) {
    if (n == want) return &t;
  }
  for (Transform* child : t.children()) {
    if (Transform* hit = FindIn(*child, names)) return hit;
  }
  return nullptr;
}

}  // namespace

Transform* FindBone(Transform& root, std::initializer_list<std::string_view> names) {
  return FindIn(root, names);
}

Transform& BoneSearchRoot(Transform& self, Transform* skinRoot) {
  if (!skinRoot) return self;
  // Starts one level up, so bones beside the skin's root are found as well.
  return skinRoot->parent() ? *skinRoot->parent() : *skinRoot;
}

}  // namespace engine::ik_detail

#include "platform/ik/limb_solve.h"

namespace engine::ik_detail {
namespace {

// A zero result means that v gives no direction across the axis; SolveLimb tests for it.
Vec3 PerpendicularTo(const Vec3& v, const Vec3& axis) {
  const Vec3 p = v - axis * glm::dot(v, axis);
  const float l = glm::length(p);
  return l < kTiny ? Vec3(0.f) : p / l;
}

}  // namespace

void PullRootToReach(Transform& root, const Vec3& goal, float reach) {
  // A hair inside the reach, so the limb keeps a bend to turn rather than locking straight.
  const float limit = reach * 0.999f;
  const Vec3 toGoal = goal - root.position();
  const float distance = glm::length(toGoal);
  if (!(distance > limit) || !IsFinite(goal)) return;
  // With a reach of 0.6 and a goal 1.0 away, the root moves 0.4006 and stops 0.5994 short.
  root.SetPosition(root.position() + toGoal * ((distance - limit) / distance));
}

bool SolveLimb(Transform& root, Transform& mid, Transform& end, float upper, float lower,
               const LimbGoal& goal) {
  // Checked before anything is written, so a false return leaves all three bones as they were.
  if (!IsFinite(goal.position) || (goal.bendGoal && !IsFinite(goal.bendGoal->position()))) {
    return false;
  }
  const Vec3 rootPos = root.position();
  const Vec3 endAnimated = end.position();
  // At position weight 0 this is the animated end itself, so a goal with only a rotation keeps the
  // end in place.
  const Vec3 target = endAnimated + (goal.position - endAnimated) * goal.positionWeight;
  Vec3 axis = target - rootPos;
  axis = glm::length(axis) < kTiny ? Vec3(0.f) : glm::normalize(axis);

  // The joint bends as animated, turned towards the bend goal by its weight.
  Vec3 bend = PerpendicularTo(mid.position() - rootPos, axis);
  if (goal.bendGoal && goal.bendWeight > 0.f) {
    const Vec3 wanted = PerpendicularTo(goal.bendGoal->position() - rootPos, axis);
    if (wanted != Vec3(0.f)) {
      const Vec3 mixed = bend + (wanted - bend) * std::min(goal.bendWeight, 1.f);
      // Opposite directions cancel out at weight 0.5, and then the bend goal decides.
      bend = glm::length(mixed) < kTiny ? wanted : glm::normalize(mixed);
    }
  }
  // Only a loose end needs its offset (an inverse matrix): a child is carried by the bones.
  const Vec3 endInMid = end.IsChildOf(mid) ? Vec3(0.f) : mid.InverseTransformPoint(endAnimated);
  const TwoBonePose pose = SolveTwoBone(rootPos, upper, lower, target, bend);
  ApplyTwoBone(root, mid, end, pose, endInMid);
  const Quat& q = goal.rotation;
  // Rotation comes last because turning the middle bone also turns an end parented to it. A
  // quaternion near zero cannot be normalised, so it is skipped.
  if (goal.rotationWeight > 0.f && IsFinite(Vec3(q.x, q.y, q.z)) && std::isfinite(q.w) &&
      glm::dot(q, q) > kTiny) {
    end.SetRotation(glm::normalize(
        glm::slerp(end.rotation(), glm::normalize(q), std::min(goal.rotationWeight, 1.f))));
  }
  return true;
}

}  // namespace engine::ik_detail
