/*
 * Lays out one canvas tree from the root down. Each element's rect is settled first, then its
 * Transform is written, then its layout group arranges the children, and only then are those
 * children visited, because their placement reads the offsets the group has just written. Rects
 * and pivot points are passed down in canvas units; for a screen canvas, the scale on the root
 * Transform turns them into pixels.
 */
#include "platform/ui/layout_pass.h"

#include "platform/scene/game_object.h"
#include "platform/ui/aspect_ratio_fitter.h"
#include "platform/ui/content_size_fitter.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/safe_area.h"
#include "platform/ui/ui_parts.h"

namespace engine::ui {
namespace {

// A pivot of (0.5, 0) in a rect at (10, 20) sized 100 by 40 gives (60, 20).
Vec2 PivotPoint(const Rect& r, Vec2 pivot) { return r.min() + pivot * r.size(); }

void SetIfChanged(Transform& t, const Vec3& position, const Vec3& scale) {
  if (t.position() != position) t.SetPosition(position);
  if (t.localScale() != scale) t.SetLocalScale(scale);
}

}  // namespace

void LayoutPass::Run(Canvas& root) {
  GameObject& go = *root.gameObject();
  const Rect r = root.rootRect();
  const UiParts parts = PartsOf(go);
  RectTransform* rt = parts.rect;
  const Vec2 pivot = rt ? rt->pivot : Vec2(0.5f);
  // A world-space canvas keeps the position and scale its Transform already has.
  if (!root.isWorldSpace()) {
    // World positions of screen UI read as screen pixels.
    const float s = root.scaleFactor();
    SetIfChanged(*go.transform(), Vec3(PivotPoint(r, pivot) * s, 0.f), Vec3(s, s, 1.f));
    if (rt) {
      rt->ResolveOffsets();
      rt->anchorMin = rt->anchorMax = Vec2(0.5f);
      rt->anchoredPosition = Vec2(0.f);
      rt->sizeDelta = r.size();
    }
  }
  if (parts.layout) parts.layout->Arrange(r);
  const auto& children = go.transform()->children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    Visit(*children[i]->gameObject(), r, PivotPoint(r, pivot));
  }
}

// The fitters adjust the RectTransform before its rect is computed; content fitting comes last
// because the group measures its children against that rect.
Rect LayoutPass::Place(const UiParts& parts, const Rect& parentRect) {
  RectTransform& rt = *parts.rect;
  rt.ResolveOffsets();
  // Someone moved the Transform (a tween): the element moves with it.
  const Vec3 local = rt.transform()->localPosition();
  // If the last pass wrote x = 100 and the Transform now reads 110, anchoredPosition.x grows by
  // 10. Depth is not compared.
  if (Vec2(local) != Vec2(rt.lastWrittenLocal_)) {
    rt.anchoredPosition += Vec2(local) - Vec2(rt.lastWrittenLocal_);
  }
  if (parts.safeArea) parts.safeArea->Fit(rt);
  if (parts.aspect) parts.aspect->Fit(rt, parentRect);
  Rect r = rt.ComputeRect(parentRect);
  const ContentSizeFitter* fitter = parts.fitter;
  const LayoutGroup* group = parts.layout;
  if (fitter && group) {
    const Vec2 preferred = group->PreferredSize(r);
    const Vec2 span = (rt.anchorMax - rt.anchorMin) * parentRect.size();
    // sizeDelta is added to the anchor span, so the span is taken off: preferred 250 under anchors
    // stretched across a 400 wide parent stores -150.
    if (fitter->horizontalFit != FitMode::Unconstrained) rt.sizeDelta.x = preferred.x - span.x;
    if (fitter->verticalFit != FitMode::Unconstrained) rt.sizeDelta.y = preferred.y - span.y;
    r = rt.ComputeRect(parentRect);
  }
  return r;
}

// Local position is the distance between the two pivots, with the existing z kept. The value is
// recorded even when nothing moved, so that Place can tell an outside move from the pass's own
// write.
void LayoutPass::Sync(RectTransform& rt, Vec2 pivotPoint, Vec2 parentPivot) {
  Transform& t = *rt.transform();
  const Vec3 want(pivotPoint - parentPivot, t.localPosition().z);
  if (t.localPosition() != want) t.SetLocalPosition(want);
  rt.lastWrittenLocal_ = want;
}

void LayoutPass::Visit(GameObject& go, const Rect& parentRect, Vec2 parentPivot) {
  if (!go.activeInHierarchy()) return;
  Rect r = parentRect;
  Vec2 pivot = parentPivot;
  const UiParts parts = PartsOf(go);
  // An object without a RectTransform hands its parent's rect and pivot on to its children.
  if (RectTransform* rt = parts.rect) {
    r = Place(parts, parentRect);
    pivot = PivotPoint(r, rt->pivot);
    Sync(*rt, pivot, parentPivot);
  }
  if (parts.layout) parts.layout->Arrange(r);
  const auto& children = go.transform()->children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    Visit(*children[i]->gameObject(), r, pivot);
  }
}

}  // namespace engine::ui
