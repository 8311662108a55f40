#pragma once
// Outline: a highlight drawn around the meshes of this object and its children, switched by the
// enabled flag. Width in screen pixels.

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"

namespace engine {

template <class T>
class Reflector;

class Outline final : public Behaviour {
 public:
  Color outlineColor{1.f, 0.85f, 0.2f, 1.f};
  float outlineWidth = 4.f;

  static void Reflect(Reflector<Outline>& r);
};

}  // namespace engine
