#pragma once

#include <string>

#include "platform/anim/anim.h"

namespace engine {
template <class T>
class Reflector;
}

/// A state hook: sets one flag of the animator when its state is entered, each frame it plays,
/// and when it is left.
class m_AnimatorSetBool : public engine::StateMachineBehaviour {
 public:
  std::string BoolString = "StickToGround";
  bool BoolEnterValue = false;
  bool BoolUpdate = false;
  bool BoolExitValue = false;

  void OnStateEnter(engine::Animator& animator, const engine::StateInfo& info) override;
  void OnStateUpdate(engine::Animator& animator, const engine::StateInfo& info) override;
  void OnStateExit(engine::Animator& animator, const engine::StateInfo& info) override;

  static void Reflect(engine::Reflector<m_AnimatorSetBool>& r);
};
