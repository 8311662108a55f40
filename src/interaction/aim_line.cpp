#include "interaction/aim_line.h"

#include "platform/scene/game_object.h"
#include "platform/scene/layers.h"
#include "platform/view/screen.h"

namespace {

// Surfaces that hide what lies behind them: all but the layer that asks to be ignored.
constexpr engine::LayerMask kSurfaces(~(1u << 2));
// How far in front of the surface the crosshair shows a swept object may be and still count.
constexpr float kNearMissDepth = 0.25f;

bool InMask(const engine::RaycastHit& hit, engine::LayerMask mask) {
  const engine::GameObject* go = hit.gameObject.Get();
  return go && mask.Contains(go->layer);
}

}  // namespace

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

std::optional<engine::RaycastHit> PickAimTarget(const engine::Camera& camera, float radius,
                                                float distance, engine::LayerMask mask,
                                                engine::Ray& ray) {
  using engine::Physics;
  using engine::QueryTriggers;
  ray = AimLine(camera);
  // Triggers of the mask count (an interactive object may be a trigger); other triggers are
  // volumes the eye sees through.
  auto onMask = Physics::Raycast(ray.origin, ray.direction, distance, mask);
  const auto surface =
      Physics::Raycast(ray.origin, ray.direction, distance, kSurfaces, QueryTriggers::Ignore);
  const bool hidden =
      surface && !InMask(*surface, mask) && onMask && surface->distance < onMask->distance;
  if (onMask && onMask->gameObject && !hidden) return onMask;
  const float reach = surface ? surface->distance : distance;
  auto near = Physics::SphereCast(ray.origin, radius, ray.direction, reach, mask);
  if (near && !near->gameObject) near.reset();
  // A near miss counts for what lies where the crosshair shows (an instrument on the desk beside
  // the aim point), not for something in front of it (the gun before the patient's wound).
  // (The sweep reports where the sphere's centre was on contact: up to a radius short of it.)
  if (near && surface && near->distance < surface->distance - radius - kNearMissDepth) {
    near.reset();
  }
  return near;
}
