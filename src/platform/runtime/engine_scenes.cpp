// The engine's scenes: creating them, roots and loose objects, and the queued scene loads and
// unloads run at the end of the frame. Sections: scenes and objects | scene loads.

#include "platform/runtime/engine.h"

#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Scenes and objects
// ---------------------------------------------------------------------------------------------

Scene& Engine::CreateScene(std::string name, int buildIndex) {
  auto scene = std::make_unique<Scene>();
  scene->name_ = std::move(name);
  scene->buildIndex_ = buildIndex;
  scene->handle_ = nextSceneHandle_++;
  scenes_.push_back(std::move(scene));
  return *scenes_.back();
}

Scene& Engine::ActiveScene() { return *activeScene_; }
Scene& Engine::PersistentScene() { return *persistentScene_; }

Scene* Engine::FindScene(std::string_view name) {
  for (auto& s : scenes_) {
    if (s->name_ == name && s.get() != persistentScene_) return s.get();
  }
  return nullptr;
}

GameObject* Engine::CreateLooseObject(std::string name) {
  auto* go = new GameObject();
  go->name = std::move(name);
  looseRoots_.Append(go);
  return go;
}

void Engine::AttachToScene(GameObject& go, Scene& scene) {
  RemoveRoot(go);
  // The whole subtree moves with its root.
  std::vector<GameObject*> stack{&go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->scene_ = &scene;
    for (Transform* c : g->transform_->children_) stack.push_back(c->gameObject());
  }
  scene.roots_.Append(&go);
  RefreshActive(go);
}

void Engine::RemoveRoot(GameObject& go) {
  (go.scene_ ? go.scene_->roots_ : looseRoots_).Remove(&go);
}

void Engine::AddRoot(GameObject& go) { (go.scene_ ? go.scene_->roots_ : looseRoots_).Append(&go); }

void Engine::ActivateScene(Scene& scene) {
  scene.loaded_ = true;
  const std::vector<GameObject*> roots = scene.roots_.items();
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs) {
    if (r) RefreshActive(*r);
  }
}

// ---------------------------------------------------------------------------------------------
// Scene loads: asked in frame N, built at the end of N (progress 0.9), activated at the end of
// N + 1. LoadScene (synchronous) builds and activates at the end of the frame it was asked in.
// ---------------------------------------------------------------------------------------------

void Engine::QueueSceneLoad(std::shared_ptr<AsyncOperation::State> op) {
  op->requestedFrame = detail::gFrameSerial;
  sceneOps_.push_back(std::move(op));
}

void Engine::UnloadScene(Scene& scene) {
  scene.unloading_ = true;
  while (!scene.roots_.empty()) TearDownObject(*scene.roots_.back());
  scene.loaded_ = false;
  SceneManager::sceneUnloaded().Emit(scene);
}

void Engine::RemoveSceneIfEmpty(Scene& scene) {
  if (&scene == persistentScene_ || !scene.roots_.empty()) return;
  if (activeScene_ == &scene) activeScene_ = nullptr;
  std::erase_if(scenes_, [&](const std::unique_ptr<Scene>& s) { return s.get() == &scene; });
  if (!activeScene_) {
    for (auto& s : scenes_) {
      if (s.get() != persistentScene_ && s->loaded_) activeScene_ = s.get();
    }
  }
  if (!activeScene_) activeScene_ = &CreateScene("Untitled", -1), activeScene_->loaded_ = true;
}

void Engine::ProcessSceneLoads() {
  if (sceneOps_.empty()) return;
  std::vector<std::shared_ptr<AsyncOperation::State>> ops = std::move(sceneOps_);
  sceneOps_.clear();
  for (auto& op : ops) {
    if (AdvanceSceneOp(*op)) {
      FinishSceneOp(op);
    } else {
      sceneOps_.push_back(op);
    }
  }
}

bool Engine::AdvanceSceneOp(AsyncOperation::State& op) {
  if (op.unload) {
    UnloadNamedScene(op);
    return true;
  }
  if (op.stagedScene == nullptr && !op.failed) {
    StageScene(op);
    // An asynchronous load shows its progress and activates a frame later.
    if (!op.failed && !op.sync) {
      op.progress = 0.9f;
      return false;
    }
  }
  if (!op.failed) ActivateStagedScene(op);
  return true;
}

void Engine::UnloadNamedScene(AsyncOperation::State& op) {
  // Only a loaded scene: one still staged belongs to its pending load.
  Scene* s = nullptr;
  for (auto& candidate : scenes_) {
    if (candidate->name_ == op.sceneName && candidate->loaded_ &&
        candidate.get() != persistentScene_) {
      s = candidate.get();
      break;
    }
  }
  if (!s) {
    Log::Error("Scene '{}' cannot be unloaded: it is not loaded", op.sceneName);
    op.failed = true;
    return;
  }
  UnloadScene(*s);
  RemoveSceneIfEmpty(*s);
}

void Engine::StageScene(AsyncOperation::State& op) {
  Scene& staged = CreateScene(op.sceneName, SceneManager::GetBuildIndexByName(op.sceneName));
  staged.loaded_ = false;
  if (SceneManager::LoadContent(op.sceneName, staged)) {
    op.stagedScene = &staged;
    return;
  }
  op.failed = true;
  while (!staged.roots_.empty()) TearDownObject(*staged.roots_.back());
  std::erase_if(scenes_, [&](const auto& s) { return s.get() == &staged; });
}

void Engine::ActivateStagedScene(AsyncOperation::State& op) {
  Scene& scene = *op.stagedScene;
  if (op.mode == LoadSceneMode::Single) {
    // Loaded scenes only: a scene another operation has staged is still owed to it.
    std::vector<Scene*> old;
    for (auto& s : scenes_) {
      if (s.get() != persistentScene_ && s.get() != &scene && s->loaded_) old.push_back(s.get());
    }
    for (Scene* s : old) UnloadScene(*s);
    std::erase_if(scenes_, [&](const auto& s) {
      return std::find(old.begin(), old.end(), s.get()) != old.end();
    });
    activeScene_ = &scene;
  }
  ActivateScene(scene);
}

void Engine::FinishSceneOp(const std::shared_ptr<AsyncOperation::State>& op) {
  op->progress = 1.f;
  op->done = true;
  if (!op->unload && !op->failed) SceneManager::sceneLoaded().Emit(*op->stagedScene, op->mode);
  if (op->completed) op->completed(AsyncOperation(op));
}

}  // namespace engine
