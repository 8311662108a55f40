#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// On a wound's stitching collider: the stitch points in stitching order. Each point's first
/// child is its staple, hidden until the thread reaches it.
class Stich_points : public engine::Behaviour {
 public:
  /// At least 4 points.
  std::vector<engine::Ref<engine::Transform>> Stich_point;

  static void Reflect(engine::Reflector<Stich_points>& r);
};
