// The engine's destruction: requests (at once or after a delay), the teardown of an object tree
// (every behaviour of it disabled and destroyed before anything is freed, children first) and
// the end-of-frame rounds of deferred destroys.

#include "platform/runtime/engine.h"

#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {
constexpr int kMaxDestroyRounds = 64;
}  // namespace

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

}  // namespace engine
