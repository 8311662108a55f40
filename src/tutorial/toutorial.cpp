/*
 * Until the tutorial is completed, hides the action controls and turns on the start camera.
 */
#include "tutorial/toutorial.h"

#include "clinic/ui_manager.h"
#include "platform/content/type_registry.h"
#include "shell/settings_keys.h"

using namespace engine;

void Toutorial::Start() {
  // Looked up before the completion check, so the reference is filled in on later runs as well.
  UI_manager = FP::UIManager::Instance();
  if (SettingsKeys::kTutorialCompleted.Get() != 0) return;
  if (GameObject* actions = UI_manager->Action_Group.Get()) actions->SetActive(false);
  if (GameObject* camera = Start_camera.Get()) camera->SetActive(true);
}

void Toutorial::Reflect(Reflector<Toutorial>& r) {
  r.Field("Played_once", &Toutorial::Played_once);
  r.Field("Start_camera", &Toutorial::Start_camera);
  r.Field("UI_manager", &Toutorial::UI_manager);
}

ORCHARD_REGISTER_TYPE(Toutorial, "Toutorial")
