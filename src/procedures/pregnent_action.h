#pragma once
// Pregnent_Action: the baby of a pregnant patient. Pressing the action button on it runs the
// delivery: close-up, both hands glide to their grips, the left hand tugs four times, pulls the
// baby free with an overshoot, turns it, swings it back and tosses it in one hop onto a landing
// spot; the hands return and a second later the task is done.

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/interactible.h"
#include "platform/runtime/routine.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "procedures/procedure_steps.h"

namespace engine {
template <class T>
class Reflector;
}

class TutorialManager;

class Pregnent_Action : public Interactible {
 public:
  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;
  engine::Ref<engine::Transform> Left_hand_Transform;
  engine::Ref<engine::Transform> Right_hand_Transform;
  engine::Ref<engine::Transform> Left_hand_backwards_Rezistance_tween;
  engine::Ref<engine::Transform> Left_hand_PluckForced_tween;
  /// Scene data only.
  engine::Ref<engine::Transform> Left_hand_rotation_tween;
  engine::Vec3 lastPosition{0.f};
  engine::Quat lastrotation{1.f, 0.f, 0.f, 0.f};
  engine::Vec3 lastPosition_left{0.f};
  engine::Quat lastRotation_left{1.f, 0.f, 0.f, 0.f};
  engine::Ref<engine::GameObject> currentPAtient;
  engine::Ref<TutorialManager> toutorial_manager;

  void Execute() override;
  void LateUpdate() override;
  void GrabPragnent_Object();
  void Assign_reff();
  void Store_transform();
  engine::Routine MoveAndRotate();
  engine::Routine Delay_throw();
  void ThrowObject();
  engine::Routine Delay_Restore();
  void Task_complete();
  void Activate_next();

  static void Reflect(engine::Reflector<Pregnent_Action>& r);

 private:
  /// From the grip to the return the right hand holds its grip in the world, while the close-up
  /// camera it rides on blends back to the player's view.
  void HoldRightHand(bool hold);
  procedure_steps::HeldPose rightHold_;
  /// Whether the baby reached a landing spot: only then does the task complete.
  bool delivered_ = false;
  void PullFree();
  void Turn();
  void ReturnHands();
};
