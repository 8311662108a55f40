#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// The water gun on the tray; the right hand moves back to hold it.
class Water_Gun : public Interactible {
 public:
  void Execute() override;

  static void Reflect(engine::Reflector<Water_Gun>& r);
};
