/*
 * Moves both hands by a share of their remaining gap each frame, so they slow down as they near
 * the grips. The manager, hands and grips are looked up again after every wait, and the routine
 * ends when the manager is gone or neither hand is beyond reach.
 */
#include "procedures/hand_glide.h"

#include <algorithm>

#include "platform/runtime/time.h"

using namespace engine;

namespace {

// Each frame closes this many times the frame time of the gap.
constexpr float kGlideRate = 2.f;

bool Far(const Transform* hand, const Transform* grip, float reach) {
  return hand && grip && glm::distance(hand->position(), grip->position()) > reach;
}

void StepTowards(Transform* hand, const Transform* grip, float t) {
  if (!hand || !grip) return;
  hand->SetPositionAndRotation(glm::mix(hand->position(), grip->position(), t),
                               glm::slerp(hand->rotation(), grip->rotation(), t));
}

}  // namespace

Routine GlideHandsTo(Ref<FP::GameManager> gm, Ref<Transform> leftGrip, Ref<Transform> rightGrip,
                     float reach) {
  for (;;) {
    if (!gm) co_return;
    Transform* left = gm->Left_hand ? gm->Left_hand->transform() : nullptr;
    Transform* right = gm->Right_hand ? gm->Right_hand->transform() : nullptr;
    if (!Far(left, leftGrip.Get(), reach) && !Far(right, rightGrip.Get(), reach)) co_return;
    // At 60 frames per second t is about 0.033; a frame of half a second or longer is clamped to a
    // full step.
    const float t = std::clamp(kGlideRate * Time::deltaTime, 0.f, 1.f);
    StepTowards(left, leftGrip.Get(), t);
    StepTowards(right, rightGrip.Get(), t);
    co_await NextFrame();
  }
}
