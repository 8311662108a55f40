/*
 * Converts points between screen pixels, canvas units and world space, and enrols enabled canvases
 * with the EventSystem. Screen canvases convert by scaleFactor alone. World canvases go through
 * the main camera, crossing its ray with the canvas plane and shifting by the pivot. An empty
 * result means the point has no counterpart, so callers must test it before use.
 */
#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/event_system.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Canvas, "Canvas")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<RenderMode>("RenderMode", {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                                            {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                                            {"WorldSpace", RenderMode::WorldSpace}});
    RegisterEnum<ScaleMode>("ScaleMode", {{"ConstantPixelSize", ScaleMode::ConstantPixelSize},
                                          {"ScaleWithScreenSize", ScaleMode::ScaleWithScreenSize}});
  }
} const kEnums;

Vec2 PivotOf(const GameObject& go) {
  const auto* rt = go.GetComponent<RectTransform>();
  return rt ? rt->pivot : Vec2(0.5f);
}

}  // namespace

void Canvas::Reflect(Reflector<Canvas>& r) {
  r.Field("renderMode", &Canvas::renderMode);
  r.Field("sortingOrder", &Canvas::sortingOrder);
  r.Field("uiScaleMode", &Canvas::uiScaleMode);
  r.Field("referenceResolution", &Canvas::referenceResolution);
  r.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
  r.Field("scaleFactor", &Canvas::constantScaleFactor);
}

float Canvas::scaleFactor() const {
  if (isWorldSpace()) return 1.f;
  if (uiScaleMode == ScaleMode::ConstantPixelSize) {
    return constantScaleFactor > 0.f ? constantScaleFactor : 1.f;
  }
  if (referenceResolution.x <= 0.f || referenceResolution.y <= 0.f) return 1.f;
  const float w = std::log2(static_cast<float>(Screen::width()) / referenceResolution.x);
  const float h = std::log2(static_cast<float>(Screen::height()) / referenceResolution.y);
  const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
  // Blending the logarithms averages the ratios evenly: 3840x1080 against 1920x1080 gives w = 1
  // and h = 0, so a match of 0.5 yields 2^0.5, about 1.41.
  return std::exp2(w + (h - w) * m);
}

bool Canvas::isRootCanvas() const {
  for (const Transform* t = transform()->parent(); t; t = t->parent()) {
    if (t->gameObject()->GetComponent<Canvas>()) return false;
  }
  return true;
}

Rect Canvas::rootRect() const {
  if (isWorldSpace()) {
    const auto* rt = GetComponent<RectTransform>();
    const Vec2 size = rt ? rt->sizeDelta : Vec2(100.f);
    return {0.f, 0.f, size.x, size.y};
  }
  // Dividing by the scale turns pixels into canvas units: a 3840x2160 screen at scale 2 is a
  // 1920x1080 rect.
  const float s = scaleFactor();
  return {0.f, 0.f, static_cast<float>(Screen::width()) / s,
          static_cast<float>(Screen::height()) / s};
}

std::optional<float> Canvas::RayDistance(Vec2 screen) const {
  if (!isWorldSpace()) return 0.f;
  const Camera* cam = Camera::main();
  if (!cam) return std::nullopt;
  const Ray ray = cam->ScreenPointToRay(Vec3(screen, 0.f));
  const Vec3 normal = transform()->forward();
  const float facing = glm::dot(ray.direction, normal);
  // A ray almost parallel to the plane would make the division below blow up, so it counts as a
  // miss. The sign is not tested, so a canvas can be hit from its back as well.
  if (std::abs(facing) < 1e-6f) return std::nullopt;
  const float t = glm::dot(transform()->position() - ray.origin, normal) / facing;
  if (t < 0.f) return std::nullopt;
  return t;
}

std::optional<Vec2> Canvas::ScreenToCanvas(Vec2 screen) const {
  if (!isWorldSpace()) return screen / scaleFactor();
  const auto t = RayDistance(screen);
  if (!t) return std::nullopt;
  const Ray ray = Camera::main()->ScreenPointToRay(Vec3(screen, 0.f));
  const Vec3 local = transform()->InverseTransformPoint(ray.GetPoint(*t));
  // The transform's origin lies at the pivot, while canvas points count from the rect's corner.
  // With pivot 0.5 and size 200x100, local (0, 0) becomes (100, 50). CanvasToWorld takes the same
  // shift off again.
  return Vec2(local) + PivotOf(*gameObject()) * rootRect().size();
}

Vec3 Canvas::CanvasToWorld(Vec2 canvasPoint) const {
  const Vec2 fromPivot = canvasPoint - PivotOf(*gameObject()) * rootRect().size();
  return transform()->TransformPoint(Vec3(fromPivot, 0.f));
}

std::optional<Vec2> Canvas::CanvasToScreen(Vec2 canvasPoint) const {
  if (!isWorldSpace()) return canvasPoint * scaleFactor();
  const Camera* cam = Camera::main();
  if (!cam) return std::nullopt;
  const Vec3 s = cam->WorldToScreenPoint(CanvasToWorld(canvasPoint));
  // A point level with the camera or behind it has no usable projection.
  if (s.z <= 0.f) return std::nullopt;
  return Vec2(s);
}

void Canvas::ForceUpdateCanvases() {
  if (!Engine::HasCurrent()) return;
  if (auto* es = EventSystem::Find()) es->UpdateLayout();
}

void Canvas::OnEnable() { EventSystem::Get().Register(*this); }

void Canvas::OnDisable() {
  // Find, unlike Get, does not create the event system just to leave it.
  if (auto* es = EventSystem::Find()) es->Unregister(*this);
}

std::optional<Vec2> ScreenToCanvasPoint(const GameObject& go, Vec2 screen) {
  // The walk goes on to the top of the hierarchy, so the last canvas found, the outermost, wins
  // over nested ones.
  Canvas* found = nullptr;
  for (const Transform* t = go.transform(); t; t = t->parent()) {
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
  }
  if (!found) return std::nullopt;
  return found->ScreenToCanvas(screen);
}

}  // namespace engine::ui
