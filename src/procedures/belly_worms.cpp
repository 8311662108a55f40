/*
 * Counts down one worm per ReduceWormLength call from the length of wormSegments, which Start must
 * have read first. The call that reaches zero runs Task_complete, which reports the ailment to
 * Assign_roles before it shows the stitching collider and plays the sound.
 */
#include "procedures/belly_worms.h"

#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"

using namespace engine;

void Belly_Worms::Start() {
  currentIndex = static_cast<int>(wormSegments.size());
  Log::Info("Worms in the patient: {}", currentIndex);
}

void Belly_Worms::ReduceWormLength() {
  // Calls after the last worm stop here, so they can't complete the ailment again.
  if (currentIndex <= 0) return;
  --currentIndex;
  Log::Info("Worms left: {}", currentIndex);
  if (currentIndex <= 0) Task_complete();
}

void Belly_Worms::Task_complete() {
  Assign_roles* roles = FindObjectOfType<Assign_roles>();
  if (!roles) return;
  roles->CompleteTask(Assign_roles::CustomEnum::Belly_Worm);
  if (GameObject* stitching = Stiching_collider.Get()) stitching->SetActive(true);
  FP::GameManager::Instance()->Play_audio_complete();
}

void Belly_Worms::Reflect(Reflector<Belly_Worms>& r) {
  r.Field("Stiching_collider", &Belly_Worms::Stiching_collider);
  r.Field("wormSegments", &Belly_Worms::wormSegments);
  r.Field("currentIndex", &Belly_Worms::currentIndex);
  r.Method("ReduceWormLength", &Belly_Worms::ReduceWormLength);
  r.Method("Task_complete", &Belly_Worms::Task_complete);
}

ORCHARD_REGISTER_TYPE(Belly_Worms, "Belly_Worms")
