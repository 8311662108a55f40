/*
 * Gives the clinic components one place for shared scene references and for small actions on the
 * player, the right hand, the camera and the washing task. Start takes the first-person controller
 * from the player's object, and the control switch and the stamp-position move both work through
 * that cached reference. The two update hooks pass the engine's ticks on to subscribers.
 * Store_transform and Release_waterGun form a pair: the first records where the hand rests, the
 * second sends it back there.
 */
#include "clinic/game_manager.h"

#include "clinic/assign_roles.h"
#include "clinic/ui_manager.h"
#include "clinic/washed_status.h"
#include "core/audio_player.h"
#include "core/transforms.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/tween/tween.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"

using namespace engine;

namespace FP {

void GameManager::Start() {
  // Without a player the reference keeps the value it already had, since _playerController is also
  // a registered field.
  if (Transform* rig = player.Get()) {
    _playerController = rig->gameObject()->GetComponent<FirstPersonController>();
  }
}

void GameManager::Update() {
  if (!m_TickUpdate.empty()) m_TickUpdate.Emit();
}

void GameManager::FixedUpdate() {
  if (!m_FixedTickUpdate.empty()) m_FixedTickUpdate.Emit();
}

// Takes over rotation as well as position, so `pos` also decides which way the player faces.
void GameManager::SetPlayerPos(Transform* pos) {
  Transform* rig = player.Get();
  if (!rig || !pos) return;
  rig->SetPositionAndRotation(pos->position(), pos->rotation());
}

void GameManager::PlayerControles(bool Status) {
  if (FirstPersonController* controller = _playerController.Get()) controller->canControl = Status;
}

void GameManager::ResetPosition() {
  // Switched on ahead of the checks below, so the camera comes on even when the player cannot be
  // moved.
  if (GameObject* cam = stampcam.Get()) cam->SetActive(true);
  FirstPersonController* controller = _playerController.Get();
  Transform* target = stampPos.Get();
  if (!controller || !target) return;
  controller->transform()->SetPositionAndRotation(target->position(), target->rotation());
}

// Call this while the hand is at rest, before a tween moves it: Release_waterGun uses the local
// value as its destination.
void GameManager::Store_transform() {
  GameObject* hand = Right_hand.Get();
  if (!hand) return;
  lastPosition = hand->transform()->position();
  lastLocalPosition = hand->transform()->localPosition();
}

// Needs an earlier Store_transform. lastLocalPosition starts at zero, so without one the hand
// would travel to its parent's origin.
void GameManager::Release_waterGun() {
  GameObject* hand = Right_hand.Get();
  if (!hand) return;
  // The animator is re-enabled from the callback: a scripted move started meanwhile loses it.
  tween::LocalMove(*hand->transform(), lastLocalPosition, 0.2f)
      .OnComplete([self = Ref<GameManager>(this)] {
        // The manager may be destroyed during the 0.2 s; the captured Ref then tests empty.
        if (!self) return;
        if (Animator* animator = self->playerAnimator.Get()) animator->SetEnabled(true);
      });
}

void GameManager::Shake(float force) {
  if (ImpulseSource* shaker = DefaultCameraShaker.Get()) shaker->GenerateImpulse(force);
  Log::Info("Shake_works");
}

void GameManager::Task_complete() {
  // The board's roles are the current patient's; a patient still leaving may sit first in the
  // scene.
  GameObject* current = Current_Fruit.Get();
  Assign_roles* roles = current ? current->GetComponent<Assign_roles>() : nullptr;
  if (!roles) roles = FindObjectOfType<Assign_roles>();
  // Nothing has changed up to here, so when no roles are found the slider, the panel and the
  // patient's status stay as they are and no sound plays.
  if (!roles) return;
  Transforms* hud = Transforms::Instance();
  if (ui::Slider* slider = hud->wash_slider.Get()) slider->SetValue(0.f);
  if (ui::Text* text = hud->PErcentage_text.Get()) text->text = "0";
  // A patient without its status still gets its row ticked and the panel closed.
  if (GameObject* fruit = Current_Fruit.Get()) {
    if (Washed_status* status = fruit->GetComponent<Washed_status>()) status->Washed = true;
  }
  roles->CompleteTask(Assign_roles::CustomEnum::Washing);
  if (GameObject* panel = UIManager::Instance()->washing.Get()) panel->SetActive(false);
  Play_audio_complete();
  Log::Info("WashingPro_Max");
}

void GameManager::Play_audio_complete() {
  if (Task_complete_audio.empty()) return;
  // The size serves as an exclusive upper bound: three clips give index 0, 1 or 2. The check above
  // keeps an empty list from being indexed.
  const int index = Random::Range(0, static_cast<int>(Task_complete_audio.size()));
  AudioPlayer::PlayAudio(Task_complete_audio[static_cast<std::size_t>(index)]);
}

// The names are plain strings, so renaming a member does not rename its entry. currentNPC,
// lastLocalPosition and the two signals are left out and exist at run time only.
void GameManager::Reflect(Reflector<GameManager>& r) {
  r.Field("player", &GameManager::player);
  r.Field("stampcam", &GameManager::stampcam);
  r.Field("stampPos", &GameManager::stampPos);
  r.Field("playerAnimator", &GameManager::playerAnimator);
  r.Field("Left_hand", &GameManager::Left_hand);
  r.Field("Right_hand", &GameManager::Right_hand);
  r.Field("_playerController", &GameManager::_playerController);
  r.Field("lastPosition", &GameManager::lastPosition);
  r.Field("Current_patient", &GameManager::Current_patient);
  r.Field("Tweezer", &GameManager::Tweezer);
  r.Field("tweezer_worm_pos", &GameManager::tweezer_worm_pos);
  r.Field("Right_hand_backwards_target", &GameManager::Right_hand_backwards_target);
  r.Field("Water_Gun", &GameManager::Water_Gun);
  r.Field("Current_Fruit", &GameManager::Current_Fruit);
  r.Field("DefaultCameraShaker", &GameManager::DefaultCameraShaker);
  r.Field("Pregnent_hand_Camera", &GameManager::Pregnent_hand_Camera);
  r.Field("Insects_hand_Camera", &GameManager::Insects_hand_Camera);
  r.Field("Scalp_hand_camera", &GameManager::Scalp_hand_camera);
  r.Field("Fruit_spawn_point", &GameManager::Fruit_spawn_point);
  r.Field("Punch_Particles", &GameManager::Punch_Particles);
  r.Field("Left_hand_Scaner", &GameManager::Left_hand_Scaner);
  r.Field("Right_hand_Scaner", &GameManager::Right_hand_Scaner);
  r.Field("Buzzer_indication", &GameManager::Buzzer_indication);
  r.Field("Task_complete_audio", &GameManager::Task_complete_audio);
  r.Field("Towards_player", &GameManager::Towards_player);
  r.Method("SetPlayerPos", &GameManager::SetPlayerPos);
  r.Method("PlayerControles", &GameManager::PlayerControles);
  r.Method("ResetPosition", &GameManager::ResetPosition);
  r.Method("Store_transform", &GameManager::Store_transform);
  r.Method("Release_waterGun", &GameManager::Release_waterGun);
  r.Method("Shake", &GameManager::Shake);
  r.Method("Task_complete", &GameManager::Task_complete);
  r.Method("Play_audio_complete", &GameManager::Play_audio_complete);
}

}  // namespace FP

ORCHARD_REGISTER_TYPE(FP::GameManager, "FP::GameManager")
