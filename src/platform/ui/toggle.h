#pragma once
// Toggle: a click flips isOn. In a group (toggle_group.h), turning one on turns the others off;
// a group that does not allow switching off keeps its last toggle on when it is clicked again.

#include "platform/event/event.h"
#include "platform/ui/selectable.h"

namespace engine::ui {

class ToggleGroup;

class Toggle : public Selectable {
 public:
  Ref<ToggleGroup> group;
  /// Shown while on (enabled), hidden while off.
  Ref<Graphic> graphic;
  Event<bool> onValueChanged;

  bool isOn() const { return isOn_; }
  void SetIsOn(bool on);
  void SetIsOnWithoutNotify(bool on);

  void Awake() override;
  void OnPointerClick(PointerEventData& data) override;
  void OnSubmit() override;

  static void Reflect(Reflector<Toggle>& r);

 private:
  void Set(bool on, bool notify);
  bool isOn_ = true;
};

}  // namespace engine::ui
