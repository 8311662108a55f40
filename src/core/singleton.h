#pragma once
// Singleton<T>: the guarded shared-instance base. Instance holds T's lock while it looks up or
// creates the instance, logs what it found or made, keeps what it makes across scene changes,
// and answers null for the rest of the run once any T has been destroyed.

#include <mutex>
#include <string>
#include <typeinfo>

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace singleton_detail {
std::string TypeName(const std::type_info& type, const engine::TypeInfo* registered);
}

template <class T>
class Singleton : public engine::Behaviour {
 public:
  static T* Instance() {
    State& s = CurrentState();
    if (s.applicationIsQuitting) {
      engine::Log::Warning("[Singleton] Instance '" + FullName() +
                           "' already destroyed on application quit. Won't create again - "
                           "returning null.");
      return nullptr;
    }
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (!s._instance) {
      const auto found = engine::FindObjectsOfType<T>();
      if (!found.empty()) s._instance = found.front();
      if (found.size() > 1) {
        engine::Log::Error(
            "[Singleton] Something went really wrong  - there should never be more than 1 "
            "singleton! Reopenning the scene might fix it.");
      } else if (found.empty()) {
        engine::GameObject* go = engine::GameObject::Create("~" + FullName());
        s._instance = go->AddComponent<T>();
        engine::DontDestroyOnLoad(go);
        engine::Log::Info("[Singleton] An instance of " + FullName() +
                          " is needed in the scene, so '" + go->name +
                          "' was created and kept across scene changes.");
      } else {
        engine::Log::Info("[Singleton] Using instance already created: " +
                          s._instance->gameObject()->name);
      }
    }
    return s._instance.Get();
  }

  /// A deriving class that overrides OnDestroy calls this first.
  void OnDestroy() override { CurrentState().applicationIsQuitting = true; }

 private:
  struct State {
    std::uint64_t engine = 0;
    engine::Ref<T> _instance;
    bool applicationIsQuitting = false;
  };

  /// "The rest of the run" is the life of the current engine (tests run many in one process).
  static State& CurrentState() {
    static State state;
    const std::uint64_t serial = engine::Engine::Current().serial();
    if (state.engine != serial) state = State{serial, {}, false};
    return state;
  }
  // Recursive: a T whose Awake reads Instance runs inside the creation below, on this thread.
  static std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;  // created once, when the type is first used
    return lock;
  }
  static std::string FullName() {
    return singleton_detail::TypeName(typeid(T), engine::TypeInfoOf<T>());
  }
};
