/*
 * Plays the buzzer press as two chained hand tweens and then asks the Hanger to move. The HUD is
 * hidden and the player's animator disabled for the length of the press, and FinishPress restores
 * both. pressing_ covers the whole span from the first step to FinishPress. References come from
 * Assign_reff, which Execute calls first, while Next_Patient goes straight to the press and relies
 * on them being set already.
 */
#include "clinic/patient_call.h"

#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "clinic/ui_manager.h"
#include "core/audio_player.h"
#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/random.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/canvas_group.h"

using namespace engine;

namespace {

constexpr float kHandMoveSeconds = 0.5f;

void SetAnimatorEnabled(FP::GameManager* gm, bool enabled) {
  if (!gm) return;
  if (Animator* animator = gm->playerAnimator.Get()) animator->SetEnabled(enabled);
}

// Null when either the manager or its hand is missing, so callers need a single check.
Transform* RightHand(FP::GameManager* gm) {
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  return hand ? hand->transform() : nullptr;
}

}  // namespace

void Patient_call::Execute() {
  Assign_reff();
  BuzzerPress_Animation();
}

void Patient_call::Next_Patient() { BuzzerPress_Animation(); }

void Patient_call::BuzzerPress_Animation() {
  // A second press would store the hand's mid-air position as its rest position.
  if (pressing_) return;
  pressing_ = true;
  ShowHud(false);
  // Must come before the tween starts, because the return trip ends at the position stored here.
  Store_transform();
  SetAnimatorEnabled(gm.Get(), false);
  Play_audio();
  Transform* hand = RightHand(gm.Get());
  // Without a hand the press still counts: the button moves and the conveyor is called at once,
  // with no delay.
  if (!hand) {
    PressBuzzer();
    FinishPress();
    return;
  }
  const Ref<Patient_call> self(this);
  // The offset is added along the world axes and does not turn with the buzzer.
  tween::Move(*hand, transform()->position() + offset, kHandMoveSeconds).OnComplete([self] {
    Patient_call* call = self.Get();
    if (!call) return;
    call->PressBuzzer();
    // Fetched again because the hand may have been destroyed during the first half second.
    Transform* hand = RightHand(call->gm.Get());
    if (!hand) {
      call->FinishPress();
      return;
    }
    tween::LocalMove(*hand, call->lastLocalPosition, kHandMoveSeconds).OnComplete([self] {
      if (Patient_call* back = self.Get()) back->FinishPress();
    });
  });
}

void Patient_call::Assign_reff() {
  if (!gm) gm = FP::GameManager::Instance();
  if (!Um) Um = FP::UIManager::Instance();
}

void Patient_call::Store_transform() {
  Transform* hand = RightHand(gm.Get());
  if (!hand) return;
  lastPosition = hand->position();
  lastLocalPosition = hand->localPosition();
}

void Patient_call::Play_audio() {
  if (Buzzer_audio.empty()) return;
  const int index = Random::Range(0, static_cast<int>(Buzzer_audio.size()));
  AudioPlayer::PlayAudio(Buzzer_audio[static_cast<std::size_t>(index)]);
}

void Patient_call::PressBuzzer() {
  Transform* button = Buzzer_target.Get();
  if (!button) return;
  if (auto* press = button->gameObject()->GetComponent<TweenAnimation>()) press->DORestart();
}

void Patient_call::FinishPress() {
  // Cleared before the conveyor is called. A press made during a ride can therefore still play,
  // but MoveSequence drops its call.
  pressing_ = false;
  SetAnimatorEnabled(gm.Get(), true);
  ShowHud(true);
  FP::Hanger::Instance()->MoveSequence();
}

// Switches the whole object of the canvas group on or off, not its opacity.
void Patient_call::ShowHud(bool visible) {
  FP::UIManager* ui = Um.Get();
  if (!ui) return;
  if (ui::CanvasGroup* hud = ui->_canvasGroup.Get()) hud->gameObject()->SetActive(visible);
}

void Patient_call::Reflect(Reflector<Patient_call>& r) {
  r.Base<Interactible>();
  r.Field("lastPosition", &Patient_call::lastPosition);
  r.Field("gm", &Patient_call::gm);
  r.Field("Um", &Patient_call::Um);
  r.Field("offset", &Patient_call::offset);
  r.Field("Buzzer_target", &Patient_call::Buzzer_target);
  r.Field("Buzzer_audio", &Patient_call::Buzzer_audio);
  r.Method("Execute", &Patient_call::Execute);
  r.Method("Next_Patient", &Patient_call::Next_Patient);
  r.Method("BuzzerPress_Animation", &Patient_call::BuzzerPress_Animation);
  r.Method("Assign_reff", &Patient_call::Assign_reff);
  r.Method("Store_transform", &Patient_call::Store_transform);
  r.Method("Play_audio", &Patient_call::Play_audio);
}

ORCHARD_REGISTER_TYPE(Patient_call, "Patient_call")
