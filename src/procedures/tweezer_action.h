#pragma once

#include <memory>
#include <vector>

#include "clinic/action.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// The tweezers in hand: reach the aimed worm, grip, wiggle, yank it out, throw it onto a
/// landing spot and come back; about 6 s per worm.
class Tweezer_action : public FP::Action {
 public:
  static constexpr const char* kJawTweenId = "Tweezer_Open";
  static constexpr const char* kSadState = "Sad";

  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;
  /// Added to the worm's position: where the hand reaches to.
  engine::Vec3 offset{0.f, -0.2f, -0.2f};
  engine::Vec3 lastPosition{0.f};
  /// True once the worm of this pluck has been thrown.
  bool isthrow = false;
  /// Landing spots for thrown worms.
  std::vector<engine::Ref<engine::Transform>> targets;
  std::vector<std::shared_ptr<engine::AudioClip>> Pluck_audio;

  void Start() override;
  void Act() override { PLuck_worms(); }

  void PLuck_worms();
  void Store_transform();
  /// 1 s with the jaws open, then the grip, the wiggle and the yank.
  engine::Routine PluckingDelay();
  /// Sends the worm along a raised curve onto a random landing spot over 1 s.
  void ThrowObject();
  void Play_audio();
  void Patient_reaction();

  static void Reflect(engine::Reflector<Tweezer_action>& r);

 private:
  void Assign_reff();
  void AtWorm();
  void Yank();
  void OnYankStep();
  void HandBack();
  void Returned();

  // The worm of the running pluck, taken when it began.
  engine::Ref<engine::GameObject> worm_;
  engine::Vec3 lastLocalPosition_{0.f};
};
