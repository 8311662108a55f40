#pragma once
// CameraState: what a camera shows (pose and lens), the unit the brain blends.

#include "platform/scene/math.h"

namespace engine {

struct CameraState {
  Vec3 position{0.f};
  Quat rotation{1.f, 0.f, 0.f, 0.f};
  /// Vertical, in degrees.
  float fieldOfView = 60.f;
  float nearClip = 0.3f;
  float farClip = 1000.f;

  /// `t` 0 gives `a`, 1 gives `b` exactly; rotation along the shortest arc.
  static CameraState Lerp(const CameraState& a, const CameraState& b, float t);
};

}  // namespace engine
