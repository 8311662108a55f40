#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// The stapler on the tray.
class Stiching_Gun : public Interactible {
 public:
  void Execute() override;

  static void Reflect(engine::Reflector<Stiching_Gun>& r);
};
