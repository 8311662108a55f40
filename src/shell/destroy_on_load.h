#pragma once
// DestroyOnLoad: removes its own object `delayDestroy` seconds (game time) after it starts.

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"

class DestroyOnLoad : public engine::Behaviour {
 public:
  float delayDestroy = 0.f;

  void Start() override;

  static void Reflect(engine::Reflector<DestroyOnLoad>& r);
};
