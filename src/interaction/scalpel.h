#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// The scalpel on the tray.
class Scalpel : public Interactible {
 public:
  void Execute() override;

  static void Reflect(engine::Reflector<Scalpel>& r);
};
