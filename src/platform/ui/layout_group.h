#pragma once
// Layout groups place their active children in sibling order, during the layout pass (each frame
// before pointer routing and after LateUpdate, or on Canvas::ForceUpdateCanvases). Children are
// anchored at the group's top-left. Along the layout axis a child keeps its size, or, when the
// group controls that size, takes its LayoutElement's preferred size (0 without one); with
// childControl and childForceExpand on that axis, spare room is shared equally. Across the axis
// a controlled child fills the padded width/height; otherwise it keeps its size and sits by
// childAlignment, which also places the whole run along the axis when it is shorter than the
// group.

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
  void Arrange(const Rect& self) const;
  /// The size the children need along both axes, padding included.
  Vec2 PreferredSize(const Rect& self) const;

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

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(Axis::Vertical) {}
  static void Reflect(Reflector<VerticalLayoutGroup>& r);
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(Axis::Horizontal) {}
  static void Reflect(Reflector<HorizontalLayoutGroup>& r);
};

/// Per-child layout settings: leave the child out, or give its preferred size (<= 0: none).
class LayoutElement : public Behaviour {
 public:
  bool ignoreLayout = false;
  float preferredWidth = -1.f;
  float preferredHeight = -1.f;
  static void Reflect(Reflector<LayoutElement>& r);
};

enum class FitMode { Unconstrained, MinSize, PreferredSize };

/// Sizes its rect to the preferred size of the layout group on the same object.
class ContentSizeFitter : public Behaviour {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  static void Reflect(Reflector<ContentSizeFitter>& r);
};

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

/// Fits its rect to Screen::safeArea() (anchors at the safe area's fractions, no offsets).
class SafeArea : public Behaviour {
 public:
  void Fit(RectTransform& rt) const;
  static void Reflect(Reflector<SafeArea>& r);
};

}  // namespace engine::ui
