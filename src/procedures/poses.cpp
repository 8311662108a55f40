#include "procedures/poses.h"

#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/random.h"

namespace {
constexpr int kFirstPose = 1;
// Exclusive: the random draw never gives 12, which content keeps for a special pose.
constexpr int kRandomPoseEnd = 12;
constexpr int kLastPose = 12;
}  // namespace

void poses::Start() {
  if (pose <= 0) pose = engine::Random::Range(kFirstPose, kRandomPoseEnd);
  if (pose > kLastPose) pose = engine::Random::Range(kFirstPose, kRandomPoseEnd);
  if (auto* animator = GetComponent<engine::Animator>()) animator->SetInteger(kPoseParameter, pose);
}

void poses::Reflect(engine::Reflector<poses>& r) { r.Field("pose", &poses::pose); }

ORCHARD_REGISTER_TYPE(poses, "poses")
