#include "interaction/aim_line.h"

#include "platform/input/screen.h"

engine::Ray AimLine(const engine::Camera& camera) {
  const int x = engine::Screen::width() / 2;
  const int y = engine::Screen::height() / 2;
  return camera.ScreenPointToRay(engine::Vec3(static_cast<float>(x), static_cast<float>(y), 0.f));
}

std::optional<engine::RaycastHit> SweepAimLine(const engine::Camera& camera, float radius,
                                               float distance, engine::LayerMask mask,
                                               engine::Ray& ray) {
  ray = AimLine(camera);
  auto found = engine::Physics::SphereCast(ray.origin, radius, ray.direction, distance, mask);
  if (found && !found->gameObject) found.reset();
  return found;
}
