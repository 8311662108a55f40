#pragma once
// Engine: owns the scenes, the object lifecycle, the routines and the facility systems, and runs
// the frame. One frame (Tick), in order:
//   1. platform poll (systems)             6. tweens (systems)
//   2. time                                7. animators (systems)
//   3. fixed steps: FixedUpdate, fixed-step routines, physics (systems)
//   4. Start for pending behaviours, then Update
//   5. routines whose wait is over; invokes
//   8. LateUpdate; camera brain, IK solvers, rendering (systems); end-of-frame routines
//   9. deferred destruction; scene loads; frameCount + 1

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/runtime/folders.h"
#include "platform/runtime/routine.h"
#include "platform/runtime/time.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Object;

/// A facility that takes part in the frame (physics, tweens, animation, rendering...).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  /// Phase 1: window and input events, transfers, SDK callbacks.
  virtual void Poll() {}
  /// Phase 3, per fixed step, after FixedUpdate and fixed-step routines.
  virtual void FixedStep() {}
  /// Phase 6.
  virtual void AfterRoutines() {}
  /// Phase 7.
  virtual void Animate() {}
  /// Phase 8, after LateUpdate.
  virtual void AfterLateUpdate() {}
  /// Phase 9, after deferred destruction.
  virtual void EndFrame() {}
};

struct EngineConfig {
  /// Null: a manual clock the caller advances (tests, headless runs).
  std::unique_ptr<Clock> clock;
  std::filesystem::path contentDir = Folders::DefaultContentDir();
  /// Empty: keep the current data folder (Folders::dataDir).
  std::filesystem::path dataDir;
  std::uint64_t seed = 0;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Current();
  static bool HasCurrent();
  /// Unique per engine in this process: state kept "for the rest of the run" is kept per engine.
  std::uint64_t serial() const { return serial_; }

  /// Runs one frame.
  void Tick();
  /// With a manual clock: advances it by `seconds` and runs one frame.
  void Step(double seconds);

  Clock& clock() { return *clock_; }
  ManualClock* manualClock() { return manualClock_; }
  const std::filesystem::path& contentDir() const { return contentDir_; }
  detail::Scheduler& scheduler() { return *scheduler_; }

  /// The system of type S, created (and placed by S::kOrder within each phase) on first use.
  template <class S>
  S& System() {
    const std::type_index key(typeid(S));
    for (auto* list : {&systems_, &pendingSystems_}) {
      for (auto& e : *list) {
        if (e.key == key) return static_cast<S&>(*e.system);
      }
    }
    auto owned = std::make_unique<S>();
    S& ref = *owned;
    InsertSystem(key, std::move(owned), S::kOrder);
    return ref;
  }
  template <class S>
  S* FindSystem() {
    const std::type_index key(typeid(S));
    for (auto* list : {&systems_, &pendingSystems_}) {
      for (auto& e : *list) {
        if (e.key == key) return static_cast<S*>(e.system.get());
      }
    }
    return nullptr;
  }

  /// Sends OnApplicationFocus / OnApplicationPause / OnApplicationQuit to every live behaviour.
  void SendApplicationFocus(bool focus);
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();

  // Scene graph services (called by GameObject, Transform, SceneManager and content).
  Scene& ActiveScene();
  Scene& PersistentScene();
  void SetActiveSceneInternal(Scene& scene) { activeScene_ = &scene; }
  Scene* FindScene(std::string_view name);
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return scenes_; }
  Scene& CreateScene(std::string name, int buildIndex);
  /// Creates an object outside every scene: it stays inactive (templates, objects being built).
  GameObject* CreateLooseObject(std::string name);
  /// Puts a loose root object into a scene (and activates it if the scene is loaded).
  void AttachToScene(GameObject& go, Scene& scene);
  /// Root bookkeeping: a root belongs to its scene's root list, or to the loose list.
  void RemoveRoot(GameObject& go);
  void AddRoot(GameObject& go);
  /// Recomputes activeInHierarchy below `go` and runs the hooks of whatever changed.
  void RefreshActive(GameObject& go);
  void OnBehaviourEnabledChanged(Behaviour& b);
  void OnComponentAdded(Component& c);
  void RequestDestroy(Object& object, double delay);
  void DestroyNow(Object& object);
  void QueueSceneLoad(std::shared_ptr<AsyncOperation::State> op);
  void ActivateScene(Scene& scene);
  /// Every object in every scene (for finders), roots first in scene order, depth first.
  template <class F>
  void ForEachObject(F&& f, bool includeInactive) const;

  std::size_t PendingStartCount() const { return startQueue_.size(); }

 private:
  struct SystemEntry {
    std::type_index key;
    std::unique_ptr<EngineSystem> system;
    int order;
  };
  struct HookList {
    std::uint32_t typeKey;
    std::vector<Behaviour*> items;
    std::size_t holes = 0;
  };
  struct StartEntry {
    Ref<Behaviour> behaviour;
    std::int64_t serial;
  };
  struct TimedDestroy {
    RefBase object;
    double due;
  };

  std::vector<Ref<Behaviour>> SnapshotBehaviours(bool liveOnly) const;
  void RunSystems(void (EngineSystem::*phase)());
  void InsertSystem(std::type_index key, std::unique_ptr<EngineSystem> s, int order);
  void RunHook(int hook);
  void CompactHooks(int hook);
  void AddToHooks(Behaviour& b);
  void RemoveFromHooks(Behaviour& b);
  void RunStarts();
  void GoLive(Behaviour& b);
  void GoDormant(Behaviour& b);
  void ActivateObject(GameObject& go);
  void DeactivateObject(GameObject& go);
  void Retire(Behaviour& b);
  void TearDownObject(GameObject& root);
  void TearDownComponent(Component& c);
  void ProcessDestroys();
  void ProcessSceneLoads();
  // One step of a scene operation this frame; false while it waits for the next frame.
  bool AdvanceSceneOp(AsyncOperation::State& op);
  void UnloadNamedScene(AsyncOperation::State& op);
  void StageScene(AsyncOperation::State& op);
  void ActivateStagedScene(AsyncOperation::State& op);
  // Every operation ends here: done, the scene's own event if it loaded, then its callback.
  void FinishSceneOp(const std::shared_ptr<AsyncOperation::State>& op);
  void UnloadScene(Scene& scene);
  void RemoveSceneIfEmpty(Scene& scene);
  static void CollectPostOrder(GameObject& go, std::vector<GameObject*>& out);

  std::uint64_t serial_ = 0;
  std::unique_ptr<Clock> clock_;
  ManualClock* manualClock_ = nullptr;
  double startTime_ = 0.0;
  double lastTime_ = 0.0;
  double fixedAccumulator_ = 0.0;
  std::filesystem::path contentDir_;
  std::unique_ptr<detail::Scheduler> scheduler_;
  std::vector<SystemEntry> systems_;
  std::vector<SystemEntry> pendingSystems_;
  int walkingSystems_ = 0;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* activeScene_ = nullptr;
  Scene* persistentScene_ = nullptr;
  int nextSceneHandle_ = 1;
  RootList looseRoots_;
  std::vector<HookList> hooks_[3];
  std::vector<std::int32_t> hookIndex_[3];
  int iterating_[3] = {0, 0, 0};
  std::vector<StartEntry> startQueue_;
  std::vector<RefBase> destroyQueue_;
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<std::shared_ptr<AsyncOperation::State>> sceneOps_;
  bool shuttingDown_ = false;
  /// Teardowns running now; DestroyImmediate from their hooks is deferred.
  int teardownDepth_ = 0;
};

}  // namespace engine

#include "platform/scene/game_object.h"

namespace engine {

template <class F>
void Engine::ForEachObject(F&& f, bool includeInactive) const {
  std::vector<GameObject*> stack;
  for (const auto& scene : scenes_) {
    if (!scene->isLoaded()) continue;
    for (auto it = scene->GetRootGameObjects().rbegin(); it != scene->GetRootGameObjects().rend();
         ++it) {
      stack.push_back(*it);
    }
    while (!stack.empty()) {
      GameObject* go = stack.back();
      stack.pop_back();
      if (!includeInactive && !go->activeInHierarchy()) continue;
      if (f(*go)) return;
      const auto& children = go->transform()->children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        stack.push_back((*it)->gameObject());
      }
    }
  }
}

namespace detail {
/// Walks the components of type T on loaded objects, in scene order, depth first, until `f`
/// returns true. Objects inactive in the hierarchy only when asked (a disabled component of an
/// active object counts). Templates never.
template <class T, class F>
void VisitObjectsOfType(bool includeInactive, F&& f) {
  Engine::Current().ForEachObject(
      [&](GameObject& go) {
        for (Component* c : go.components()) {
          auto* t = dynamic_cast<T*>(c);
          if (t && f(t)) return true;
        }
        return false;
      },
      includeInactive);
}
}  // namespace detail

/// The first component of type T on an object of any loaded scene.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
  T* found = nullptr;
  detail::VisitObjectsOfType<T>(includeInactive, [&](T* t) { return (found = t) != nullptr; });
  return found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  detail::VisitObjectsOfType<T>(includeInactive, [&](T* t) {
    out.push_back(t);
    return false;
  });
  return out;
}

}  // namespace engine
