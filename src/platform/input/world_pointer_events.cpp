/*
 * Turns a fresh press of the primary pointer into OnMouseDown calls on the object under it. Poll
 * stops early when there is no press, when the UI covers the point or when the ray meets nothing.
 * It has to run once after each input poll, since a press reads as down for a single frame.
 */
#include "platform/input/world_pointer_events.h"

#include <vector>

#include "platform/input/input.h"
#include "platform/scene/game_object.h"
#include "platform/view/camera.h"

namespace engine {
namespace {

constexpr int kIgnoreRaycastLayer = 2;

void SendMouseDown(GameObject& go) {
  // Refs: a handler may destroy or disable the others.
  std::vector<Ref<Behaviour>> receivers;
  for (Behaviour* b : go.GetComponents<Behaviour>()) receivers.emplace_back(b);
  // Each receiver is checked just before its call, so one that an earlier handler destroyed or
  // disabled is skipped.
  for (const Ref<Behaviour>& ref : receivers) {
    if (Behaviour* b = ref.Get(); b && b->isActiveAndEnabled()) b->OnMouseDown();
  }
}

}  // namespace

std::optional<RaycastHit> WorldPointerEvents::HitUnder(Vec2 screenPoint) {
  const Camera* camera = Camera::main();
  if (!camera) return std::nullopt;
  const Ray ray = camera->ScreenPointToRay(Vec3(screenPoint, 0.f));
  // Tweened and scripted objects may have moved since the last physics step.
  Physics::SyncTransforms();
  // Inverting the mask of the ignored layer leaves the other layers selected.
  const LayerMask mask(~LayerMask::Layer(kIgnoreRaycastLayer).value);
  return Physics::Raycast(ray.origin, ray.direction, camera->farClipPlane - camera->nearClipPlane,
                          mask);
}

void WorldPointerEvents::Poll() {
  if (!Input::PrimaryTouchDown()) return;
  const Vec2 position = Input::PrimaryTouchPosition();
  if (Input::IsPointerOverUi(position)) return;
  const std::optional<RaycastHit> hit = HitUnder(position);
  if (!hit) return;
  if (GameObject* go = hit->gameObject.Get()) SendMouseDown(*go);
}

}  // namespace engine
