#pragma once
// The analytic pieces the IK solvers share. Internal to platform/ik.

#include "platform/scene/math.h"

namespace engine {

class Transform;

namespace ik_detail {

/// A weight as the solvers use it: clamped to [0, 1], and 0 for NaN (a broken weight does
/// nothing rather than spoil the pose).
inline float Weight01(float w) { return w > 0.f ? (w < 1.f ? w : 1.f) : 0.f; }
inline bool IsFinite(const Vec3& v) { return glm::all(glm::lessThan(glm::abs(v), Vec3(3.4e38f))); }

/// The shortest rotation taking direction `from` onto `to` (identity for degenerate input).
Quat FromTo(const Vec3& from, const Vec3& to);
/// Rotates `from` towards `to` by at most `maxDegrees`.
Vec3 RotateTowards(const Vec3& from, const Vec3& to, float maxDegrees);

struct TwoBonePose {
  Vec3 mid;
  Vec3 end;
};
/// Places the joint of a two-bone chain rooted at `root` with bone lengths `upper` and `lower`
/// so the end lies on `goal`, the joint out towards `bendDirection`. A goal out of reach gives the
/// chain stretched straight towards it; one too close, the chain folded as far as it goes.
TwoBonePose SolveTwoBone(const Vec3& root, float upper, float lower, const Vec3& goal,
                         const Vec3& bendDirection);

/// Turns a two-bone chain of transforms onto `pose`. `end` need not be a child of `mid`: it is
/// then moved onto the pose too, from `endInMid`, its place in `mid`'s axes before the solve
/// (unused for a child of `mid`).
void ApplyTwoBone(Transform& root, Transform& mid, Transform& end, const TwoBonePose& pose,
                  const Vec3& endInMid);

}  // namespace ik_detail
}  // namespace engine

#include <initializer_list>
#include <string_view>

namespace engine::ik_detail {

/// The first transform at or below `root` (depth first) whose name, lower-cased with everything
/// but letters and digits and a rig prefix ("mixamorig", "bip01") dropped, is one of `names`.
Transform* FindBone(Transform& root, std::initializer_list<std::string_view> names);
/// Where a solver on `self` with optional `skinRoot` looks for bones by name.
Transform& BoneSearchRoot(Transform& self, Transform* skinRoot);

}  // namespace engine::ik_detail
