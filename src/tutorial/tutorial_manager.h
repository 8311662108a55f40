#pragma once

#include <vector>

#include "core/scene_singleton.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "tutorial/tutorial_dialogue.h"

namespace engine {
template <class T>
class Reflector;
}

/// Holds the tutorial's dialogues, patients and tray tools; the clinic hands over to it while
/// the tutorial is not finished.
class TutorialManager : public SceneSingleton<TutorialManager> {
 public:
  /// The dialogue StartTutorial starts.
  engine::Ref<TutorialDialogue> currentDialogue;
  /// Templates: the tutorial patient, and the fixed first patient after the tutorial.
  engine::Ref<engine::GameObject> Toutorial_Fruit;
  engine::Ref<engine::GameObject> Dummy_Fruit;
  engine::Ref<TutorialDialogue> Buzzer_Dilouge;
  engine::Ref<TutorialDialogue> Tools_Dilouge;
  engine::Ref<TutorialDialogue> Stich_Dilouge;
  /// After the incision: take the baby out.
  engine::Ref<TutorialDialogue> Babygrab_Dilouge;
  /// After the stitching: the closing words; the buzzer is touchable again.
  engine::Ref<TutorialDialogue> Complete_Dilouge;

  /// The tray tools the tutorial reveals, one slot each; a slot empties when its tool is taken.
  std::vector<engine::Ref<engine::GameObject>> ToolsToActivate;

  void StartTutorial();
  /// Leaves only the tutorial tool at `index` touchable.
  void Tools_Dedection_Disable(int index);
  /// Keeps the slots pointing at live pick-ups after a tool is dropped back.
  void AddToolToEmptySlot(engine::GameObject* tool);

  static void Reflect(engine::Reflector<TutorialManager>& r);
};
