#pragma once

#include <memory>

#include "platform/anim/anim.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// On a patient model: frame events of its clips swap the model's animation set.
class AnimationEvents : public engine::Behaviour {
 public:
  /// Authoring only; no code reads it.
  std::shared_ptr<engine::AnimatorController> normal_animator;
  std::shared_ptr<engine::AnimatorController> newOverrideController;
  std::shared_ptr<engine::AnimatorController> newOverrideControllerHappy;

  /// Swaps to `newOverrideController` and restarts the animator from the set's entry state.
  void Switch_animator();
  /// Swaps to `newOverrideControllerHappy` and makes sure the animator plays.
  void StichKr();

  static void Reflect(engine::Reflector<AnimationEvents>& r);
};
