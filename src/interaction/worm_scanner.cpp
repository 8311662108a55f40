/*
 * Takes the scanner from the tray: the manager enables the tool, the player's animator is switched
 * off, both hands go to their hold points, and the tray object is destroyed once the tracker is
 * told.
 */
#include "interaction/worm_scanner.h"

#include "clinic/game_manager.h"
#include "interaction/tool_usage_tracker.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"

void worm_Scanner::Execute() {
  ToolsManager::Instance()->EnableTool(ToolsTitles::Scanner);
  // The hold pose is placed by hand, so the animator must not overwrite it.
  FP::GameManager* gm = FP::GameManager::Instance();
  if (engine::Animator* a = gm->playerAnimator.Get()) a->SetEnabled(false);
  // Each hand is checked on its own, so a missing hand or target skips that side alone. The move
  // is immediate.
  if (gm->Right_hand && gm->Right_hand_Scaner) {
    gm->Right_hand->transform()->SetPosition(gm->Right_hand_Scaner->position());
  }
  if (gm->Left_hand && gm->Left_hand_Scaner) {
    gm->Left_hand->transform()->SetPosition(gm->Left_hand_Scaner->position());
  }
  ToolUsageTracker::Instance()->UseTool("scanner");
  engine::Destroy(gameObject());
}

void worm_Scanner::Reflect(engine::Reflector<worm_Scanner>& r) { r.Base<Interactible>(); }

ORCHARD_REGISTER_TYPE(worm_Scanner, "worm_Scanner")
