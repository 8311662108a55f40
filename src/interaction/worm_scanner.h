#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// The worm scanner on the tray; holding it takes both hands.
class worm_Scanner : public Interactible {
 public:
  void Execute() override;

  static void Reflect(engine::Reflector<worm_Scanner>& r);
};
