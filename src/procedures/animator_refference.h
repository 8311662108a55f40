#pragma once

#include <memory>

#include "platform/anim/anim.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// Where the procedures reach a patient's animator: they cross-fade `anim` into their reaction.
class Animator_Refference : public engine::Behaviour {
 public:
  engine::Ref<engine::Animator> anim;
  /// Authoring only; no code reads it.
  std::shared_ptr<engine::AnimatorController> newOverrideController;

  /// Cross-fades the patient on `target` into `state`; false when it has no reference or animator.
  static bool React(engine::GameObject* target, std::string_view state, float normalizedDuration);

  static void Reflect(engine::Reflector<Animator_Refference>& r);
};
