#pragma once

#include <vector>

#include "core/scene_singleton.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

class Patient_call;
class TutorialManager;

namespace FP {

class GameManager;
class UIManager;

/// The patient conveyor. Presses alternate between bringing a patient in (2 s ride to the
/// treatment position) and carrying it away (2 s ride out, a 0.01 s jump back, patient destroyed,
/// board cleared). The buzzer is locked while the hook moves.
class Hanger : public SceneSingleton<Hanger> {
 public:
  engine::Ref<engine::GameObject> Hanger_obj;
  engine::Ref<engine::GameObject> Hook;
  engine::Ref<engine::Transform> Start_target;
  engine::Ref<engine::Transform> Mid_target;
  engine::Ref<engine::Transform> End_target;
  engine::Ref<engine::GameObject> press_Next;
  engine::Ref<Patient_call> patientcall;
  std::vector<engine::Ref<engine::GameObject>> Spawn_Fruit;
  /// Accepted calls; even: the next move brings a patient in.
  int callCount = 0;
  engine::Ref<GameManager> gm;
  engine::Ref<UIManager> Um;
  bool ismoving = false;
  engine::Ref<TutorialManager> toutorial_manager;
  bool toutorial_attempt = false;
  bool played_once = false;

  void Start() override;

  /// Dropped while the hook moves.
  void MoveSequence();
  void Move_towards_Mid();
  void Move_towards_End();
  void Move_towards_Start();
  void Spawn_Fruitt();
  void Toutorial_Sapwn();
  void First_Dummy_spawn();
  void UpdateNextButtonState(bool isActive);
  void Destroy_Fruit();
  void Assign_reff();
  /// The fixed second patient, 1 s into the ride.
  engine::Routine Dummy_Delay();

  static void Reflect(engine::Reflector<Hanger>& r);

 private:
  engine::Routine Toutorial_Delay();
  /// Instantiates `patient` under the spawn point as the current patient, in its hanging pose.
  /// Nothing while a patient is still on the hook.
  bool SpawnOnHook(const engine::Ref<engine::GameObject>& patient);
  void OnArrivedMid();
  void OnArrivedEnd();
  void OnArrivedStart();
  void Ride(engine::Transform* target, float seconds, void (Hanger::*arrive)());
  void SetBuzzer(bool on);
  void SetRailSound(bool on);
  void SwingHook(bool forward);
  void ShowPrompt(bool visible);
};

}  // namespace FP
