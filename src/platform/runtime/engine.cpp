/*
 * Runs the frame and decides when each behaviour's hooks are called. Tick advances time, then
 * drives systems, hook lists, routines and destruction in a fixed order. Activation changes come
 * in through RefreshActive, OnBehaviourEnabledChanged and OnComponentAdded and end in GoLive or
 * GoDormant; GoLive queues a first Start or, for a started behaviour, joins the lists that RunHook
 * walks. Hooks can destroy or switch off objects, so much of the code holds Refs and tests flags
 * again after a call.
 */
#include "platform/runtime/engine.h"

#include "platform/runtime/random.h"
#include "platform/scene/game_object.h"

// Sections: construction and the frame | per-frame hook lists | activation. Scenes, loose objects
// and scene loads are in engine_scenes.cpp, destruction in engine_destroy.cpp.

namespace engine {
namespace {
Engine* gCurrent = nullptr;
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
    // The raw pointer is kept only for a clock made here. If the caller supplies one, manualClock_
    // stays null, even for a ManualClock, and Step runs a frame without advancing it.
    auto manual = std::make_unique<ManualClock>();
    manualClock_ = manual.get();
    clock_ = std::move(manual);
  }
  Time::ResetAll();
  detail::gFrameSerial = 0;
  // Both begin at the same reading, so the first frame's delta counts from construction.
  startTime_ = lastTime_ = clock_->Now();
  Random::InitState(config.seed);
  if (!config.dataDir.empty()) Folders::SetDataDir(config.dataDir);
  // These two scenes are marked loaded by hand; RefreshActive treats the roots of a scene that is
  // not loaded as inactive.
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
  // Systems are then popped one at a time from the back, so the highest order is destroyed first.
  pendingSystems_.clear();
  while (!systems_.empty()) systems_.pop_back();
  scenes_.clear();
  // Cleared last, so hooks and systems can still reach Current() during the teardown.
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
  // A deferred system is already usable: System() searches both lists, and the reference it
  // returned stays valid because only the owning pointer moves.
  if (walkingSystems_ > 0) {
    pendingSystems_.push_back(SystemEntry{key, std::move(s), order});
    return;
  }
  // Goes before the first entry of greater order, so equal orders keep their creation order: a new
  // 10 in 0, 10, 20 lands just before 20.
  auto it = std::find_if(systems_.begin(), systems_.end(),
                         [order](const SystemEntry& e) { return e.order > order; });
  systems_.insert(it, SystemEntry{key, std::move(s), order});
}

void Engine::Step(double seconds) {
  if (manualClock_) manualClock_->Advance(seconds);
  Tick();
}

void Engine::Tick() {
  // Raised before anything else, so a behaviour going live during this frame carries its serial
  // and RunStarts holds it back until the next.
  ++detail::gFrameSerial;
  // 1. Platform poll.
  RunSystems(&EngineSystem::Poll);

  // 2. Time.
  const double now = clock_->Now();
  // A clock that steps backwards counts as no time passed.
  const double raw = std::max(0.0, now - lastTime_);
  lastTime_ = now;
  Time::realtimeSinceStartup = now - startTime_;
  // A long stall is cut to maximumDeltaTime, while realtimeSinceStartup keeps the full gap. With a
  // cap of 0.25, a 2 second stall at time scale 0.5 gives unscaled 0.25 and delta 0.125.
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
  // Runs as many whole steps as have built up: 0.05 with a step of 0.02 runs two and carries 0.01
  // over. The epsilon lets a sum that rounding left just short still count.
  while (fixedAccumulator_ + Time::kEpsilon >= Time::fixedDeltaTime) {
    fixedAccumulator_ -= Time::fixedDeltaTime;
    Time::fixedTime += Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    // Code inside a step reads the fixed length as deltaTime; the frame's value is put back after
    // each step.
    Time::deltaTime = Time::fixedDeltaTime;
    RunHook(2);
    scheduler_->RunFixedStep();
    RunSystems(&EngineSystem::FixedStep);
    Time::inFixedTimeStep = false;
    Time::deltaTime = delta;
  }
  // The epsilon can let a step run slightly early and leave a tiny negative remainder.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  // 4. Start, then Update.
  RunStarts();
  // Behaviours started just above are already on the lists, so their first Update comes in the
  // same frame.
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
  // Handles destruction requested during the scene loads without leaving it to the next frame.
  ProcessDestroys();
  RunSystems(&EngineSystem::EndFrame);
  ++Time::frameCount;
}

// ---------------------------------------------------------------------------------------------
// Per-frame hook lists: one list per behaviour type and hook, holding live, started behaviours.
// Removal leaves a hole (lists may be walked right now); holes are squeezed out after the walk.
// ---------------------------------------------------------------------------------------------

void Engine::AddToHooks(Behaviour& b) {
  // Hook numbers are 0 Update, 1 LateUpdate, 2 FixedUpdate, and hooks_ has one bit for each. A
  // slot of 0 or more means already listed, so a repeated call adds nothing.
  const std::uint32_t key = b.typeKey_;
  for (int h = 0; h < 3; ++h) {
    if (!(b.hooks_ & (1u << h)) || b.hookSlot_[h] >= 0) continue;
    auto& index = hookIndex_[h];
    // Maps a type key to its list's position, with -1 for none yet. Lists are appended when a type
    // first needs one, so types run in that order.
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
    // A list of ten is squeezed at its sixth hole, or after the walk if one is running.
    ++list.holes;
    b.hookSlot_[h] = -1;
    // Squeeze only once holes dominate: tearing down a whole scene stays linear.
    if (iterating_[h] == 0 && list.holes * 2 > list.items.size()) CompactHooks(h);
  }
}

// Must not run while hook h is being walked, since RunHook relies on positions staying put. Order
// is kept, and each moved behaviour gets its new slot, which RemoveFromHooks uses to find it.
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
  // Walked by index because a hook may add entries or lists and so reallocate either vector.
  for (std::size_t l = 0; l < lists.size(); ++l) {
    // Behaviours that go live during the walk are appended and wait for the next frame.
    const std::size_t n = lists[l].items.size();
    for (std::size_t i = 0; i < n; ++i) {
      Behaviour* b = lists[l].items[i];
      // An empty place belongs to a behaviour that went dormant, perhaps earlier in this same
      // walk.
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
  // A behaviour enabled during frame 7 carries serial 7 and starts in frame 8.
  for (auto& e : startQueue_) (e.serial < serial ? due : later).push_back(e);
  startQueue_ = std::move(later);
  for (auto& e : due) {
    Behaviour* b = e.behaviour.Get();
    if (!b) continue;
    // Cleared even if the behaviour is no longer live: its entry is dropped here, and the next
    // GoLive can queue it again.
    b->startQueued_ = false;
    if (!b->live_ || b->started_) continue;
    // Set before the call, so being switched off and on inside Start does not queue a second one.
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
  // Set before OnEnable, so a nested call returns at once and a disable from inside the hook goes
  // through GoDormant normally.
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

// Leaves the hook lists before OnDisable runs. A pending start entry stays queued, and RunStarts
// discards it if the behaviour is still dormant.
void Engine::GoDormant(Behaviour& b) {
  if (!b.live_) return;
  b.live_ = false;
  RemoveFromHooks(b);
  b.OnDisable();
}

void Engine::ActivateObject(GameObject& go) {
  // A copy, because Awake and OnEnable may add or remove components.
  std::vector<Ref<Component>> comps(go.components_.begin(), go.components_.end());
  for (auto& ref : comps) {
    auto* b = dynamic_cast<Behaviour*>(ref.Get());
    if (!b || !go.activeInHierarchy_) continue;
    // Awake runs once, even for a disabled behaviour; only going live depends on enabled_.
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
      // Routines stop when the object goes inactive. Disabling just the behaviour calls GoDormant
      // alone, which leaves them running.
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
    // A root takes its state from its scene, which must be loaded and not unloading; a loose root
    // has no scene and stays inactive.
    const bool parentActive = parent
                                  ? parent->gameObject()->activeInHierarchy_
                                  : (go->scene_ && go->scene_->loaded_ && !go->scene_->unloading_);
    const bool now = go->activeSelf_ && parentActive;
    if (now == go->activeInHierarchy_) continue;  // nothing below changes either
    go->activeInHierarchy_ = now;
    (now ? turnedOn : turnedOff).emplace_back(go);
    // Pushed in reverse so that the first child is popped first, giving parent before children in
    // sibling order.
    const auto& children = go->transform_->children_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      stack.push_back((*it)->gameObject());
    }
  }
  // Everything switched off is handled before anything switched on. Each flag is tested again
  // because an earlier hook may have flipped it back.
  for (auto& ref : turnedOff) {
    if (ref && !ref->activeInHierarchy_) DeactivateObject(*ref);
  }
  for (auto& ref : turnedOn) {
    if (ref && ref->activeInHierarchy_) ActivateObject(*ref);
  }
}

void Engine::OnBehaviourEnabledChanged(Behaviour& b) {
  GameObject* go = b.gameObject();
  // On an inactive object only the flag matters; ActivateObject reads it later.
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
  // On an inactive object nothing runs yet; Awake waits for ActivateObject.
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

// Takes in inactive and disabled behaviours too, unlike focus and pause, which go to live ones
// only.
void Engine::SendApplicationQuit() {
  for (auto& b : SnapshotBehaviours(false))
    if (b) b->OnApplicationQuit();
}

}  // namespace engine
