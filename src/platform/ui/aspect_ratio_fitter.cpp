/*
 * Rewrites a RectTransform so that its computed rect has the chosen width-to-height ratio. The
 * one-sided modes change a single component of sizeDelta and read the other side as it stands; the
 * parent modes replace the anchors, position and size together.
 */
#include "platform/ui/aspect_ratio_fitter.h"

#include "platform/content/type_registry.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::AspectRatioFitter, "AspectRatioFitter")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<AspectMode>("AspectMode",
                             {{"None", AspectMode::None},
                              {"WidthControlsHeight", AspectMode::WidthControlsHeight},
                              {"HeightControlsWidth", AspectMode::HeightControlsWidth},
                              {"FitInParent", AspectMode::FitInParent},
                              {"EnvelopeParent", AspectMode::EnvelopeParent}});
  }
} const kEnums;

}  // namespace

void AspectRatioFitter::Reflect(Reflector<AspectRatioFitter>& r) {
  r.Field("aspectMode", &AspectRatioFitter::aspectMode);
  r.Field("aspectRatio", &AspectRatioFitter::aspectRatio);
}

void AspectRatioFitter::Fit(RectTransform& rt, const Rect& parent) const {
  // Written as a negated comparison so that a NaN ratio is turned away too, before it reaches the
  // divisions below.
  if (aspectMode == AspectMode::None || !(aspectRatio > 0.f)) return;
  rt.ResolveOffsets();
  const Rect now = rt.ComputeRect(parent);
  // A side's length is its anchor span plus sizeDelta, so the span is taken off the wanted length:
  // a span of 400 and a wanted 300 give a sizeDelta of -100.
  const Vec2 span = (rt.anchorMax - rt.anchorMin) * parent.size();
  switch (aspectMode) {
    case AspectMode::WidthControlsHeight:
      rt.sizeDelta.y = now.width / aspectRatio - span.y;
      return;
    case AspectMode::HeightControlsWidth:
      rt.sizeDelta.x = now.height * aspectRatio - span.x;
      return;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent: {
      if (parent.height <= 0.f) return;
      const bool wider = aspectRatio > parent.width / parent.height;
      // Ratio 2 in a 400x300 parent is wider (2 > 1.33), so FitInParent goes by width, 400x200,
      // and EnvelopeParent by height, 600x300.
      const bool byWidth = (aspectMode == AspectMode::FitInParent) == wider;
      const Vec2 size = byWidth ? Vec2(parent.width, parent.width / aspectRatio)
                                : Vec2(parent.height * aspectRatio, parent.height);
      rt.anchorMin = Vec2(0.f);
      rt.anchorMax = Vec2(1.f);
      rt.anchoredPosition = Vec2(0.f);
      rt.sizeDelta = size - parent.size();
      return;
    }
    case AspectMode::None:
      return;
  }
}

}  // namespace engine::ui
