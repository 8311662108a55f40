#pragma once
// Layout groups place their active children in sibling order, during the layout pass (each frame
// before pointer routing and after LateUpdate, or on Canvas::ForceUpdateCanvases). Children are
// anchored at the group's top-left. Along the layout axis a child keeps its size, or, when the
// group controls that size, takes its LayoutElement's preferred size (0 without one); with
// childControl and childForceExpand on that axis, spare room is shared equally. Across the axis
// a controlled child fills the padded width/height; otherwise it keeps its size and sits by
// childAlignment, which also places the whole run along the axis when it is shorter than the
// group.

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

struct RectOffset {
  int left = 0, right = 0, top = 0, bottom = 0;
  static void Reflect(Reflector<RectOffset>& r);
};

class LayoutGroup : public Behaviour {
 public:
  RectOffset padding;
  float spacing = 0.f;
  TextAnchor childAlignment = TextAnchor::UpperLeft;
  bool childControlWidth = false;
  bool childControlHeight = false;
  bool childForceExpandWidth = true;
  bool childForceExpandHeight = true;

  /// Places the children inside `self` (this group's rect in canvas units).
  virtual void Arrange(const Rect& self) const;
  /// The size the children need along both axes, padding included.
  virtual Vec2 PreferredSize(const Rect& self) const;

  static void Reflect(Reflector<LayoutGroup>& r);

 protected:
  explicit LayoutGroup(Axis axis) : axis_(axis) {}

 private:
  struct Item {
    RectTransform* rt;
    Vec2 size;
  };
  std::vector<Item> Items(const Rect& self) const;
  Axis axis_;
};

}  // namespace engine::ui
