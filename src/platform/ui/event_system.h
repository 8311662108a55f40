#pragma once
// EventSystem: routes pointer input (mouse, touches) to the UI, in the input phase (Poll), right
// after the input system has applied this frame's events.
//
// Each poll: the layout pass runs, then each pointer is raycast against the canvases (canvas.h
// gives the order). The topmost raycast target under the pointer wins, and the press goes to the
// nearest control at or above it (pointer_handler.h). Canvas groups: blocksRaycasts false makes
// a subtree invisible to hits; interactable false keeps it hit (so it hides what is below) but
// its controls do nothing. A press delivers OnPointerDown to the target's behaviours, the release
// OnPointerUp, and a release over the same target OnPointerClick (a Button's onClick). Presses
// that hit no raycast target go on to world colliders: the input system asks this system's hit
// test (Input::IsPointerOverUi) and leaves presses over the UI alone.
//
// Keyboard (navigation.cpp), after the pointers: Tab / Shift+Tab step the selection through the
// reachable controls in reading order (rows top to bottom, each left to right), the arrows move
// it to the nearest reachable control that way (a selected slider takes the arrows along it
// first), Enter submits the selected control, and a KeyShortcut's key submits its control. A
// control is reachable when a press at its centre would reach it: shown, interactable, and not
// under another graphic (a modal panel, a loading overlay). The first key with nothing selected
// selects the control marked firstSelected, else the first control in reading order.
//
// Touches are pointers by finger id; while any touch is down the mouse (which mirrors the primary
// touch) is ignored. The wheel (Input::mouseScrollDelta, or Scroll()) goes to the scroll handler
// under the pointer.

#include <optional>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_event.h"
#include "platform/ui/selectable.h"

namespace engine::ui {

class Graphic;
class Selectable;

struct RaycastResult {
  Ref<Graphic> graphic;
  Ref<GameObject> gameObject;
  Ref<Canvas> canvas;
  /// The point in the canvas's units.
  Vec2 canvasPoint{0.f};
};

class EventSystem final : public EngineSystem {
 public:
  /// After the input system (-100), so each poll routes this frame's presses.
  static constexpr int kOrder = -90;

  EventSystem();
  ~EventSystem() override;

  /// Created on first use (a canvas being enabled creates it).
  static EventSystem& Get() { return Engine::Current().System<EventSystem>(); }
  static EventSystem* Find() {
    return Engine::HasCurrent() ? Engine::Current().FindSystem<EventSystem>() : nullptr;
  }

  /// Pixels a held pointer must travel before a drag starts.
  float dragThreshold = 5.f;
  /// Tab, the arrows and Enter move and submit the focus, except while the cursor is locked (the
  /// player steers the view and the arrows walk). A screen whose keys mean something else turns
  /// this off; key shortcuts work either way.
  bool keyboardNavigation = true;

  void Poll() override;
  void AfterLateUpdate() override;

  /// The topmost raycast target under a screen point, as a press would find it.
  std::optional<RaycastResult> Raycast(Vec2 screen);
  /// A wheel step at a screen point, delivered at the next poll.
  void QueueScroll(Vec2 screen, Vec2 delta) { scrolls_.push_back({screen, delta}); }
  /// The object a held pointer pressed (null when none is held or it hit no control).
  GameObject* PressedObject(int pointerId = -1) const;

  /// The control with keyboard focus; null when none is (or it is gone).
  Selectable* selected() const;
  /// Moves the focus, hiding the old control's selection mark and showing the new one's.
  void SetSelected(Selectable* control);
  /// Whether a press at the control's centre would reach it now.
  bool IsReachable(const Selectable& control);
  /// Reachable interactable controls in reading order.
  std::vector<Selectable*> NavigableControls();

  void UpdateLayout();
  void Register(Canvas& canvas);
  void Unregister(Canvas& canvas);
  /// Root canvases that take hits, topmost first.
  std::vector<Canvas*> SortedCanvases(Vec2 screen) const;

 private:
  struct Pointer {
    int id = -1;
    bool held = false;
    Vec2 last{0.f};
    PointerEventData data;
  };
  struct PendingScroll {
    Vec2 screen;
    Vec2 delta;
  };
  Pointer& PointerFor(int id);
  void RoutePointers();
  void Route(int id, Vec2 position, bool down, bool held, bool up);
  void Hover(Pointer& p, GameObject* target);
  void Press(Pointer& p, const std::optional<RaycastResult>& hit);
  void Move(Pointer& p, Vec2 position);
  void Release(Pointer& p, const std::optional<RaycastResult>& hit);
  void DeliverScrolls();
  void Navigate();
  void Step(int by);
  void MoveSelection(MoveDirection direction);
  void Submit(Selectable& control);
  void RunShortcuts();

  std::vector<Ref<Canvas>> canvases_;
  std::uint64_t nextSerial_ = 1;
  std::vector<Pointer> pointers_;
  std::vector<PendingScroll> scrolls_;
  Ref<Selectable> selected_;
};

/// The press target for a hit object: the nearest object at or above it with a control.
GameObject* PressTargetFor(GameObject& hit);
/// True when a press on `target` may act: every group above allows interaction and its
/// control (if any) is interactable.
bool CanInteract(const GameObject& target);

// Pressing controls as a player would, for tests and bots. Each moves the pointer to the
// control's screen centre and injects mouse input there, so it goes through the same routing as
// a person's press (a covered or non-interactable control does not react). Injected input takes
// effect at the next frame's poll: Press and Release act in the next frame; Click presses in the
// next frame and releases in the one after (two frames). False when the control has no screen
// position (no canvas, or a world canvas out of view).
bool Press(const Component& control);
bool Release(const Component& control);
bool Click(const Component& control);
/// A wheel step over the control, delivered at the next poll.
bool Scroll(const Component& control, Vec2 delta);
/// The centre of the control's rect in screen pixels.
std::optional<Vec2> ScreenCenter(const Component& control);

}  // namespace engine::ui
