#pragma once

#include <memory>
#include <vector>

#include "clinic/action.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "platform/audio/audio_clip.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"
#include "tutorial/tutorial_manager.h"

namespace engine {
template <class T>
class Reflector;
}

/// The stapler in hand: the hand walks the wound's stitch points while a thread grows from point
/// to point behind it, a staple at each; then the hand returns and the stitch is done.
class Stiching_Actions : public FP::Action {
 public:
  static constexpr const char* kReactionState = "Staple";
  static constexpr const char* kLineName = "LineRenderer";
  /// The fewest points a wound may have; shorter lists are a content fault.
  static constexpr std::size_t kMinPoints = 4;
  /// Points hidden after each removed thread segment.
  static constexpr int kPointsHidden = 4;

  std::vector<engine::Ref<engine::Transform>> stichpoints;
  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;
  engine::Vec3 lastPosition{0.f};
  /// The thread segments alive.
  std::vector<engine::Ref<engine::LineRenderer>> lineRenderers;
  /// A segment grows in 1 / speed seconds.
  float speed = 2.f;
  /// Pause after a finished segment, in seconds.
  float waitTime = 1.f;
  std::shared_ptr<engine::Material> Line_material;
  /// Added to each stitch point: where the hand goes.
  engine::Vec3 offset{0.f, 0.f, -0.3f};
  /// The next point whose staple is shown.
  int a = 0;
  std::vector<std::shared_ptr<engine::AudioClip>> Staple_audio;
  engine::Ref<TutorialManager> toutorial_manager;

  void Start() override;
  void Act() override { Start_Stiching(); }

  void Start_Stiching();
  void Patient_reaction();
  void Hands_movement();
  void Store_transform();
  void Stiching_Complete();
  void Play_audio();
  void StartDrawing();
  void ClearPreviousLines();
  void Task_complete();

  engine::Routine startdelay();
  engine::Routine DrawLines();
  engine::Routine FadeAndRemoveLine(engine::Ref<engine::LineRenderer> line, float delay,
                                    float fadeTime);
  engine::Routine Delay();

  static void Reflect(engine::Reflector<Stiching_Actions>& r);

 private:
  void Assign_reff();
  engine::LineRenderer* CreateLine();
  void ShowStaple(int index);
  void HandBack();

  // The wound aimed at when the stitching began: its points and its thread.
  engine::Ref<engine::GameObject> aimed_;
  engine::Vec3 lastLocalPosition_{0.f};
};
