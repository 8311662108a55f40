#include "tutorial/tutorial_manager.h"

#include "platform/content/type_registry.h"

void TutorialManager::StartTutorial() {}

void TutorialManager::AddToolToEmptySlot(engine::GameObject* tool) {
  if (!tool) return;
  for (auto& slot : ToolsToActivate) {
    if (!slot) {
      slot = tool;
      return;
    }
  }
}

void TutorialManager::Reflect(engine::Reflector<TutorialManager>& r) {
  r.Field("currentDialogue", &TutorialManager::currentDialogue);
  r.Field("Toutorial_Fruit", &TutorialManager::Toutorial_Fruit);
  r.Field("Dummy_Fruit", &TutorialManager::Dummy_Fruit);
  r.Field("Buzzer_Dilouge", &TutorialManager::Buzzer_Dilouge);
  r.Field("Babygrab_Dilouge", &TutorialManager::Babygrab_Dilouge);
  r.Field("Complete_Dilouge", &TutorialManager::Complete_Dilouge);
  r.Field("ToolsToActivate", &TutorialManager::ToolsToActivate);
  r.Method("StartTutorial", &TutorialManager::StartTutorial);
}

ORCHARD_REGISTER_TYPE(TutorialManager, "TutorialManager")
