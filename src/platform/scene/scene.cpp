/*
 * Keeps the ordered root lists of scenes and turns scene requests into queued operations. A load
 * or unload request fills a shared state and passes it to the engine's queue; the caller's
 * AsyncOperation holds the same state, and an awaiting routine resumes on its done flag. The build
 * list, content loader and signals sit in one process-wide static, while the scenes belong to the
 * current engine. Set the build list before asking for a load, since the name is checked when the
 * request is queued.
 */
#include "platform/scene/scene.h"

#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

#include <algorithm>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Root lists
// ---------------------------------------------------------------------------------------------

void RootList::Append(GameObject* go) {
  go->rootList_ = this;
  go->rootSlot_ = items_.size();
  items_.push_back(go);
  ++live_;
}

void RootList::Remove(GameObject* go) {
  if (go->rootList_ != this) return;
  // Blanking the slot instead of erasing it keeps every other root's rootSlot_ valid.
  items_[go->rootSlot_] = nullptr;
  go->rootList_ = nullptr;
  --live_;
  ++holes_;
  // Teardown removes from the back: that keeps the list without gaps.
  while (!items_.empty() && items_.back() == nullptr) {
    // Dropping trailing gaps keeps the last entry a live root, which back() relies on. Removing B
    // from [A, B, C] leaves [A, null, C] with one hole; removing C then pops two entries and
    // leaves [A] with none.
    items_.pop_back();
    --holes_;
  }
  // Compaction costs linear time, so it waits until gaps outnumber live roots: 40 holes trigger it
  // with 39 live roots, but not with 40.
  if (holes_ > 32 && holes_ > live_) Compact();
}

void RootList::MoveTo(GameObject* go, int index) {
  if (go->rootList_ != this) return;
  // Closing the gaps first makes `index` count live roots only, corrects the slot used by the
  // erase, and spares the renumbering loop a null check.
  Compact();
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(go->rootSlot_));
  // Clamped after the erase, so the upper bound is the new last place: with three roots, index 9
  // becomes 2.
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(items_.size())));
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), go);
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->rootSlot_ = i;
}

const std::vector<GameObject*>& RootList::items() const {
  if (holes_ > 0) Compact();
  return items_;
}

// Works in place: `kept` never passes the entry being read, so no unread root is overwritten. It
// is const, with mutable members, because items() compacts on read.
void RootList::Compact() const {
  std::size_t kept = 0;
  for (GameObject* go : items_) {
    if (go == nullptr) continue;
    go->rootSlot_ = kept;
    items_[kept++] = go;
  }
  items_.resize(kept);
  holes_ = 0;
}
namespace {

struct SceneManagerState {
  std::vector<std::string> buildList;
  SceneContentLoader loader;
  Signal<Scene&, LoadSceneMode> loaded;
  Signal<Scene&> unloaded;
};

SceneManagerState& State() {
  static SceneManagerState s;
  return s;
}

AsyncOperation Queue(std::string_view name, LoadSceneMode mode, bool sync, bool unload) {
  auto op = std::make_shared<AsyncOperation::State>();
  op->sceneName = std::string(name);
  op->mode = mode;
  op->sync = sync;
  op->unload = unload;
  if (!unload && SceneManager::GetBuildIndexByName(name) < 0) {
    // Unknown names finish (having loaded nothing) at the end of the frame, never at once.
    Log::Error("Scene '{}' couldn't be loaded because it is not in the build list", name);
    // The failed operation is still queued, so it finishes through the same path as the others.
    op->failed = true;
  }
  Engine::Current().QueueSceneLoad(op);
  return AsyncOperation(op);
}

}  // namespace

void AsyncOperation::await_suspend(Routine::Handle h) {
  // The predicate captures its own shared pointer, so the state outlives this AsyncOperation if
  // the caller drops it while the routine waits.
  auto state = state_;
  Engine::Current().scheduler().Register(*h.promise().state, h, detail::WaitKind::Until, 0,
                                         [state] { return state->done; });
}

AsyncOperation SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  return Queue(name, mode, false, false);
}

AsyncOperation SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
  // An index outside the list becomes an empty name, which fails in Queue like any other unknown
  // name unless the list itself holds an empty one.
  return Queue(GetSceneNameByBuildIndex(buildIndex), mode, false, false);
}

void SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
  Queue(name, mode, true, false);
}

AsyncOperation SceneManager::UnloadSceneAsync(std::string_view name) {
  return Queue(name, LoadSceneMode::Additive, false, true);
}

Scene* SceneManager::GetActiveScene() { return &Engine::Current().ActiveScene(); }

bool SceneManager::SetActiveScene(Scene* scene) {
  if (!scene || !scene->isLoaded() || scene == &Engine::Current().PersistentScene()) return false;
  // The engine keeps the pointer; only loaded scenes it owns qualify.
  for (const auto& s : Engine::Current().scenes()) {
    if (s.get() == scene) {
      Engine::Current().SetActiveSceneInternal(*scene);
      return true;
    }
  }
  return false;
}

int SceneManager::sceneCount() {
  int n = 0;
  for (const auto& s : Engine::Current().scenes()) {
    if (s->isLoaded() && s.get() != &Engine::Current().PersistentScene()) ++n;
  }
  return n;
}

// Counts with the same filter as sceneCount(), so valid indices run from 0 to sceneCount() - 1.
// With A loaded, B not loaded and C loaded, index 1 gives C; a negative or too large index gives
// null.
Scene* SceneManager::GetSceneAt(int index) {
  int n = 0;
  for (const auto& s : Engine::Current().scenes()) {
    if (!s->isLoaded() || s.get() == &Engine::Current().PersistentScene()) continue;
    if (n++ == index) return s.get();
  }
  return nullptr;
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  Scene* s = Engine::Current().FindScene(name);
  return s && s->isLoaded() ? s : nullptr;
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(State().buildList.size()); }

std::string SceneManager::GetSceneNameByBuildIndex(int index) {
  const auto& list = State().buildList;
  if (index < 0 || index >= static_cast<int>(list.size())) return {};
  return list[static_cast<std::size_t>(index)];
}

// The first match wins, so a name listed twice reports its lower index.
int SceneManager::GetBuildIndexByName(std::string_view name) {
  const auto& list = State().buildList;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == name) return static_cast<int>(i);
  }
  return -1;
}

Signal<Scene&, LoadSceneMode>& SceneManager::sceneLoaded() { return State().loaded; }
Signal<Scene&>& SceneManager::sceneUnloaded() { return State().unloaded; }

void SceneManager::SetBuildList(std::vector<std::string> scenes) {
  State().buildList = std::move(scenes);
}

const std::vector<std::string>& SceneManager::buildList() { return State().buildList; }

void SceneManager::SetContentLoader(SceneContentLoader loader) {
  State().loader = std::move(loader);
}

bool SceneManager::LoadContent(const std::string& name, Scene& into) {
  if (!State().loader) {
    Log::Error("Scene '{}' cannot be loaded: no content loader is installed", name);
    return false;
  }
  return State().loader(name, into);
}

void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Transform* t = object->transform();
  if (t->parent()) {
    Log::Warning("DontDestroyOnLoad only works for root objects ('{}' has a parent)", object->name);
    return;
  }
  Engine& e = Engine::Current();
  // A repeated call stops here, so the object is not attached a second time.
  if (object->scene() == &e.PersistentScene()) return;
  e.AttachToScene(*object, e.PersistentScene());
}

}  // namespace engine
