#pragma once

#include <memory>
#include <vector>

#include "interaction/interactible.h"
#include "platform/audio/audio_clip.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {
class GameManager;
class UIManager;
}  // namespace FP

/// The buzzer on the desk: a scripted hand press, then the conveyor moves.
class Patient_call : public Interactible {
 public:
  engine::Vec3 lastPosition{0.f};
  /// The same point beside the player, where the hand returns: the player may turn meanwhile.
  engine::Vec3 lastLocalPosition{0.f};
  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;
  engine::Vec3 offset{-0.1f, 0.f, -0.15f};
  engine::Ref<engine::Transform> Buzzer_target;
  std::vector<std::shared_ptr<engine::AudioClip>> Buzzer_audio;

  /// The action button's call while the buzzer is aimed at: fetch references, then press.
  void Execute() override;
  void Next_Patient();
  /// 0.5 s to the buzzer, 0.5 s back, then the conveyor moves. A press while one runs is dropped.
  void BuzzerPress_Animation();
  void Assign_reff();
  void Store_transform();
  void Play_audio();

  static void Reflect(engine::Reflector<Patient_call>& r);

 private:
  void PressBuzzer();
  void FinishPress();
  void ShowHud(bool visible);

  bool pressing_ = false;
};
