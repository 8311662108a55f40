#pragma once

#include <memory>
#include <vector>

#include "core/scene_singleton.h"
#include "interaction/tools_data.h"
#include "interaction/tools_titles.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/pointer_event.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {
class GameManager;
}

/// Owns the instruments the player takes, holds and throws; also the shared one-shot sound output.
class ToolsManager : public SceneSingleton<ToolsManager> {
 public:
  std::vector<ToolsData> toolsData;
  /// Index into toolsData of the tool in hand; -1 while the hand is empty. An index, not a
  /// pointer, so that a resized list cannot leave it dangling.
  int currentTool = -1;
  bool isInAction = false;
  float forceMultiplier = 500.f;
  float maxHoldTime = 2.f;
  std::vector<std::shared_ptr<engine::AudioClip>> Throw_clip;
  std::shared_ptr<engine::AudioClip> Tickling_audio;
  engine::Ref<engine::GameObject> fakeGunInHand;
  /// The shared output of AudioPlayer.
  engine::Ref<engine::AudioSource> Audio_source;
  bool isHolding = false;
  float holdTime = 0.f;
  engine::Ref<FP::GameManager> gameManager;
  engine::Ref<engine::Animator> playerAnimator;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void EnableTool(ToolsTitles toolType);
  ToolsData* GetToolData(ToolsTitles toolType);
  ToolsTitles GetCurrentToolType() const;
  /// The tool in hand, or null.
  ToolsData* CurrentTool();
  void SetPicking(bool status);
  void AddEventTrigger(engine::ui::EventTrigger& trigger, engine::ui::EventTriggerType eventType,
                       std::function<void(engine::PointerEventData&)> action);
  void OnPointerDown(engine::PointerEventData& eventData) override;
  void OnPointerUp(engine::PointerEventData& eventData) override;
  engine::Routine DropItem();

  void Fruit_Tap();
  void Punch();
  void Tease();

  void Play_audio(std::shared_ptr<engine::AudioClip> audio);
  void Play_audio();

  static void Reflect(engine::Reflector<ToolsManager>& r);

 private:
  // The steps of DropItem: the hands let go, the pick-up copy spawns where the tool was held and
  // is thrown with the charge held on the button, then the hands are empty again.
  void LetGoOfTool();
  engine::GameObject* SpawnDroppedTool(ToolsData& data);
  engine::GameObject* SpawnDroppedGun(ToolsData& data);
  void Throw(engine::GameObject& copy);
  void PutAwayToolInHand();
  engine::Routine ShowHearts();
  /// Turns the hands so that `reach` (where the reaction's clip brings them, in their own space)
  /// lies on the line to the patient's face for `seconds`, then back: the clips reach along the
  /// view, which may rest on the patient's belly or the desk.
  void TurnHandsToFace(float seconds, engine::Vec3 reach);
  engine::Animator* PatientAnimator() const;
  // Set from release to the next press: the charge a throw uses is the one held on the button.
  bool released_ = false;
};
