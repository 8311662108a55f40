#pragma once
// TutorialManager: the first-run tutorial's dialogues, patients and tray tools. The clinic hands
// over to it at fixed points while "TutorialCompleted" is 0: the first buzzer press, and the end
// of each procedure of the tutorial patient. This header stays small: the conveyor, the tools
// manager and the procedures include it to reach the tutorial through Instance().

#include <vector>

#include "core/scene_singleton.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/tween/ease.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "tutorial/tutorial_dialogue.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {
class UIManager;
}

class TutorialManager : public SceneSingleton<TutorialManager> {
 public:
  /// The dialogue box, its text and its next button, shared by every dialogue.
  engine::Ref<engine::GameObject> dialoguePanel;
  engine::Ref<engine::ui::Text> dialogueText;
  engine::Ref<engine::ui::Button> nextButton;
  /// The dialogue StartTutorial starts.
  engine::Ref<TutorialDialogue> currentDialogue;
  engine::Ref<FP::UIManager> UI_manager;
  /// Templates: the tutorial patient, and the fixed first patient after the tutorial.
  engine::Ref<engine::GameObject> Toutorial_Fruit;
  engine::Ref<engine::GameObject> Dummy_Fruit;
  engine::Ref<TutorialDialogue> start_Dilouge;
  engine::Ref<TutorialDialogue> Buzzer_Dilouge;
  engine::Ref<TutorialDialogue> Tools_Dilouge;
  engine::Ref<TutorialDialogue> Babygrab_Dilouge;
  engine::Ref<TutorialDialogue> Stich_Dilouge;
  engine::Ref<TutorialDialogue> Complete_Dilouge;
  /// The tray's pick-ups in tutorial order; a slot reads null once its pick-up has been taken.
  std::vector<engine::Ref<engine::GameObject>> ToolsToActivate;
  /// Highlight effects, slot i for tool i; may be shorter than the tray.
  std::vector<engine::Ref<engine::GameObject>> particlesActivate;
  float scaleDuration = 0.5f;
  engine::tween::Ease scaleEase = engine::tween::Ease::OutBack;

  void Start() override;

  void StartTutorial();
  void ContinueTutorial();
  void Deactivate_Tools();
  /// The tray reveal: one tool per second, each popping in.
  void Activate_Tools();
  /// Only tool slot i stays takeable; the others stay visible.
  void Tools_Dedection_Disable(int i);
  /// Keeps the slots pointing at live pick-ups after a tool is dropped back.
  void AddToolToEmptySlot(engine::GameObject* tool);
  void Enable_tools_intrections();
  void Toturial_complete();

  /// True while the dialogue box is open.
  bool DialogueShowing() const;

  static void Reflect(engine::Reflector<TutorialManager>& r);

 private:
  engine::Routine RevealTray();
  /// Shows slot i's tool from scale 0 with the pop-in, and its highlight.
  void PopIn(std::size_t i);
  void SetActionControls(bool visible);
};
