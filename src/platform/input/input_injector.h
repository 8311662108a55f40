#pragma once
// InputInjector: the one way input enters the engine (desktop window, bots, tests). Events queue
// in order and take effect at the next frame's poll; see input.h for the per-frame rules.
// Events that do not fit the state when applied change nothing: repeated presses and stray
// releases quietly, touch events for an unknown finger or a finger already down with a warning.

#include "platform/input/key_code.h"
#include "platform/scene/math.h"

namespace engine {

class InputInjector {
 public:
  static void PressKey(KeyCode key);
  static void ReleaseKey(KeyCode key);
  /// Press now, release at the poll after (down one frame, up the next).
  static void TapKey(KeyCode key);

  /// Absolute position in pixels, origin bottom-left.
  static void MovePointer(Vec2 position);
  /// Relative motion (a captured mouse); the position moves by it too.
  static void MovePointerBy(Vec2 delta);
  static void PressPointer(int button = kMouseLeft);
  static void ReleasePointer(int button = kMouseLeft);
  /// Moves there, presses, and releases at a later poll.
  static void ClickPointer(Vec2 position, int button = kMouseLeft);
  /// Wheel steps: x to the right, y away from the player.
  static void ScrollWheel(Vec2 steps);

  static void BeginTouch(int fingerId, Vec2 position);
  static void MoveTouch(int fingerId, Vec2 position);
  static void EndTouch(int fingerId);
  static void CancelTouch(int fingerId);

  /// Releases every key and button and cancels every touch (focus lost).
  static void ReleaseAll();
};

}  // namespace engine
