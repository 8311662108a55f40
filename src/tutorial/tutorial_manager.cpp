#include "tutorial/tutorial_manager.h"

#include "platform/content/type_registry.h"

void TutorialManager::StartTutorial() {}

void TutorialManager::Tools_Dedection_Disable(int) {}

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
  r.Field("Tools_Dilouge", &TutorialManager::Tools_Dilouge);
  r.Field("Stich_Dilouge", &TutorialManager::Stich_Dilouge);
  r.Field("Babygrab_Dilouge", &TutorialManager::Babygrab_Dilouge);
  r.Field("Complete_Dilouge", &TutorialManager::Complete_Dilouge);
  r.Field("ToolsToActivate", &TutorialManager::ToolsToActivate);
  r.Method("StartTutorial", &TutorialManager::StartTutorial);
  r.Method("Tools_Dedection_Disable", &TutorialManager::Tools_Dedection_Disable);
}

ORCHARD_REGISTER_TYPE(TutorialManager, "TutorialManager")
