#include "platform/runtime/engine.h"

#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {
Engine* gCurrent = nullptr;
constexpr int kMaxDestroyRounds = 64;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Construction and the frame
// ---------------------------------------------------------------------------------------------

Engine::Engine(EngineConfig config)
    : contentDir_(std::move(config.contentDir)), scheduler_(std::make_unique<detail::Scheduler>()) {
  assert(!gCurrent && "one engine at a time");
  gCurrent = this;
  static std::uint64_t nextSerial = 1;
  serial_ = nextSerial++;
  if (config.clock) {
    clock_ = std::move(config.clock);
  } else {
    auto manual = std::make_unique<ManualClock>();
    manualClock_ = manual.get();
    clock_ = std::move(manual);
  }
  Time::ResetAll();
  detail::gFrameSerial = 0;
  startTime_ = lastTime_ = clock_->Now();
  Random::InitState(config.seed);
  if (!config.dataDir.empty()) Folders::SetDataDir(config.dataDir);
  persistentScene_ = &CreateScene(kPersistentSceneName, -1);
  persistentScene_->loaded_ = true;
  activeScene_ = &CreateScene("Untitled", -1);
  activeScene_->loaded_ = true;
}

Engine::~Engine() {
  shuttingDown_ = true;
  // Objects first (their OnDisable/OnDestroy may still talk to systems), then the systems.
  for (auto& scene : scenes_) {
    while (!scene->roots_.empty()) TearDownObject(*scene->roots_.back());
  }
  while (!looseRoots_.empty()) TearDownObject(*looseRoots_.back());
  scheduler_->Clear();
  pendingSystems_.clear();
  while (!systems_.empty()) systems_.pop_back();
  scenes_.clear();
  if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::Current() {
  assert(gCurrent && "no engine is running");
  return *gCurrent;
}

bool Engine::HasCurrent() { return gCurrent != nullptr; }

void Engine::RunSystems(void (EngineSystem::*phase)()) {
  // A system created during the walk joins after it: inserting in place could run one twice.
  ++walkingSystems_;
  for (auto& e : systems_) (e.system.get()->*phase)();
  --walkingSystems_;
  while (!pendingSystems_.empty()) {
    SystemEntry e = std::move(pendingSystems_.front());
    pendingSystems_.erase(pendingSystems_.begin());
    InsertSystem(e.key, std::move(e.system), e.order);
  }
}

void Engine::InsertSystem(std::type_index key, std::unique_ptr<EngineSystem> s, int order) {
  if (walkingSystems_ > 0) {
    pendingSystems_.push_back(SystemEntry{key, std::move(s), order});
    return;
  }
  auto it = std::find_if(systems_.begin(), systems_.end(),
                         [order](const SystemEntry& e) { return e.order > order; });
  systems_.insert(it, SystemEntry{key, std::move(s), order});
}

void Engine::Step(double seconds) {
  if (manualClock_) manualClock_->Advance(seconds);
  Tick();
}

void Engine::Tick() {
  ++detail::gFrameSerial;
  // 1. Platform poll.
  RunSystems(&EngineSystem::Poll);

  // 2. Time.
  const double now = clock_->Now();
  const double raw = std::max(0.0, now - lastTime_);
  lastTime_ = now;
  Time::realtimeSinceStartup = now - startTime_;
  Time::unscaledDeltaTime = static_cast<float>(std::min<double>(raw, Time::maximumDeltaTime));
  const float scale = Time::timeScale < 0.f ? 0.f : Time::timeScale;
  // Sums in double: float frame times summed over minutes drift by whole frames.
  const double unscaled = std::min<double>(raw, Time::maximumDeltaTime);
  const double scaledDelta = unscaled * scale;
  const auto delta = static_cast<float>(scaledDelta);
  Time::deltaTime = delta;
  Time::time += scaledDelta;
  Time::unscaledTime += unscaled;

  // 3. Fixed steps.
  fixedAccumulator_ += scaledDelta;
  while (fixedAccumulator_ + Time::kEpsilon >= Time::fixedDeltaTime) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    Time::deltaTime = Time::fixedDeltaTime;
    RunHook(2);
    scheduler_->RunFixedStep();
    RunSystems(&EngineSystem::FixedStep);
    Time::inFixedTimeStep = false;
    Time::deltaTime = delta;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  // 4. Start, then Update.
  RunStarts();
  RunHook(0);

  // 5. Routines and invokes.
  scheduler_->RunFramePass();
  scheduler_->RunInvokes();

  // 6, 7. Tweens, animators.
  RunSystems(&EngineSystem::AfterRoutines);
  RunSystems(&EngineSystem::Animate);

  // 8. LateUpdate, camera and rendering, end-of-frame routines.
  RunHook(1);
  RunSystems(&EngineSystem::AfterLateUpdate);
  scheduler_->RunEndOfFrame();

  // 9. Destruction, scene loads, frame count.
  ProcessDestroys();
  ProcessSceneLoads();
  ProcessDestroys();
  RunSystems(&EngineSystem::EndFrame);
  ++Time::frameCount;
}

// ---------------------------------------------------------------------------------------------
// Per-frame hook lists: one list per behaviour type and hook, holding live, started behaviours.
// Removal leaves a hole (lists may be walked right now); holes are squeezed out after the walk.
// ---------------------------------------------------------------------------------------------

void Engine::AddToHooks(Behaviour& b) {
  const std::uint32_t key = b.typeKey_;
  for (int h = 0; h < 3; ++h) {
    if (!(b.hooks_ & (1u << h)) || b.hookSlot_[h] >= 0) continue;
    auto& index = hookIndex_[h];
    if (index.size() <= key) index.resize(key + 1, -1);
    if (index[key] < 0) {
      index[key] = static_cast<std::int32_t>(hooks_[h].size());
      hooks_[h].push_back(HookList{key, {}, 0});
    }
    HookList& list = hooks_[h][static_cast<std::size_t>(index[key])];
    b.hookSlot_[h] = static_cast<std::int32_t>(list.items.size());
    list.items.push_back(&b);
  }
}

void Engine::RemoveFromHooks(Behaviour& b) {
  for (int h = 0; h < 3; ++h) {
    if (b.hookSlot_[h] < 0) continue;
    HookList& list = hooks_[h][static_cast<std::size_t>(hookIndex_[h][b.typeKey_])];
    list.items[static_cast<std::size_t>(b.hookSlot_[h])] = nullptr;
    ++list.holes;
    b.hookSlot_[h] = -1;
    // Squeeze only once holes dominate: tearing down a whole scene stays linear.
    if (iterating_[h] == 0 && list.holes * 2 > list.items.size()) CompactHooks(h);
  }
}

void Engine::CompactHooks(int h) {
  for (HookList& list : hooks_[h]) {
    if (list.holes == 0) continue;
    std::size_t out = 0;
    for (Behaviour* b : list.items) {
      if (!b) continue;
      b->hookSlot_[h] = static_cast<std::int32_t>(out);
      list.items[out++] = b;
    }
    list.items.resize(out);
    list.holes = 0;
  }
}

void Engine::RunHook(int h) {
  ++iterating_[h];
  auto& lists = hooks_[h];
  for (std::size_t l = 0; l < lists.size(); ++l) {
    // Behaviours that go live during the walk are appended and wait for the next frame.
    const std::size_t n = lists[l].items.size();
    for (std::size_t i = 0; i < n; ++i) {
      Behaviour* b = lists[l].items[i];
      if (!b) continue;
      switch (h) {
        case 0:
          b->Update();
          break;
        case 1:
          b->LateUpdate();
          break;
        default:
          b->FixedUpdate();
          break;
      }
    }
  }
  if (--iterating_[h] == 0) CompactHooks(h);
}

void Engine::RunStarts() {
  if (startQueue_.empty()) return;
  const std::int64_t serial = detail::gFrameSerial;
  // Take the entries queued before this frame began; Start may queue more.
  std::vector<StartEntry> due;
  std::vector<StartEntry> later;
  for (auto& e : startQueue_) (e.serial < serial ? due : later).push_back(e);
  startQueue_ = std::move(later);
  for (auto& e : due) {
    Behaviour* b = e.behaviour.Get();
    if (!b) continue;
    b->startQueued_ = false;
    if (!b->live_ || b->started_) continue;
    b->started_ = true;
    b->Start();
    if (e.behaviour && b->live_) AddToHooks(*b);  // Start may have destroyed it
  }
}

// ---------------------------------------------------------------------------------------------
// Activation
// ---------------------------------------------------------------------------------------------

void Engine::GoLive(Behaviour& b) {
  if (b.live_) return;
  b.live_ = true;
  Ref<Behaviour> keep(b);
  b.OnEnable();
  if (!keep || !b.live_) return;
  if (b.started_) {
    AddToHooks(b);
  } else if (!b.startQueued_) {
    b.startQueued_ = true;
    startQueue_.push_back({keep, detail::gFrameSerial});
  }
}

void Engine::GoDormant(Behaviour& b) {
  if (!b.live_) return;
  b.live_ = false;
  RemoveFromHooks(b);
  b.OnDisable();
}

void Engine::ActivateObject(GameObject& go) {
  std::vector<Ref<Component>> comps(go.components_.begin(), go.components_.end());
  for (auto& ref : comps) {
    auto* b = dynamic_cast<Behaviour*>(ref.Get());
    if (!b || !go.activeInHierarchy_) continue;
    if (!b->awoken_) {
      b->awoken_ = true;
      b->Awake();
    }
    if (ref && go.activeInHierarchy_ && b->enabled_) GoLive(*b);
  }
}

void Engine::DeactivateObject(GameObject& go) {
  std::vector<Ref<Component>> comps(go.components_.begin(), go.components_.end());
  for (auto& ref : comps) {
    auto* b = dynamic_cast<Behaviour*>(ref.Get());
    if (!b || go.activeInHierarchy_) continue;
    GoDormant(*b);
    if (ref) {
      scheduler_->StopAll(*b);
    }
  }
}

void Engine::RefreshActive(GameObject& root) {
  // Set the flags of the whole subtree first, then run hooks, so every hook sees the final state.
  std::vector<Ref<GameObject>> turnedOn, turnedOff;
  std::vector<GameObject*> stack{&root};
  while (!stack.empty()) {
    GameObject* go = stack.back();
    stack.pop_back();
    Transform* parent = go->transform_->parent_;
    const bool parentActive = parent
                                  ? parent->gameObject()->activeInHierarchy_
                                  : (go->scene_ && go->scene_->loaded_ && !go->scene_->unloading_);
    const bool now = go->activeSelf_ && parentActive;
    if (now == go->activeInHierarchy_) continue;  // nothing below changes either
    go->activeInHierarchy_ = now;
    (now ? turnedOn : turnedOff).emplace_back(go);
    const auto& children = go->transform_->children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.push_back((*it)->gameObject());
    }
  }
  for (auto& ref : turnedOff) {
    if (ref && !ref->activeInHierarchy_) DeactivateObject(*ref);
  }
  for (auto& ref : turnedOn) {
    if (ref && ref->activeInHierarchy_) ActivateObject(*ref);
  }
}

void Engine::OnBehaviourEnabledChanged(Behaviour& b) {
  GameObject* go = b.gameObject();
  if (!go || !go->activeInHierarchy_) return;
  if (b.enabled_) {
    if (!b.awoken_) {
      b.awoken_ = true;
      b.Awake();
    }
    if (b.enabled_ && go->activeInHierarchy_) GoLive(b);
  } else {
    GoDormant(b);
  }
}

void Engine::OnComponentAdded(Component& c) {
  auto* b = dynamic_cast<Behaviour*>(&c);
  GameObject* go = c.gameObject();
  if (!b || !go->activeInHierarchy_) return;
  Ref<Behaviour> keep(b);
  b->awoken_ = true;
  b->Awake();
  if (keep && b->enabled_ && go->activeInHierarchy_) GoLive(*b);
}

std::vector<Ref<Behaviour>> Engine::SnapshotBehaviours(bool liveOnly) const {
  // Refs, not pointers: a hook may destroy the others.
  std::vector<Ref<Behaviour>> all;
  ForEachObject(
      [&](GameObject& go) {
        for (auto* b : go.GetComponents<Behaviour>()) {
          if (!liveOnly || b->live_) all.emplace_back(b);
        }
        return false;
      },
      !liveOnly);
  return all;
}

void Engine::SendApplicationFocus(bool focus) {
  for (auto& b : SnapshotBehaviours(true))
    if (b) b->OnApplicationFocus(focus);
}

void Engine::SendApplicationPause(bool paused) {
  for (auto& b : SnapshotBehaviours(true))
    if (b) b->OnApplicationPause(paused);
}

void Engine::SendApplicationQuit() {
  for (auto& b : SnapshotBehaviours(false))
    if (b) b->OnApplicationQuit();
}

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
// Destruction
// ---------------------------------------------------------------------------------------------

void Engine::RequestDestroy(Object& object, double delay) {
  if (delay > 0) {
    timedDestroys_.push_back({RefBase(&object), Time::time + delay});
    return;
  }
  if (object.destroyRequested_) return;
  object.destroyRequested_ = true;
  destroyQueue_.emplace_back(&object);
}

void Engine::DestroyNow(Object& object) {
  // A teardown walks snapshots of what it frees; one started from its hooks would free them under
  // it, so it joins the end-of-frame pass instead.
  if (teardownDepth_ > 0) {
    RequestDestroy(object, 0);
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(&object)) {
    TearDownObject(*go);
  } else if (auto* c = dynamic_cast<Component*>(&object)) {
    if (dynamic_cast<Transform*>(c)) {
      Log::Error("Destroying the Transform of \"{}\" is not allowed; destroy the object instead",
                 c->gameObject()->name);
      return;
    }
    TearDownComponent(*c);
  } else {
    delete &object;
  }
}

void Engine::CollectPostOrder(GameObject& go, std::vector<GameObject*>& out) {
  for (Transform* c : go.transform_->children_) CollectPostOrder(*c->gameObject(), out);
  out.push_back(&go);
}

void Engine::Retire(Behaviour& b) {
  // Stop what waits for it both before OnDestroy and after: OnDestroy may start more.
  scheduler_->StopAll(b);
  scheduler_->CancelInvokes(b);
  if (!b.awoken_) return;
  b.awoken_ = false;
  b.OnDestroy();
  scheduler_->StopAll(b);
  scheduler_->CancelInvokes(b);
}

void Engine::TearDownObject(GameObject& root) {
  if (root.tearingDown_) return;
  ++teardownDepth_;
  std::vector<GameObject*> order;
  CollectPostOrder(root, order);
  for (GameObject* go : order) go->tearingDown_ = true;
  for (GameObject* go : order) {
    const std::vector<Component*> comps = go->components_;
    for (Component* c : comps) {
      if (auto* b = dynamic_cast<Behaviour*>(c)) GoDormant(*b);
    }
    go->activeInHierarchy_ = false;
    for (Component* c : comps) {
      if (auto* b = dynamic_cast<Behaviour*>(c)) Retire(*b);
    }
  }
  // Unhook the subtree from the world, then free it children first.
  if (Transform* parent = root.transform_->parent_) {
    std::erase(parent->children_, root.transform_);
  } else {
    RemoveRoot(root);
  }
  for (GameObject* go : order) {
    for (auto it = go->components_.rbegin(); it != go->components_.rend(); ++it) {
      if (auto* b = dynamic_cast<Behaviour*>(*it)) RemoveFromHooks(*b);
      delete *it;
    }
    go->components_.clear();
    go->transform_ = nullptr;
    delete go;
  }
  --teardownDepth_;
}

void Engine::TearDownComponent(Component& c) {
  GameObject* go = c.gameObject();
  ++teardownDepth_;
  if (auto* b = dynamic_cast<Behaviour*>(&c)) {
    GoDormant(*b);
    Retire(*b);
    RemoveFromHooks(*b);
  }
  std::erase(go->components_, &c);
  delete &c;
  --teardownDepth_;
}

void Engine::ProcessDestroys() {
  if (!timedDestroys_.empty()) {
    std::vector<TimedDestroy> keep;
    std::vector<RefBase> due;
    for (auto& t : timedDestroys_) {
      if (!t.object) continue;
      if (Time::time + Time::kEpsilon >= t.due) {
        due.push_back(t.object);
      } else {
        keep.push_back(t);
      }
    }
    timedDestroys_ = std::move(keep);
    for (auto& r : due)
      if (Object* o = r.GetObject()) RequestDestroy(*o, 0);
  }
  // OnDestroy hooks may destroy more; keep going until the queue is dry.
  for (int round = 0; round < kMaxDestroyRounds && !destroyQueue_.empty(); ++round) {
    std::vector<RefBase> batch = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : batch) {
      if (Object* o = r.GetObject()) DestroyNow(*o);
    }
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
