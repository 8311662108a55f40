#pragma once
// ScrollRect: moves its content inside the viewport by drag and by wheel, clamped so the content
// never leaves a gap inside the viewport (content smaller than the viewport stays at its top
// left). normalizedPosition: x 0 = left edge shown, y 0 = bottom edge shown. With
// keepSelectionVisible, a control inside the content that the keyboard selects is scrolled into
// view (the event system lets the keyboard reach controls scrolled out of the view).

#include "platform/event/event.h"
#include "platform/scene/behaviour.h"
#include "platform/ui/pointer_handler.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {

class ScrollRect : public Behaviour, public PointerHandler {
 public:
  Ref<RectTransform> content;
  /// Null: this object's own rect.
  Ref<RectTransform> viewport;
  bool horizontal = true;
  bool vertical = true;
  /// Canvas units per wheel step.
  float scrollSensitivity = 1.f;
  bool keepSelectionVisible = true;
  /// Room kept between a control scrolled to and the view's edge, in canvas units.
  float selectionMargin = 16.f;
  Event<Vec2> onValueChanged;

  Vec2 normalizedPosition() const;
  void SetNormalizedPosition(Vec2 n);
  float verticalNormalizedPosition() const { return normalizedPosition().y; }
  void SetVerticalNormalizedPosition(float y);
  float horizontalNormalizedPosition() const { return normalizedPosition().x; }
  void SetHorizontalNormalizedPosition(float x);
  /// Moves the content by `delta` canvas units on the enabled axes, then clamps.
  void ScrollBy(Vec2 delta);
  /// Scrolls as little as needed for `target` (inside the content) to lie in the view.
  void ScrollTo(const RectTransform& target);
  /// The view's rect in canvas units.
  Rect ViewRect() const;

  void LateUpdate() override;

  bool HandlesDrag() const override { return true; }
  void OnDrag(PointerEventData& data) override;
  bool HandlesScroll() const override { return true; }
  void OnScroll(PointerEventData& data) override;

  static void Reflect(Reflector<ScrollRect>& r);

 private:
  void Clamp();
  Ref<GameObject> followed_;
};

/// Clips pointer hits (and drawing) of everything below it to its rect.
class RectMask2D : public Behaviour {
 public:
  static void Reflect(Reflector<RectMask2D>& r);
};

}  // namespace engine::ui
