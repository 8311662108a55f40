#pragma once

#include <string>

#include "platform/anim/anim.h"

namespace engine {
template <class T>
class Reflector;
}

/// A state hook: clears one flag of the animator when its state is left.
class m_AnimatorExitBool : public engine::StateMachineBehaviour {
 public:
  std::string BoolString;

  void OnStateExit(engine::Animator& animator, const engine::StateInfo& info) override;

  static void Reflect(engine::Reflector<m_AnimatorExitBool>& r);
};
