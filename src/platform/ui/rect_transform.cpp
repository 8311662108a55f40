/*
 * Turns anchors, pivot, position and size into rects in canvas units. CanvasRectOf climbs from an
 * object to its root canvas and computes each rect from its parent's on the way back down, through
 * ComputeRect. Nothing is cached, so a changed field shows in the next call. Offsets from content
 * wait in two fields whose NaN components mean "not given"; readers go through the Effective
 * methods, while setters call ResolveOffsets before changing the plain fields.
 */
#include "platform/ui/rect_transform.h"

#include <algorithm>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::RectTransform, "RectTransform")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<TextAnchor>("TextAnchor", {{"UpperLeft", TextAnchor::UpperLeft},
                                            {"UpperCenter", TextAnchor::UpperCenter},
                                            {"UpperRight", TextAnchor::UpperRight},
                                            {"MiddleLeft", TextAnchor::MiddleLeft},
                                            {"MiddleCenter", TextAnchor::MiddleCenter},
                                            {"MiddleRight", TextAnchor::MiddleRight},
                                            {"LowerLeft", TextAnchor::LowerLeft},
                                            {"LowerCenter", TextAnchor::LowerCenter},
                                            {"LowerRight", TextAnchor::LowerRight}});
  }
} const kEnums;

// Works per component, so content may give an offset on one axis and leave the other to the plain
// fields.
Vec2 Pick(Vec2 pending, Vec2 current) {
  return {std::isnan(pending.x) ? current.x : pending.x,
          std::isnan(pending.y) ? current.y : pending.y};
}

bool Pending(Vec2 v) { return !std::isnan(v.x) || !std::isnan(v.y); }

}  // namespace

Rect Rect::Intersect(const Rect& o) const {
  // Rects that do not overlap give zero size, not a negative one: for x spans 0..10 and 20..30, lo
  // is 20 and hi is raised from 10 to 20.
  const Vec2 lo = glm::max(min(), o.min());
  const Vec2 hi = glm::max(lo, glm::min(max(), o.max()));
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

Vec2 AnchorFractions(TextAnchor a) {
  // Relies on TextAnchor listing three columns per row, top row first: MiddleRight is 5, so 5 % 3
  // = 2 gives 1.0 across and 5 / 3 = 1 gives 0.5 down.
  const int i = static_cast<int>(a);
  return {static_cast<float>(i % 3) * 0.5f, static_cast<float>(i / 3) * 0.5f};
}

void RectTransform::Reflect(Reflector<RectTransform>& r) {
  r.Field("anchorMin", &RectTransform::anchorMin);
  r.Field("anchorMax", &RectTransform::anchorMax);
  r.Field("pivot", &RectTransform::pivot);
  r.Field("anchoredPosition", &RectTransform::anchoredPosition);
  r.Field("sizeDelta", &RectTransform::sizeDelta);
  // Offsets are stored unconverted because the conversion needs the pivot; this way the order in
  // which fields are filled does not matter.
  r.Field("offsetMin", &RectTransform::offsetMinField_);
  r.Field("offsetMax", &RectTransform::offsetMaxField_);
}

Vec2 RectTransform::offsetMin() const {
  const Vec2 sd = EffectiveSizeDelta();
  return EffectiveAnchoredPosition() - sd * pivot;
}

Vec2 RectTransform::offsetMax() const {
  const Vec2 sd = EffectiveSizeDelta();
  return EffectiveAnchoredPosition() + sd * (Vec2(1.f) - pivot);
}

void RectTransform::SetOffsetMin(Vec2 v) {
  ResolveOffsets();
  const Vec2 change = v - offsetMin();
  sizeDelta -= change;
  // The shift cancels the size change at the far corner. With pivot 0.5, size 100 and position 0,
  // moving the minimum from -50 to -30 gives size 80 and position 10, so the maximum stays at 50.
  anchoredPosition += change * (Vec2(1.f) - pivot);
}

void RectTransform::SetOffsetMax(Vec2 v) {
  ResolveOffsets();
  const Vec2 change = v - offsetMax();
  sizeDelta += change;
  anchoredPosition += change * pivot;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
  ResolveOffsets();
  const GameObject* parent = transform()->parent() ? transform()->parent()->gameObject() : nullptr;
  const Vec2 parentSize = parent ? CanvasRectOf(*parent).size() : Vec2(0.f);
  const int i = axis == Axis::Horizontal ? 0 : 1;
  // The anchors already span part of the parent, so only the difference is stored: size 150 in a
  // parent 200 wide with anchors 0 and 1 gives -50. Without a parent the span is zero.
  sizeDelta[i] = size - parentSize[i] * (anchorMax[i] - anchorMin[i]);
}

Vec2 RectTransform::EffectiveSizeDelta() const {
  if (!Pending(offsetMinField_) && !Pending(offsetMaxField_)) return sizeDelta;
  const Vec2 lo = Pick(offsetMinField_, anchoredPosition - sizeDelta * pivot);
  const Vec2 hi = Pick(offsetMaxField_, anchoredPosition + sizeDelta * (Vec2(1.f) - pivot));
  return hi - lo;
}

Vec2 RectTransform::EffectiveAnchoredPosition() const {
  if (!Pending(offsetMinField_) && !Pending(offsetMaxField_)) return anchoredPosition;
  const Vec2 lo = Pick(offsetMinField_, anchoredPosition - sizeDelta * pivot);
  // Offsets 10 and -20 with pivot 0.5 give size -30 and position 10 - 15 = -5.
  return lo + EffectiveSizeDelta() * pivot;
}

void RectTransform::ResolveOffsets() {
  if (!Pending(offsetMinField_) && !Pending(offsetMaxField_)) return;
  // Both results are taken before either field is written, since a corner not given is derived
  // from the old sizeDelta and anchoredPosition.
  const Vec2 sd = EffectiveSizeDelta();
  const Vec2 ap = EffectiveAnchoredPosition();
  sizeDelta = sd;
  anchoredPosition = ap;
  offsetMinField_ = offsetMaxField_ = Vec2(kUnset);
}

Rect RectTransform::ComputeRect(const Rect& parent) const {
  const Vec2 lo = parent.min() + anchorMin * parent.size();
  const Vec2 hi = parent.min() + anchorMax * parent.size();
  const Vec2 size = (hi - lo) + EffectiveSizeDelta();
  // The pivot is placed within the anchor span first, then the corner is measured back from it, so
  // a size change grows the rect around its pivot.
  const Vec2 pivotPoint = lo + (hi - lo) * pivot + EffectiveAnchoredPosition();
  const Vec2 corner = pivotPoint - pivot * size;
  return {corner.x, corner.y, size.x, size.y};
}

Rect RectTransform::canvasRect() const { return CanvasRectOf(*gameObject()); }

Rect RectTransform::rect() const {
  const Rect r = canvasRect();
  return {-pivot.x * r.width, -pivot.y * r.height, r.width, r.height};
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  for (const Transform* t = transform(); t; t = t->parent()) {
    // No early exit: a later match is further out and replaces the nearer one.
    if (auto* c = t->gameObject()->GetComponent<Canvas>()) found = c;
  }
  return found;
}

Rect CanvasRectOf(const GameObject& go) {
  // The root canvas ends the climb; without one, the topmost object is laid out in an empty rect
  // at the origin.
  if (const auto* canvas = go.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    return canvas->rootRect();
  }
  const Transform* parent = go.transform()->parent();
  const Rect parentRect = parent ? CanvasRectOf(*parent->gameObject()) : Rect{};
  const auto* rt = go.GetComponent<RectTransform>();
  return rt ? rt->ComputeRect(parentRect) : parentRect;
}

}  // namespace engine::ui
