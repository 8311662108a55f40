#pragma once
// Scene: a loaded set of root objects. SceneManager: the build list and scene loading.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event/signal.h"
#include "platform/runtime/routine.h"

namespace engine {

class GameObject;

inline constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

/// Root objects in order, with constant-time append and removal: a removed root leaves an empty
/// slot, closed up when the list is next read or when half of it is empty. Loading or tearing
/// down many roots so costs linear time, not quadratic.
class RootList {
 public:
  RootList() = default;
  // Each root knows its list by address.
  RootList(const RootList&) = delete;
  RootList& operator=(const RootList&) = delete;

  void Append(GameObject* go);
  /// Does nothing when `go` is not in this list.
  void Remove(GameObject* go);
  /// Moves `go` to `index` among the roots (clamped); linear time.
  void MoveTo(GameObject* go, int index);
  /// The roots in order, without gaps. Valid until the list changes.
  const std::vector<GameObject*>& items() const;
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  /// The last root; null when empty.
  GameObject* back() const { return items_.empty() ? nullptr : items_.back(); }

 private:
  void Compact() const;

  mutable std::vector<GameObject*> items_;
  mutable std::size_t holes_ = 0;
  std::size_t live_ = 0;
};

class Scene {
 public:
  const std::string& name() const { return name_; }
  /// Index in the build list; -1 for scenes outside it (the persistent scene).
  int buildIndex() const { return buildIndex_; }
  int handle() const { return handle_; }
  bool isLoaded() const { return loaded_; }
  const std::vector<GameObject*>& GetRootGameObjects() const { return roots_.items(); }
  int rootCount() const { return static_cast<int>(roots_.size()); }

 private:
  friend class SceneManager;
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  std::string name_;
  int buildIndex_ = -1;
  int handle_ = 0;
  bool loaded_ = false;
  bool unloading_ = false;
  RootList roots_;
};

enum class LoadSceneMode { Single, Additive };

/// A running scene load: progress 0..0.9 while loading, done after activation (never in the
/// frame it was asked for). Awaitable from a routine: `co_await op;`.
class AsyncOperation {
 public:
  struct State {
    std::string sceneName;
    LoadSceneMode mode = LoadSceneMode::Single;
    float progress = 0.f;
    bool done = false;
    bool failed = false;
    bool unload = false;
    bool sync = false;
    Scene* stagedScene = nullptr;
    std::int64_t requestedFrame = 0;
    std::function<void(AsyncOperation)> completed;
  };

  AsyncOperation() : state_(std::make_shared<State>()) {}
  explicit AsyncOperation(std::shared_ptr<State> state) : state_(std::move(state)) {}

  float progress() const { return state_->progress; }
  bool isDone() const { return state_->done; }
  /// True when the scene could not be loaded (unknown name, bad content).
  bool failed() const { return state_->failed; }
  const std::string& sceneName() const { return state_->sceneName; }
  void OnCompleted(std::function<void(AsyncOperation)> fn) { state_->completed = std::move(fn); }

  bool await_ready() const noexcept { return state_->done; }
  void await_suspend(Routine::Handle h);
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<State> state_;
};

/// Builds the objects of a scene from its content; installed by the content module.
using SceneContentLoader = std::function<bool(const std::string& sceneName, Scene& into)>;

class SceneManager {
 public:
  static AsyncOperation LoadSceneAsync(std::string_view name,
                                       LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperation LoadSceneAsync(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
  /// Loads at the end of this frame.
  static void LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
  static AsyncOperation UnloadSceneAsync(std::string_view name);

  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  static int sceneCount();
  static Scene* GetSceneAt(int index);
  static Scene* GetSceneByName(std::string_view name);
  static int sceneCountInBuildSettings();
  static std::string GetSceneNameByBuildIndex(int index);
  static int GetBuildIndexByName(std::string_view name);

  static Signal<Scene&, LoadSceneMode>& sceneLoaded();
  static Signal<Scene&>& sceneUnloaded();

  static void SetBuildList(std::vector<std::string> scenes);
  static const std::vector<std::string>& buildList();
  static void SetContentLoader(SceneContentLoader loader);
  /// Builds a scene's objects through the installed loader (engine use).
  static bool LoadContent(const std::string& name, Scene& into);
};

/// Moves a root object (with its children) into the persistent scene for the rest of the run.
void DontDestroyOnLoad(GameObject* object);

}  // namespace engine
