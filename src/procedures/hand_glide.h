#pragma once
// The glide both hand procedures open with: each frame both first-person hands close a share of
// the gap to their grip poses, until both are within reach. Shared by the insect removal and the
// delivery.

#include "clinic/game_manager.h"
#include "platform/runtime/routine.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

/// Runs until both hands are within `reach` of their grips (checked before each step, so a hand
/// already there keeps moving while the other is away). A missing grip counts as reached.
engine::Routine GlideHandsTo(engine::Ref<FP::GameManager> gm,
                             engine::Ref<engine::Transform> leftGrip,
                             engine::Ref<engine::Transform> rightGrip, float reach);
