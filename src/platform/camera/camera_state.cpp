#include "platform/camera/camera_state.h"

namespace engine {

CameraState CameraState::Lerp(const CameraState& a, const CameraState& b, float t) {
  // The ends are returned as they are: a blend must land on its target bit for bit.
  if (t <= 0.f) return a;
  if (t >= 1.f) return b;
  CameraState s;
  s.position = a.position + (b.position - a.position) * t;
  s.rotation = glm::normalize(glm::slerp(a.rotation, b.rotation, t));
  s.fieldOfView = a.fieldOfView + (b.fieldOfView - a.fieldOfView) * t;
  s.nearClip = a.nearClip + (b.nearClip - a.nearClip) * t;
  s.farClip = a.farClip + (b.farClip - a.farClip) * t;
  return s;
}

}  // namespace engine
