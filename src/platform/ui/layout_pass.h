#pragma once
// Private to the UI facility: the layout pass over one root canvas (safe areas, aspect fitters,
// content size fitters, layout groups, top-down; then the Transform of each element).

#include "platform/ui/canvas.h"

namespace engine::ui {

struct UiParts;

class LayoutPass {
 public:
  static void Run(Canvas& root);

 private:
  static void Visit(GameObject& go, const Rect& parentRect, Vec2 parentPivot);
  static Rect Place(const UiParts& parts, const Rect& parentRect);
  static void Sync(RectTransform& rt, Vec2 pivotPoint, Vec2 parentPivot);
};

}  // namespace engine::ui
