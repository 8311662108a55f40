#pragma once
// Paintable: marks a mesh part that takes paint. Brushes paint only the parts whose Paintable and
// PaintableTexture are both enabled, so switching one off stops that part from taking paint.

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {

template <class T>
class Reflector;

class Paintable final : public Behaviour {
 public:
  void OnEnable() override;
  void OnDisable() override;

  /// The enabled Paintables on active objects, in the order they were enabled.
  static const std::vector<Ref<Paintable>>& Live();

  static void Reflect(Reflector<Paintable>& r);
};

}  // namespace engine
