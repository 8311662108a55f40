#pragma once
// MaterialCloner: gives the renderer on its object its own copies of its materials on creation,
// so every instance of a template paints and recolours its own material, never the shared asset.

#include "platform/scene/behaviour.h"

namespace engine {

template <class T>
class Reflector;

class MaterialCloner final : public Behaviour {
 public:
  void Awake() override;
  /// Makes the copies now (idempotent: a renderer keeps the copies it made).
  void Clone();

  static void Reflect(Reflector<MaterialCloner>& r);
};

}  // namespace engine
