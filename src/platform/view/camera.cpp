/*
 * Converts points between world, viewport and screen space for a perspective camera, and keeps the
 * engine's list of enabled cameras. OnEnable appends to that list, OnDisable removes from it, and
 * main and allCameras search it in order. The conversions rest on ViewDirection and its inverse in
 * WorldToViewportPoint; the screen versions only scale by the pixel size.
 */
#include "platform/view/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/view/screen.h"

namespace engine {
namespace {

// Enabled cameras of this engine, in enable order. Last in every phase: it has no work, and a
// system created mid-phase must land after the one running.
class CameraList final : public EngineSystem {
 public:
  static constexpr int kOrder = 1000;
  std::vector<Ref<Camera>> cameras;
};

// Looks the list up without creating it, so queries and OnDisable also work with no current engine
// or before a camera has been enabled.
CameraList* FindList() {
  return Engine::HasCurrent() ? Engine::Current().FindSystem<CameraList>() : nullptr;
}

// Division by a depth of exactly zero (a point in the camera's plane) would give NaN.
float SafeDepth(float z) {
  constexpr float kMin = 1e-6f;
  if (std::abs(z) >= kMin) return z;
  return z < 0.f ? -kMin : kMin;
}

}  // namespace

Camera* Camera::main() {
  CameraList* list = FindList();
  if (!list) return nullptr;
  for (const Ref<Camera>& ref : list->cameras) {
    Camera* c = ref.Get();
    if (c && c->isActiveAndEnabled() && c->gameObject()->CompareTag(kMainCameraTag)) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  if (CameraList* list = FindList()) {
    for (const Ref<Camera>& ref : list->cameras) {
      if (Camera* c = ref.Get(); c && c->isActiveAndEnabled()) out.push_back(c);
    }
  }
  return out;
}

void Camera::OnEnable() {
  Engine::Current().System<CameraList>().cameras.push_back(Ref<Camera>(*this));
}

void Camera::OnDisable() {
  if (CameraList* list = FindList()) {
    // Empty references are swept out in the same pass.
    std::erase_if(list->cameras, [this](const Ref<Camera>& r) { return !r || r.Get() == this; });
  }
}

float Camera::aspect() const {
  // Zero stands for no fixed aspect, which is what ResetAspect stores.
  if (aspect_ > 0.f) return aspect_;
  return static_cast<float>(Screen::width()) / static_cast<float>(std::max(1, Screen::height()));
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }

Vec3 Camera::ViewDirection(const Vec3& v) const {
  // Viewport 0..1 is mapped to -1..1 and scaled by the half-angle. At 60 degrees tanHalf is about
  // 0.577, so with a 16:9 aspect the corner (1, 1) gives about (1.03, 0.577, 1) and the centre
  // gives (0, 0, 1).
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  return {(2.f * v.x - 1.f) * tanHalf * aspect(), (2.f * v.y - 1.f) * tanHalf, 1.f};
}

Ray Camera::ViewportPointToRay(const Vec3& viewportPoint) const {
  const Quat q = transform()->rotation();
  const Vec3 local = ViewDirection(viewportPoint);
  // The local vector has z = 1, so multiplying by nearClipPlane puts the origin on the near plane.
  // Off centre it is longer than 1, hence the separate normalising of the direction.
  return {transform()->position() + q * (local * nearClipPlane), glm::normalize(q * local)};
}

Ray Camera::ScreenPointToRay(const Vec3& screenPoint) const {
  return ViewportPointToRay(ScreenToViewportPoint(screenPoint));
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
  const Vec3 local = glm::inverse(transform()->rotation()) * (world - transform()->position());
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Only the divisor is kept away from zero; the z returned is the real depth. Behind the camera
  // it is negative and x and y come out mirrored, so check z before using them.
  const float z = SafeDepth(local.z);
  return {(local.x / (z * tanHalf * aspect()) + 1.f) * 0.5f, (local.y / (z * tanHalf) + 1.f) * 0.5f,
          local.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewportPoint) const {
  // Scaling a z = 1 vector makes z the depth along the forward axis, not the distance along the
  // ray. A z of 0 gives the camera's own position whatever x and y are.
  const Vec3 local = ViewDirection(viewportPoint) * viewportPoint.z;
  return transform()->position() + transform()->rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screenPoint) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screenPoint));
}

Vec3 Camera::ScreenToViewportPoint(const Vec3& s) const {
  return {s.x / static_cast<float>(std::max(1, pixelWidth())),
          s.y / static_cast<float>(std::max(1, pixelHeight())), s.z};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& v) const {
  return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

void Camera::Reflect(Reflector<Camera>& r) {
  r.Field("fieldOfView", &Camera::fieldOfView);
  r.Field("nearClipPlane", &Camera::nearClipPlane);
  r.Field("farClipPlane", &Camera::farClipPlane);
  r.Field("depth", &Camera::depth);
  r.Field("cullingMask", &Camera::cullingMask);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::Camera, "Camera")
