#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// The tweezers on the tray.
class Tweezer : public Interactible {
 public:
  void Execute() override;

  static void Reflect(engine::Reflector<Tweezer>& r);
};
