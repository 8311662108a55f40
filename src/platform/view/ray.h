#pragma once
// A half-line in world space.

#include "platform/scene/math.h"

namespace engine {

struct Ray {
  Vec3 origin{0.f};
  /// Unit length.
  Vec3 direction{0.f, 0.f, 1.f};
  Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
