#pragma once
// AspectRatioFitter: holds a rect at a width-to-height ratio during the layout pass.

#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

enum class AspectMode {
  None,
  WidthControlsHeight,
  HeightControlsWidth,
  FitInParent,
  EnvelopeParent
};

/// Keeps width / height at aspectRatio: from one side, or fitted inside / around the parent.
class AspectRatioFitter : public Behaviour {
 public:
  AspectMode aspectMode = AspectMode::None;
  float aspectRatio = 1.f;

  /// Adjusts `rt` (on this object) for the parent's rect.
  void Fit(RectTransform& rt, const Rect& parent) const;

  static void Reflect(Reflector<AspectRatioFitter>& r);
};

}  // namespace engine::ui
