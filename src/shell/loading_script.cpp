#include "shell/loading_script.h"

#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

using namespace engine;

LoadingScript* LoadingScript::Instance() { return instance_.Lookup(); }

void LoadingScript::LoadScene(const std::string& name) { StartRoutine(OnLOAd(name)); }

Routine LoadingScript::OnLOAd(std::string name) {
  AsyncOperation operation = SceneManager::LoadSceneAsync(name);
  if (GameObject* panel = _loadPanel.Get()) panel->SetActive(true);
  while (!operation.isDone()) co_await NextFrame();
  // Reached only when the load failed or was additive: a single load has taken this scene down.
  if (GameObject* panel = _loadPanel.Get()) panel->SetActive(false);
}

void LoadingScript::Reflect(Reflector<LoadingScript>& r) {
  r.Field("_loadPanel", &LoadingScript::_loadPanel);
  r.Method("LoadScene", &LoadingScript::LoadScene);
}

ORCHARD_REGISTER_TYPE(LoadingScript, "LoadingScript")
