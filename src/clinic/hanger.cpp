/*
 * Runs the conveyor as a chain of tweens whose arrival handlers either start the next leg or
 * release the lock. MoveSequence picks the direction from callCount: the inbound path requests a
 * patient as the ride begins, and the outbound path passes through the end and start targets
 * before the patient is destroyed. ismoving stays set from the first leg to the last arrival.
 * GameManager's Current_Fruit tells whether the hook is occupied, and the saved tutorial setting
 * decides which kind of patient comes next.
 */
#include "clinic/hanger.h"

#include "clinic/fruit_transform.h"
#include "clinic/game_manager.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/ui_manager.h"
#include "platform/audio/audio_source.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/scene/destroy.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_animation.h"
#include "shell/settings_keys.h"
#include "tutorial/tutorial_manager.h"

using namespace engine;

namespace FP {

namespace {

constexpr float kRideSeconds = 2.f;
// Short enough to look like a jump, yet still a tween, so the return reaches its handler through
// Ride like the other legs.
constexpr float kJumpBackSeconds = 0.01f;
// Half of kRideSeconds, so a scripted patient appears midway through the inbound ride.
constexpr float kScriptedSpawnDelay = 1.f;

}  // namespace

void Hanger::Start() {
  // Done first because the spawn methods read gm and toutorial_manager without looking them up
  // again.
  Assign_reff();
  ShowPrompt(true);
}

void Hanger::MoveSequence() {
  if (ismoving) return;
  // Count 0 brings a patient in, 1 carries it away, 2 brings the next one in. A call dropped above
  // is not counted, which keeps the parity in step with the hook.
  if (callCount % 2 == 0) {
    Move_towards_Mid();
  } else {
    Move_towards_End();
  }
  callCount += 1;
}

void Hanger::Move_towards_Mid() {
  // Set before Ride, because Ride calls the arrival handler at once when there is nothing to move,
  // and that handler clears the flag.
  ismoving = true;
  ShowPrompt(false);
  SetBuzzer(false);
  Spawn_Fruitt();
  SetRailSound(true);
  SwingHook(true);
  Ride(Mid_target.Get(), kRideSeconds, &Hanger::OnArrivedMid);
}

void Hanger::OnArrivedMid() {
  SwingHook(false);
  ismoving = false;
  SetRailSound(false);
  // While the setting is 0, the first arrival only notes the attempt and a second one writes 1.
  // Both return before the buzzer is switched on below.
  if (SettingsKeys::kTutorialCompleted.Get() == 0) {
    if (toutorial_attempt) {
      SettingsKeys::kTutorialCompleted.Set(1);
      Log::Info("Congx Toutorial Completed");
    } else {
      // The tutorial unlocks the buzzer itself when its last task is done.
      toutorial_attempt = true;
    }
    return;
  }
  if (SettingsKeys::kTutorialCompleted.Get() == 1) SetBuzzer(true);
}

void Hanger::Move_towards_End() {
  ismoving = true;
  SetBuzzer(false);
  SetRailSound(true);
  SwingHook(true);
  Ride(End_target.Get(), kRideSeconds, &Hanger::OnArrivedEnd);
}

void Hanger::OnArrivedEnd() {
  SwingHook(false);
  // ismoving is still set during this second leg, so no call gets in between the ride out and the
  // jump back.
  Move_towards_Start();
  SetRailSound(false);
}

void Hanger::Move_towards_Start() {
  Ride(Start_target.Get(), kJumpBackSeconds, &Hanger::OnArrivedStart);
}

void Hanger::OnArrivedStart() {
  // Emptied before the lock is released: a patient left in Current_Fruit would make the next
  // Spawn_Fruitt return early.
  Destroy_Fruit();
  ismoving = false;
  SetBuzzer(true);
  ShowPrompt(true);
}

// Chooses by progress: setting 0 gives the tutorial patient, setting 1 gives Dummy_Fruit the first
// time, and later calls draw at random from Spawn_Fruit.
void Hanger::Spawn_Fruitt() {
  GameManager* manager = gm.Get();
  if (manager && manager->Current_Fruit) return;
  const int tutorial = SettingsKeys::kTutorialCompleted.Get();
  if (tutorial == 0) {
    Toutorial_Sapwn();
    return;
  }
  if (!played_once) {
    if (tutorial == 1) {
      // Marked when the spawn is requested, not when it happens, so a call during the delay does
      // not start a second routine.
      played_once = true;
      StartRoutine(Dummy_Delay());
    }
    return;
  }
  if (Spawn_Fruit.empty()) return;
  const int index = Random::Range(0, static_cast<int>(Spawn_Fruit.size()));
  if (SpawnOnHook(Spawn_Fruit[static_cast<std::size_t>(index)])) ShowPrompt(false);
}

void Hanger::Toutorial_Sapwn() {
  if (TutorialManager* tutorial = toutorial_manager.Get()) {
    // Chosen before StartTutorial so that the buzzer's dialogue is already in place when the
    // tutorial begins.
    tutorial->currentDialogue = tutorial->Buzzer_Dilouge;
    tutorial->StartTutorial();
  }
  StartRoutine(Toutorial_Delay());
}

Routine Hanger::Toutorial_Delay() {
  co_await Wait(kScriptedSpawnDelay);
  // Looked up after the wait, since the object may have gone in the meantime.
  TutorialManager* tutorial = toutorial_manager.Get();
  // Only while the buzzer's dialogue is still open: a player who read it within the second has
  // had the controls back, and hiding them now would leave no dialogue to return them.
  if (UIManager* ui = Um.Get(); ui && tutorial && tutorial->DialogueShowing()) {
    if (GameObject* actions = ui->Action_Group.Get()) actions->SetActive(false);
  }
  if (tutorial) SpawnOnHook(tutorial->Toutorial_Fruit);
}

void Hanger::First_Dummy_spawn() { StartRoutine(Dummy_Delay()); }

Routine Hanger::Dummy_Delay() {
  co_await Wait(kScriptedSpawnDelay);
  if (TutorialManager* tutorial = toutorial_manager.Get()) SpawnOnHook(tutorial->Dummy_Fruit);
}

void Hanger::UpdateNextButtonState(bool isActive) { ShowPrompt(isActive); }

void Hanger::Destroy_Fruit() {
  if (GameManager* manager = gm.Get()) {
    Destroy(manager->Current_Fruit);
    // Destruction lands at the end of the frame; the hook is empty from now on.
    manager->Current_Fruit = {};
  }
  // The board is cleared even when there is no manager to take a patient from.
  if (ScreenManager* board = ScreenManager::Instance()) board->Destroy_Tasks();
  ShowPrompt(true);
}

// Fills empty references only, so those already set are kept.
void Hanger::Assign_reff() {
  if (!gm) gm = GameManager::Instance();
  if (!Um) Um = UIManager::Instance();
  if (!toutorial_manager) toutorial_manager = TutorialManager::Instance();
}

bool Hanger::SpawnOnHook(const Ref<GameObject>& patient) {
  GameManager* manager = gm.Get();
  const GameObject* original = patient.Get();
  // Occupancy is checked again here because the scripted spawns arrive a second after Spawn_Fruitt
  // made its own check.
  if (!manager || !original || manager->Current_Fruit) return false;
  Transform* spawnPoint = manager->Fruit_spawn_point.Get();
  if (!spawnPoint) return false;
  GameObject* fruit = Instantiate(*original, spawnPoint);
  if (!fruit) return false;
  manager->Current_Fruit = fruit;
  // The pose is relative to the spawn point. A patient without this component stays as it was
  // instantiated.
  if (const Fruit_Transform* pose = fruit->GetComponent<Fruit_Transform>()) {
    fruit->transform()->SetLocalPosition(pose->pos);
    fruit->transform()->SetLocalEulerAngles(pose->rot);
  }
  return true;
}

// The target's position is read once at the start, so a target that moves during the ride is not
// followed.
void Hanger::Ride(Transform* target, float seconds, void (Hanger::*arrive)()) {
  GameObject* carriage = Hanger_obj.Get();
  if (!carriage || !target) {
    // Nothing to move: arrive at once so the conveyor does not stay locked.
    (this->*arrive)();
    return;
  }
  // The callback holds a Ref, so a conveyor destroyed during the ride is not called.
  const Ref<Hanger> self(this);
  tween::Move(*carriage->transform(), target->position(), seconds).OnComplete([self, arrive] {
    if (Hanger* hanger = self.Get()) (hanger->*arrive)();
  });
}

void Hanger::SetBuzzer(bool on) {
  Patient_call* call = patientcall.Get();
  if (!call) return;
  // Locking touches the collider alone; the buzzer's object and its Patient_call stay active.
  if (auto* box = call->gameObject()->GetComponent<BoxCollider>()) box->SetEnabled(on);
}

void Hanger::SetRailSound(bool on) {
  GameObject* carriage = Hanger_obj.Get();
  AudioSource* rail = carriage ? carriage->GetComponent<AudioSource>() : nullptr;
  if (!rail) return;
  if (on) {
    rail->SetEnabled(true);
    // Switching a source on plays it when it plays on awake, on every ride, not just the first.
    if (rail->playOnAwake && !rail->isPlaying()) rail->Play();
    return;
  }
  rail->Pause();
  rail->SetEnabled(false);
}

// Played forward at departure and backwards on arrival, which brings the hook back to the pose it
// started from.
void Hanger::SwingHook(bool forward) {
  GameObject* hook = Hook.Get();
  auto* swing = hook ? hook->GetComponent<TweenAnimation>() : nullptr;
  if (!swing) return;
  if (forward) {
    swing->DORestart();
  } else {
    swing->DOPlayBackwards();
  }
}

void Hanger::ShowPrompt(bool visible) {
  if (GameObject* prompt = press_Next.Get()) prompt->SetActive(visible);
}

void Hanger::Reflect(Reflector<Hanger>& r) {
  r.Field("Hanger_obj", &Hanger::Hanger_obj);
  r.Field("Hook", &Hanger::Hook);
  r.Field("Start_target", &Hanger::Start_target);
  r.Field("Mid_target", &Hanger::Mid_target);
  r.Field("End_target", &Hanger::End_target);
  r.Field("press_Next", &Hanger::press_Next);
  r.Field("patientcall", &Hanger::patientcall);
  r.Field("Spawn_Fruit", &Hanger::Spawn_Fruit);
  r.Field("callCount", &Hanger::callCount);
  r.Field("gm", &Hanger::gm);
  r.Field("Um", &Hanger::Um);
  r.Field("ismoving", &Hanger::ismoving);
  r.Field("toutorial_manager", &Hanger::toutorial_manager);
  r.Field("toutorial_attempt", &Hanger::toutorial_attempt);
  r.Field("played_once", &Hanger::played_once);
  r.Method("MoveSequence", &Hanger::MoveSequence);
  r.Method("Move_towards_Mid", &Hanger::Move_towards_Mid);
  r.Method("Move_towards_End", &Hanger::Move_towards_End);
  r.Method("Move_towards_Start", &Hanger::Move_towards_Start);
  r.Method("Spawn_Fruitt", &Hanger::Spawn_Fruitt);
  r.Method("Toutorial_Sapwn", &Hanger::Toutorial_Sapwn);
  r.Method("First_Dummy_spawn", &Hanger::First_Dummy_spawn);
  r.Method("UpdateNextButtonState", &Hanger::UpdateNextButtonState);
  r.Method("Destroy_Fruit", &Hanger::Destroy_Fruit);
  r.Method("Assign_reff", &Hanger::Assign_reff);
}

}  // namespace FP

ORCHARD_REGISTER_TYPE(FP::Hanger, "FP::Hanger")
