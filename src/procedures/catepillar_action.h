#pragma once
// Catepillar_Action: the caterpillar clinging to a patient. Pressing the action button on it runs
// the hand procedure: close-up, both hands glide to their grips, the left hand pulls, stretches,
// yanks with a twist and throws it to a landing spot on the left of the room.

#include <memory>

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/interactible.h"
#include "platform/audio/audio_clip.h"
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

class Catepillar_Action : public Interactible {
 public:
  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;
  engine::Ref<engine::Transform> Left_hand_Transform;
  engine::Ref<engine::Transform> Right_hand_Transform;
  engine::Ref<engine::Transform> Left_hand_backwards_tween;
  engine::Ref<engine::Transform> Left_hand_backwards_strech_tween;
  engine::Vec3 lastPosition{0.f};
  engine::Vec3 lastPosition_left{0.f};
  std::shared_ptr<engine::AudioClip> Catterpiller_audio;
  std::shared_ptr<engine::AudioClip> grab_audio;
  engine::Ref<TutorialManager> toutorial_manager;

  void Execute() override;
  void LateUpdate() override;
  void Grab_Catepillar();
  void Assign_reff();
  void Store_transform();
  engine::Routine MoveAndRotate();
  engine::Routine Delaytets();
  void ThrowObject();
  void Task_complete();
  void Play_audio(std::shared_ptr<engine::AudioClip> clip);

  static void Reflect(engine::Reflector<Catepillar_Action>& r);

 private:
  /// From the grip to the return the right hand holds its grip in the world, while the close-up
  /// camera it rides on blends back to the player's view.
  void HoldRightHand(bool hold);
  procedure_steps::HeldPose rightHold_;
  void Stretch();
  void Yank();
  void ReturnHands();
  void Restore();
};
