#pragma once
// SafeArea: keeps a rect clear of notches and rounded corners.

#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

/// Fits its rect to Screen::safeArea() (anchors at the safe area's fractions, no offsets).
class SafeArea : public Behaviour {
 public:
  void Fit(RectTransform& rt) const;
  static void Reflect(Reflector<SafeArea>& r);
};

}  // namespace engine::ui
