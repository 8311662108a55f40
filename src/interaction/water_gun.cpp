#include "interaction/water_gun.h"

#include "clinic/game_manager.h"
#include "interaction/tool_usage_tracker.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"

void Water_Gun::Execute() {
  ToolsManager::Instance()->EnableTool(ToolsTitles::waterGun);
  // The hand move is a tween, so the animator must not overwrite it; the release restores both.
  FP::GameManager* gm = FP::GameManager::Instance();
  if (engine::Animator* a = gm->playerAnimator.Get()) a->SetEnabled(false);
  gm->Store_transform();
  if (gm->Right_hand && gm->Right_hand_backwards_target) {
    // In the hand's own parent: the player may turn during the move, and the gun must end up where
    // the target sits in view, not where it was in the room when the move began.
    engine::Transform* hand = gm->Right_hand->transform();
    const engine::Vec3 world = gm->Right_hand_backwards_target->position();
    const engine::Vec3 local =
        hand->parent() ? hand->parent()->InverseTransformPoint(world) : world;
    engine::tween::LocalMove(*hand, local, 0.2f).SetEase(engine::tween::Ease::Linear);
  }
  ToolUsageTracker::Instance()->UseTool("washgun");
  engine::Destroy(gameObject());
}

void Water_Gun::Reflect(engine::Reflector<Water_Gun>& r) { r.Base<Interactible>(); }

ORCHARD_REGISTER_TYPE(Water_Gun, "Water_Gun")
