#pragma once
// Input: keys, mouse and touches as of this frame's poll (phase 1). Everything injected between
// two polls (by the window, a bot or a test through InputInjector) takes effect at the next poll,
// so "down this frame" holds for exactly one frame. A key, the mouse or a finger changes state
// at most once per poll; later events on it wait for the next one, so a tap is never lost.
//
// The primary touch also drives mouse button 0 and the mouse position (simulateMouseWithTouches),
// so code written for the mouse works on touch screens.
//
// With no input ever injected, everything reads released and at (0, 0).

#include <functional>

#include "platform/input/input_injector.h"
#include "platform/input/key_code.h"
#include "platform/scene/math.h"
#include "platform/view/screen.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  /// Pixels, origin bottom-left.
  Vec2 position{0.f};
  /// Movement since the last poll.
  Vec2 deltaPosition{0.f};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  static bool GetKey(KeyCode key);
  static bool GetKeyDown(KeyCode key);
  static bool GetKeyUp(KeyCode key);
  static bool anyKey();
  static bool anyKeyDown();

  static bool GetMouseButton(int button);
  static bool GetMouseButtonDown(int button);
  static bool GetMouseButtonUp(int button);
  /// Pixels, origin bottom-left; z is 0.
  static Vec3 mousePosition();
  /// Pointer movement since the last poll, in pixels.
  static Vec2 mouseDelta();
  /// The part of it that came as relative motion (a captured mouse, MovePointerBy): what mouse
  /// look reads, so a jump of the pointer to a button never turns the view.
  static Vec2 mouseMotion();
  /// Wheel steps since the last poll: x to the right, y away from the player (scroll up).
  static Vec2 mouseScrollDelta();

  /// Touches in the order they began; an ended touch stays one frame with phase Ended/Canceled.
  static int touchCount();
  /// Logs an error and returns a default touch when `index` is out of range.
  static Touch GetTouch(int index);
  static bool touchSupported();

  /// The primary pointer: the primary touch while one is down (or ending), else mouse button 0.
  static bool PrimaryTouchHeld();
  static bool PrimaryTouchDown();
  static bool PrimaryTouchReleased();
  static Vec2 PrimaryTouchPosition();

  static bool simulateMouseWithTouches();
  static void SetSimulateMouseWithTouches(bool simulate);

  /// The UI's hit test: true when a UI raycast target lies under this screen point. It must only
  /// ask, never act: world pointer events and the look drag use it to leave such presses to the UI.
  static void SetPointerOverUiTest(std::function<bool(Vec2)> test);
  static bool IsPointerOverUi(Vec2 screenPoint);
};

/// The mouse cursor of a desktop run. Locked: hidden and captured by the window (relative mouse
/// mode), the pointer held at the screen centre, and motion reported only as relative motion.
/// The window captures the mouse only while it has focus; the lock itself is what play asks for.
/// The player's own mouse-look settings (the runner sets them from the saved settings): a factor
/// on every look controller's sensitivity, and pointer up looking down.
struct LookSettings {
  float sensitivityScale = 1.f;
  bool invertY = false;
};

class Look {
 public:
  static LookSettings settings();
  /// A scale at or below zero, or not finite, is refused with a warning.
  static void SetSettings(const LookSettings& settings);
};

class Cursor {
 public:
  static bool locked();
  /// Locking puts the pointer at the screen centre without any motion.
  static void SetLocked(bool locked);
  /// Panels that need the pointer (a dialogue with buttons) ask for it while they show; look
  /// controllers leave the cursor free while any asks.
  static void RequestFree(bool request);
  static bool freeRequested();
};

}  // namespace engine
