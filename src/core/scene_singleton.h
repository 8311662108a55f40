#pragma once
// SceneSingleton<T>: the light shared-instance base. Instance finds the T of the loaded scenes or
// creates a bare one; it never logs. Derived classes that override Awake call
// SceneSingleton<T>::Awake() first, so the registration happens on creation.

#include "platform/runtime/engine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"

template <class T>
class SceneSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (!instance) {
      instance = engine::FindObjectOfType<T>();
      if (!instance) {
        // A bare object with the engine's default name; its T has no scene-set references.
        instance = engine::GameObject::Create()->AddComponent<T>();
      }
    }
    return instance.Get();
  }

  void Awake() override { OnCreated(); }

 protected:
  /// Registers this component unless another T is registered already.
  virtual void OnCreated() {
    if (!instance) instance = static_cast<T*>(this);
  }

  // A Ref reads null once its component is gone (scene change), so the next read finds again.
  static inline engine::Ref<T> instance;
};
