#pragma once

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

  void StartTutorial();

  static void Reflect(engine::Reflector<TutorialManager>& r);
};
