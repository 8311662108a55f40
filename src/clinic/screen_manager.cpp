/*
 * Fills and empties the task board. SpawnProblemUI copies the row template into the container and
 * records the row, and Destroy_Tasks walks that record to remove the rows. The next-patient text
 * is switched in the same two methods.
 */
#include "clinic/screen_manager.h"

#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/scene/destroy.h"

using namespace engine;

namespace {

void Show(const Ref<GameObject>& object, bool visible) {
  if (GameObject* go = object.Get()) go->SetActive(visible);
}

}  // namespace

ScreenManager* ScreenManager::Instance() { return _Instance.Lookup(); }

void ScreenManager::Awake() { _Instance.Register(*this); }

void ScreenManager::Start() { Show(Next_Patient_text, true); }

void ScreenManager::SpawnProblemUI(int taskindex, const std::string& str,
                                   std::shared_ptr<Sprite> icon) {
  GameObject* row = problemUITemplate.Get();
  Transform* container = problemContainer.Get();
  if (!row || !container) return;
  Show(Next_Patient_text, false);
  GameObject* spawned = Instantiate(*row, container);
  if (!spawned) return;
  // The template needs a Screen_UI: only rows that have one are recorded, and Destroy_Tasks
  // removes nothing else.
  if (Screen_UI* ui = spawned->GetComponent<Screen_UI>()) {
    ui->SetupTask(taskindex, str, std::move(icon));
    spawnedProblems.emplace_back(ui);
  }
}

void ScreenManager::Destroy_Tasks() {
  for (const Ref<Screen_UI>& row : spawnedProblems) {
    // A row destroyed elsewhere leaves an empty Ref, which is skipped.
    if (Screen_UI* ui = row.Get()) Destroy(ui->gameObject());
  }
  // Dropping the old entries lets the next patient's rows start from an empty list.
  spawnedProblems.clear();
  Show(Next_Patient_text, true);
}

void ScreenManager::Reflect(Reflector<ScreenManager>& r) {
  r.Field("problemUITemplate", &ScreenManager::problemUITemplate);
  r.Field("problemContainer", &ScreenManager::problemContainer);
  r.Field("Next_Patient_text", &ScreenManager::Next_Patient_text);
  r.Field("spawnedProblems", &ScreenManager::spawnedProblems);
  r.Method("Destroy_Tasks", &ScreenManager::Destroy_Tasks);
}

ORCHARD_REGISTER_TYPE(ScreenManager, "ScreenManager")
