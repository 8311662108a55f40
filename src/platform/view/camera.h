#pragma once
// Camera: a perspective view along the object's +Z. Screen points are pixels with the origin at
// the bottom-left, viewport points run 0..1 over the screen; in both, z is the distance along the
// camera's forward. The camera covers the whole screen and takes its aspect from Screen unless
// one is set. Camera::main() is the first enabled camera (in the order cameras were enabled) on an
// active object tagged "MainCamera".

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/layers.h"
#include "platform/scene/math.h"
#include "platform/view/ray.h"

namespace engine {

template <class T>
class Reflector;

inline constexpr const char* kMainCameraTag = "MainCamera";

class Camera : public Behaviour {
 public:
  /// Vertical, in degrees.
  float fieldOfView = 60.f;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.f;
  /// Cameras draw in increasing depth.
  float depth = 0.f;
  /// The layers this camera draws. A later camera draws over the earlier ones with the depth
  /// cleared, so a camera of one layer shows that layer through whatever hid it.
  LayerMask cullingMask = LayerMask::Everything();

  static Camera* main();
  /// Every enabled camera, in the order they were enabled.
  static std::vector<Camera*> allCameras();

  float aspect() const;
  /// Fixes the aspect (width / height) instead of following the screen.
  void SetAspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_ = 0.f; }
  int pixelWidth() const;
  int pixelHeight() const;

  /// From the near plane through the point (its z is ignored).
  Ray ScreenPointToRay(const Vec3& screenPoint) const;
  Ray ViewportPointToRay(const Vec3& viewportPoint) const;
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  Vec3 WorldToViewportPoint(const Vec3& world) const;
  Vec3 ScreenToWorldPoint(const Vec3& screenPoint) const;
  Vec3 ViewportToWorldPoint(const Vec3& viewportPoint) const;
  Vec3 ScreenToViewportPoint(const Vec3& screenPoint) const;
  Vec3 ViewportToScreenPoint(const Vec3& viewportPoint) const;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<Camera>& r);

 private:
  /// The view direction, in camera space, through a viewport point (z = 1).
  Vec3 ViewDirection(const Vec3& viewportPoint) const;
  float aspect_ = 0.f;
};

}  // namespace engine
