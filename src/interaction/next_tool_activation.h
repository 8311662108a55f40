#pragma once

#include "platform/event/event.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Unlocks the next step of a multi-step procedure; run from scene events.
class Next_tool_activation : public engine::Behaviour {
 public:
  engine::Event<> Activate_Next;

  void Activate();

  static void Reflect(engine::Reflector<Next_tool_activation>& r);
};
