#pragma once
// SceneSingleton<T>: the light shared-instance base. Instance finds the T of the loaded scenes or
// creates a bare one; it never logs. Derived classes that override Awake call
// SceneSingleton<T>::Awake() first, so the registration happens on creation.

#include "platform/runtime/engine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/registered_instance.h"

template <class T>
class SceneSingleton : public engine::Behaviour {
 public:
  static T* Instance() {
    if (T* found = instance.Lookup()) return found;
    // A bare object with the engine's default name; its T has no scene-set references.
    T* made = engine::GameObject::Create()->AddComponent<T>();
    instance.Register(*made);
    return made;
  }

  void Awake() override { OnCreated(); }

 protected:
  /// Registers this component unless another T is registered already.
  virtual void OnCreated() { instance.Register(static_cast<T&>(*this)); }

  static inline engine::RegisteredInstance<T> instance;
};
