#include "core/world_to_screen.h"

#include "platform/content/type_registry.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"

using namespace engine;

void WorldToScreen::Update() {
  // Without a camera or a target there is nothing to track; the label stays where it is.
  GameObject* target = ObjectToFollow.Get();
  Camera* cam = Camera::main();
  if (!target || !cam) return;
  Vec3 screen = cam->WorldToScreenPoint(target->transform()->position());
  screen.z = 0.f;
  transform()->SetPosition(screen);
}

void WorldToScreen::Reflect(Reflector<WorldToScreen>& r) {
  r.Field("ObjectToFollow", &WorldToScreen::ObjectToFollow);
}

ORCHARD_REGISTER_TYPE(WorldToScreen, "WorldToScreen")
