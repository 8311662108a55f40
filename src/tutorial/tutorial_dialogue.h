#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// One dialogue of the first-run tutorial, typed into the shared dialogue box.
class TutorialDialogue : public engine::Behaviour {
 public:
  static void Reflect(engine::Reflector<TutorialDialogue>& r);
};
