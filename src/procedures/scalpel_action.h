#pragma once

#include <memory>
#include <vector>

#include "clinic/action.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "tutorial/tutorial_manager.h"

namespace engine {
template <class T>
class Reflector;
}

/// The scalpel in hand: the close-up cut along the patient's marked belly. It ticks no row; it
/// unlocks the next step through the aimed mark's `Activate_Next`.
class Scalpel_action : public FP::Action {
 public:
  static constexpr const char* kReactionState = "Incision";

  /// Start and end of the incision; replaced at each cut by the patient's `Scalpel_target`.
  engine::Ref<engine::Transform> Scalpel_cut_point;
  engine::Ref<engine::Transform> cut_Range;
  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;
  engine::Vec3 lastPosition{0.f};
  std::vector<std::shared_ptr<engine::AudioClip>> cut_audio;
  engine::Ref<TutorialManager> toutorial_manager;

  void Start() override;
  void Act() override { Cut(); }

  /// The whole incision: 1 s to the start of the line, 1 s along it, 1 s back.
  void Cut();
  void Store_transform();
  void Play_audio();
  void Patient_reaction();
  void Task_complete();
  void Activate_next();

  static void Reflect(engine::Reflector<Scalpel_action>& r);

 private:
  void Assign_reff();
  void AtCutStart();
  void AtCutEnd();
  void HandBack();
  /// Puts the HUD and the hands' animator back after a cut that could not run.
  void Abandon();

  // The mark aimed at when the cut began: the aim rays rewrite Current_patient meanwhile.
  engine::Ref<engine::GameObject> aimed_;
  engine::Vec3 lastLocalPosition_{0.f};
};
