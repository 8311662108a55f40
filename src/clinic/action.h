#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {

/// Base of the hand procedures the HUD's subtask button runs on the tool in hand.
class Action : public engine::Behaviour {
 public:
  /// Runs the procedure of the tool this component sits on.
  virtual void Act() = 0;

  static void Reflect(engine::Reflector<Action>& r);
};

}  // namespace FP
