/*
 * Moves a virtual camera's transform towards its follow and look-at targets and reports the result
 * as a view. Enabling takes a new activation serial and joins the rig's live list, from which the
 * brain picks. The brain then calls UpdateCameraState and reads State. The transform itself holds
 * the damping progress, so no separate velocity or goal is stored.
 */
#include "platform/camera/virtual_camera.h"

#include <cmath>

#include "platform/camera/camera_rig_system.h"
#include "platform/content/type_registry.h"
#include "platform/scene/transform.h"

namespace engine {
namespace {

// Share of the gap closed in `dt` by a damping of `seconds` (frame-rate independent).
float DampFactor(float seconds, float dt) {
  // A factor of 1 closes the whole gap: for a negative time, which asks for a snap, and for no
  // damping.
  if (dt < 0.f || !(seconds > 0.f)) return 1.f;
  // With 0.5 s of damping, one step of 0.5 s closes about 63 %, and two of 0.25 s end at the same
  // place.
  return 1.f - std::exp(-dt / seconds);
}

}  // namespace

void VirtualCamera::MoveToTopOfPrioritySubqueue() {
  if (!Engine::HasCurrent()) return;
  // PickLive compares serials, so the live list needs no reordering.
  activationSerial_ = camera_detail::CameraRigSystem::Get().NextActivation();
}

void VirtualCamera::UpdateCameraState(float deltaTime) {
  Transform* self = transform();
  Vec3 position = self->position();
  if (Transform* f = follow.Get()) {
    const Vec3 goal = f->position() + f->rotation() * followOffset;
    position += (goal - position) * DampFactor(followDamping, deltaTime);
  }
  Quat rotation = self->rotation();
  if (Transform* l = lookAt.Get()) {
    // Uses the position already moved by follow, so the camera faces its target from where it will
    // stand.
    const Vec3 dir = l->position() + lookAtOffset - position;
    // A target on the camera itself gives no direction: keep the facing.
    if (glm::dot(dir, dir) > 1e-12f) {
      const Quat goal = math::LookRotation(dir, math::kUp);
      rotation = glm::normalize(glm::slerp(rotation, goal, DampFactor(lookAtDamping, deltaTime)));
    }
  }
  // With neither target set the transform is not written, leaving it to whoever places the camera.
  if (follow || lookAt) self->SetPositionAndRotation(position, rotation);
}

CameraState VirtualCamera::State() const {
  const Transform* self = transform();
  // Filled by position: the order must match the members of CameraState, where swapped floats
  // would still compile.
  return CameraState{self->position(), self->rotation(), fieldOfView, nearClip, farClip};
}

void VirtualCamera::OnEnable() {
  auto& rig = camera_detail::CameraRigSystem::Get();
  activationSerial_ = rig.NextActivation();
  rig.AddLive(*this);
}

void VirtualCamera::OnDisable() {
  // Find returns null without a current engine, so disabling still works then.
  if (auto* rig = camera_detail::CameraRigSystem::Find()) rig->RemoveLive(*this);
}

// The activation serial is not bound, as OnEnable assigns a new one.
void VirtualCamera::Reflect(Reflector<VirtualCamera>& r) {
  r.Field("priority", &VirtualCamera::priority);
  r.Field("fieldOfView", &VirtualCamera::fieldOfView);
  r.Field("nearClip", &VirtualCamera::nearClip);
  r.Field("farClip", &VirtualCamera::farClip);
  r.Field("follow", &VirtualCamera::follow);
  r.Field("followOffset", &VirtualCamera::followOffset);
  r.Field("followDamping", &VirtualCamera::followDamping);
  r.Field("lookAt", &VirtualCamera::lookAt);
  r.Field("lookAtOffset", &VirtualCamera::lookAtOffset);
  r.Field("lookAtDamping", &VirtualCamera::lookAtDamping);
  r.Method("MoveToTopOfPrioritySubqueue", &VirtualCamera::MoveToTopOfPrioritySubqueue);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::VirtualCamera, "VirtualCamera")
