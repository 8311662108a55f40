#pragma once
// PointerHandler: the pointer events beyond the Behaviour hooks (down, up, click), for UI
// controls. A press goes to the nearest object, from the hit graphic upwards, that has a
// component implementing this (a control); with none, to the graphic's own object.

namespace engine {
struct PointerEventData;
}

namespace engine::ui {

class PointerHandler {
 public:
  virtual ~PointerHandler() = default;
  virtual void OnPointerEnter(PointerEventData&) {}
  virtual void OnPointerExit(PointerEventData&) {}
  /// True for controls that follow a drag (sliders, scroll views); the drag starts once the
  /// pointer has moved the drag threshold, and a started drag cancels the click.
  virtual bool HandlesDrag() const { return false; }
  virtual void OnBeginDrag(PointerEventData&) {}
  virtual void OnDrag(PointerEventData&) {}
  virtual void OnEndDrag(PointerEventData&) {}
  virtual bool HandlesScroll() const { return false; }
  virtual void OnScroll(PointerEventData&) {}
};

}  // namespace engine::ui
