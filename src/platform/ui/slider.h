#pragma once
// Slider: a value in [minValue, maxValue] (rounded with wholeNumbers). A press or drag puts the
// value where the pointer is along the slider's rect (the handle's or fill's area when set).
// onValueChanged runs when the value changes, never for a set to the same value.

#include "platform/event/event.h"
#include "platform/tween/tween_targets.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"

namespace engine::ui {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Selectable, public tween::FloatTarget {
 public:
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  SliderDirection direction = SliderDirection::LeftToRight;
  Ref<RectTransform> fillRect;
  Ref<RectTransform> handleRect;
  Event<float> onValueChanged;

  float value() const { return Constrain(value_); }
  void SetValue(float v);
  void SetValueWithoutNotify(float v);
  float normalizedValue() const;
  void SetNormalizedValue(float n);

  void Awake() override;
  void OnPointerDown(PointerEventData& data) override;
  bool HandlesDrag() const override { return true; }
  void OnDrag(PointerEventData& data) override;
  /// The arrows along the slider step the value by a tenth of its range (1 for whole numbers).
  bool OnMove(MoveDirection direction) override;

  float GetTweenFloat() const override { return value(); }
  void SetTweenFloat(float v) override { SetValue(v); }

  static void Reflect(Reflector<Slider>& r);

 private:
  float Constrain(float v) const;
  void Set(float v, bool notify);
  void UpdateVisuals();
  void FollowPointer(const PointerEventData& data);
  float value_ = 0.f;
};

}  // namespace engine::ui
