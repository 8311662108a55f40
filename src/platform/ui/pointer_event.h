#pragma once
// PointerEventData: what the UI event system hands to pointer hooks (OnPointerDown/Up/Click and
// EventTrigger entries). Valid only during the call; keep Refs, not the struct.

#include "platform/scene/math.h"
#include "platform/scene/object.h"

namespace engine {

class GameObject;

struct PointerEventData {
  /// -1 for the mouse, else the finger id.
  int pointerId = -1;
  /// Mouse button (0 for touches).
  int button = 0;
  /// Screen pixels, origin bottom-left.
  Vec2 position{0.f};
  /// Pointer movement since the last event of this pointer.
  Vec2 delta{0.f};
  Vec2 pressPosition{0.f};
  Vec2 scrollDelta{0.f};
  /// The object the press went to, the one the drag goes to, and the one under the pointer.
  Ref<GameObject> pointerPress;
  Ref<GameObject> pointerDrag;
  Ref<GameObject> pointerEnter;
  /// The raycast target the pointer is over now (the graphic's object).
  Ref<GameObject> pointerCurrentRaycast;
  bool dragging = false;
  bool eligibleForClick = false;
  /// A handler may mark the event used; nothing in the engine reads it.
  bool used = false;
};

}  // namespace engine
