/*
 * Keeps a value within a range and mirrors it in the anchors of a fill and a handle. Pointer and
 * arrow-key input both end in Set, which constrains the value, updates the visuals and then
 * notifies listeners. Pointer positions pass through a 0..1 fraction on the way.
 */
#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_event.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::Slider, "Slider")

namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<SliderDirection>("SliderDirection",
                                  {{"LeftToRight", SliderDirection::LeftToRight},
                                   {"RightToLeft", SliderDirection::RightToLeft},
                                   {"BottomToTop", SliderDirection::BottomToTop},
                                   {"TopToBottom", SliderDirection::TopToBottom}});
  }
} const kEnums;

bool Vertical(SliderDirection d) {
  return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom;
}

bool Reversed(SliderDirection d) {
  return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}

}  // namespace

void Slider::Reflect(Reflector<Slider>& r) {
  r.Base<Selectable>();
  r.Field("minValue", &Slider::minValue);
  r.Field("maxValue", &Slider::maxValue);
  r.Field("wholeNumbers", &Slider::wholeNumbers);
  r.Field("direction", &Slider::direction);
  r.Field("fillRect", &Slider::fillRect);
  r.Field("handleRect", &Slider::handleRect);
  r.Field("value", &Slider::value_);
  r.Field("onValueChanged", &Slider::onValueChanged);
}

float Slider::Constrain(float v) const {
  // The limits may be given in either order, but clamp needs the lower one first. NaN would pass
  // through clamp, so it becomes the lower limit.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  float out = std::isnan(v) ? lo : std::clamp(v, lo, hi);
  if (wholeNumbers) out = std::round(out);
  return out;
}

void Slider::Awake() {
  Selectable::Awake();
  // Content writes value_ directly, bypassing Set, so it is constrained here. The visuals are then
  // updated even if the value did not change, and no event is sent.
  value_ = Constrain(value_);
  UpdateVisuals();
}

void Slider::SetValue(float v) { Set(v, true); }

void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

void Slider::Set(float v, bool notify) {
  const float next = Constrain(v);
  // An unchanged value sends no event, so a listener that sets the same value again does not start
  // a loop.
  if (next == value_) return;
  value_ = next;
  UpdateVisuals();
  if (notify) onValueChanged.Invoke(value_);
}

float Slider::normalizedValue() const {
  // An empty range would divide by zero. A descending one works: from 10 to 0, value 5 gives -5 /
  // -10 = 0.5.
  if (maxValue == minValue) return 0.f;
  return std::clamp((value_ - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void Slider::SetNormalizedValue(float n) {
  SetValue(minValue + (maxValue - minValue) * std::clamp(n, 0.f, 1.f));
}

void Slider::UpdateVisuals() {
  const int axis = Vertical(direction) ? 1 : 0;
  const float n = normalizedValue();
  if (RectTransform* fill = fillRect.Get()) {
    // At 0.3 the fill spans 0 to 0.3, or 0.7 to 1 when reversed, so it grows from the end where
    // the value is lowest. The other axis keeps its anchors.
    fill->anchorMin[axis] = Reversed(direction) ? 1.f - n : 0.f;
    fill->anchorMax[axis] = Reversed(direction) ? 1.f : n;
  }
  if (RectTransform* handle = handleRect.Get()) {
    const float at = Reversed(direction) ? 1.f - n : n;
    handle->anchorMin[axis] = handle->anchorMax[axis] = at;
  }
}

void Slider::FollowPointer(const PointerEventData& data) {
  // The handle (or fill) moves within its parent's rect, so that rect is the slider's track.
  const RectTransform* track = handleRect ? handleRect.Get() : fillRect.Get();
  const Transform* area = track ? track->transform()->parent() : nullptr;
  const Rect r = CanvasRectOf(area ? *area->gameObject() : *gameObject());
  const auto p = ScreenToCanvasPoint(*gameObject(), data.position);
  if (!p) return;
  const int axis = Vertical(direction) ? 1 : 0;
  const float length = r.size()[axis];
  if (length <= 0.f) return;
  // On a track from 100 to 300, a pointer at 150 gives 0.25, or 0.75 when reversed. Dragging past
  // an end holds the limit.
  float n = std::clamp(((*p)[axis] - r.min()[axis]) / length, 0.f, 1.f);
  if (Reversed(direction)) n = 1.f - n;
  SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
  if (IsInteractable()) FollowPointer(data);
}

void Slider::OnDrag(PointerEventData& data) {
  if (IsInteractable()) FollowPointer(data);
}

bool Slider::OnMove(MoveDirection move) {
  if (!IsInteractable()) return false;
  const bool vertical = Vertical(direction);
  int sign = 0;
  if (!vertical && move == MoveDirection::Right) sign = 1;
  if (!vertical && move == MoveDirection::Left) sign = -1;
  if (vertical && move == MoveDirection::Up) sign = 1;
  if (vertical && move == MoveDirection::Down) sign = -1;
  // An arrow across the slider is left unused, so it can move the selection instead.
  if (sign == 0) return false;
  // Keeps the handle moving the way the arrow points: with RightToLeft, Right lowers the value,
  // which moves the handle right.
  if (Reversed(direction)) sign = -sign;
  const float step = wholeNumbers ? 1.f : (maxValue - minValue) * 0.1f;
  SetValue(value() + static_cast<float>(sign) * step);
  // True even at a limit, so pressing on at the end does not leave the slider.
  return true;
}

}  // namespace engine::ui
