/*
 * Turns calls into InputEvents and queues them on the InputSystem, creating it if needed; the
 * input state itself is not touched here. Compound calls such as TapKey queue their parts in
 * sequence and leave it to the poll to spread them over frames.
 */
#include "platform/input/input_injector.h"

#include "platform/input/input_system.h"
#include "platform/runtime/log.h"

namespace engine {
namespace {

using detail::InputEvent;
using K = InputEvent::Kind;

void Push(K kind, int code = 0, Vec2 value = Vec2(0.f)) {
  detail::InputSystem::Get().Enqueue(InputEvent{kind, code, value});
}

// Checks the key before queuing, because ApplyKey indexes its bitsets without a range check.
// Button numbers are checked later, in ApplyPointer.
void PushKey(K kind, KeyCode key) {
  const auto k = static_cast<int>(key);
  if (k <= 0 || k >= kKeyCodeCount) {
    Log::Warning("InputInjector: not a key ({})", k);
    return;
  }
  Push(kind, k);
}

}  // namespace

void InputInjector::PressKey(KeyCode key) { PushKey(K::KeyDown, key); }
void InputInjector::ReleaseKey(KeyCode key) { PushKey(K::KeyUp, key); }

void InputInjector::TapKey(KeyCode key) {
  PressKey(key);
  ReleaseKey(key);
}

void InputInjector::MovePointer(Vec2 position) { Push(K::PointerTo, 0, position); }
void InputInjector::MovePointerBy(Vec2 delta) { Push(K::PointerBy, 0, delta); }
void InputInjector::ScrollWheel(Vec2 steps) { Push(K::Wheel, 0, steps); }
void InputInjector::PressPointer(int button) { Push(K::ButtonDown, button); }
void InputInjector::ReleasePointer(int button) { Push(K::ButtonUp, button); }

void InputInjector::ClickPointer(Vec2 position, int button) {
  // The move goes first so the press lands at the new position. Both can apply in one poll, since
  // a move does not mark the mouse as changed.
  MovePointer(position);
  PressPointer(button);
  ReleasePointer(button);
}

void InputInjector::BeginTouch(int fingerId, Vec2 position) {
  Push(K::TouchBegin, fingerId, position);
}
void InputInjector::MoveTouch(int fingerId, Vec2 position) {
  Push(K::TouchMove, fingerId, position);
}
void InputInjector::EndTouch(int fingerId) { Push(K::TouchEnd, fingerId); }
void InputInjector::CancelTouch(int fingerId) { Push(K::TouchCancel, fingerId); }
void InputInjector::ReleaseAll() { Push(K::ReleaseAll); }

}  // namespace engine
