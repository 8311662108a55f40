/*
 * Overwrites the flag on each call, so a collider without the character tag clears it. The flag
 * belongs to the called NPC, not the one touched; the cashier check runs even with none called.
 */
#include "procedures/spray_trigger.h"

#include "checkpoint/npc.h"
#include "clinic/game_manager.h"
#include "platform/anim/anim.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace spray {

void Touch(engine::Collider& other, bool NPC::*flag) {
  if (NPC* npc = FP::GameManager::Instance()->currentNPC.Get()) {
    npc->*flag = other.CompareTag(kNpcTag);
  }
  if (other.CompareTag(kCashierTag)) {
    engine::Log::Error("Cashier Found");
    if (auto* animator = other.gameObject()->GetComponent<engine::Animator>()) {
      animator->SetTrigger("Angry");
    }
  }
}

}  // namespace spray
