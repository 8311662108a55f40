#pragma once
// Selectable: the base of controls (button, slider, toggle). A control reacts only while it is
// interactable, enabled and active, and every canvas group above allows interaction.
//
// Keyboard focus (navigation.h): at most one control is selected at a time; the mouse selects
// what it hovers, Tab and the arrows move the selection, Enter submits it. `selectionMark` is the
// optional object shown while a control is selected (a frame or glow placed by the content).

#include "platform/scene/behaviour.h"
#include "platform/ui/graphic.h"
#include "platform/ui/pointer_handler.h"

namespace engine::ui {

enum class MoveDirection { Left, Right, Up, Down };

class Selectable : public Behaviour, public PointerHandler {
 public:
  bool interactable = true;
  /// The graphic that shows the control (tinted grey while not interactable).
  Ref<Graphic> targetGraphic;
  /// Shown while this control is selected; scene-set, optional.
  Ref<GameObject> selectionMark;
  /// The first key pressed with nothing selected selects this control (the main action of a
  /// screen) rather than the first one in reading order.
  bool firstSelected = false;

  bool IsInteractable() const;
  bool IsSelected() const;

  /// Enter on the selected control (or its key shortcut): a button clicks, a toggle flips.
  virtual void OnSubmit() {}
  /// An arrow key while selected; true when the control used it (a slider steps its value), so
  /// the selection stays.
  virtual bool OnMove(MoveDirection) { return false; }

  void Awake() override;
  void OnDisable() override;
  void OnPointerEnter(PointerEventData& data) override;

  static void Reflect(Reflector<Selectable>& r);
};

}  // namespace engine::ui
