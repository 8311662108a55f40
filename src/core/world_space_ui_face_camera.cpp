#include "core/world_space_ui_face_camera.h"

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/view/camera.h"

using namespace engine;

void WorldSpaceUI_FaceCamera::Start() {
  Camera* cam = Camera::main();
  if (!cam) {
    Log::Error("Main Camera not found! Make sure your camera is tagged as 'MainCamera'.");
    return;
  }
  cameraTransform = cam->transform();
}

void WorldSpaceUI_FaceCamera::LateUpdate() {
  Transform* cam = cameraTransform.Get();
  if (!cam) return;
  Transform* self = transform();
  self->LookAt(cam->position());
  // A label is read looking along its +Z, so its forward must point away from the camera.
  self->Rotate(Vec3{0.f, 180.f, 0.f});
}

void WorldSpaceUI_FaceCamera::Reflect(Reflector<WorldSpaceUI_FaceCamera>&) {}

ORCHARD_REGISTER_TYPE(WorldSpaceUI_FaceCamera, "WorldSpaceUI_FaceCamera")
