/*
 * Applies queued input events to the InputState at each poll. BeginFrame clears the per-frame
 * parts, then events are taken from the front of the queue until one has to wait. Each key, each
 * finger and the mouse as a whole has a channel number; a press or release records its channel in
 * changed_, and a later event on that channel returns Wait. That event and all behind it stay
 * queued for the next poll, which keeps their order.
 */
#include "platform/input/input_system.h"

#include <algorithm>

#include "platform/input/world_pointer_events.h"
#include "platform/runtime/log.h"

namespace engine::detail {
namespace {

constexpr std::int64_t kMouseChannel = -1;
constexpr std::int64_t kAllChannels = -2;
// Finger channels are offset by 2^32, so even the lowest negative int id stays above the key codes
// and clear of the two negative channels.
constexpr std::int64_t kFingerChannels = std::int64_t{1} << 32;

std::int64_t FingerChannel(int fingerId) { return kFingerChannels + fingerId; }

bool Ended(TouchPhase p) { return p == TouchPhase::Ended || p == TouchPhase::Canceled; }

}  // namespace

const Touch* InputState::FindTouch(int fingerId) const {
  for (const Touch& t : touches) {
    if (t.fingerId == fingerId) return &t;
  }
  return nullptr;
}

InputSystem::InputSystem() {
  // Presses on world objects are dispatched right after each poll of this system.
  Engine::Current().System<WorldPointerEvents>();
}

void InputSystem::Poll() {
  BeginFrame();
  // With a key's down and up queued together, the first poll applies the down and stops at the up,
  // so applied is 1; the next poll applies the up.
  std::size_t applied = 0;
  while (applied < queue_.size() && Apply(queue_[applied]) == Outcome::Applied) ++applied;
  queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));
}

void InputSystem::BeginFrame() {
  changed_.clear();
  state_.down.reset();
  state_.up.reset();
  state_.buttonsDown.reset();
  state_.buttonsUp.reset();
  state_.mouseDelta = Vec2(0.f);
  state_.mouseMotion = Vec2(0.f);
  state_.scrollDelta = Vec2(0.f);
  // Ended touches must go before the primary finger is looked up, so that its id is cleared in
  // this poll and the next finger to begin can become primary.
  std::erase_if(state_.touches, [](const Touch& t) { return Ended(t.phase); });
  if (state_.primaryFinger && !state_.FindTouch(*state_.primaryFinger)) {
    state_.primaryFinger.reset();
  }
  for (Touch& t : state_.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = Vec2(0.f);
  }
}

bool InputSystem::Changed(std::int64_t channel) const {
  for (std::int64_t c : changed_) {
    if (c == channel || c == kAllChannels) return true;
  }
  return false;
}

Touch* InputSystem::FindTouch(int fingerId) {
  return const_cast<Touch*>(state_.FindTouch(fingerId));
}

bool InputSystem::DrivesMouse(int fingerId) const {
  return state_.simulateMouse && state_.primaryFinger == fingerId;
}

InputSystem::Outcome InputSystem::Apply(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::KeyDown:
    case K::KeyUp:
      return ApplyKey(e);
    case K::PointerTo:
    case K::PointerBy:
    case K::ButtonDown:
    case K::ButtonUp:
      return ApplyPointer(e);
    case K::TouchBegin:
    case K::TouchMove:
    case K::TouchEnd:
    case K::TouchCancel:
      return ApplyTouch(e);
    // Steps add up within a poll. No channel is checked or marked, so a wheel event does not hold
    // up the queue.
    case K::Wheel:
      state_.scrollDelta += e.value;
      return Outcome::Applied;
    case K::ReleaseAll:
      return ApplyReleaseAll();
  }
  return Outcome::Applied;
}

InputSystem::Outcome InputSystem::ApplyKey(const InputEvent& e) {
  if (Changed(e.code)) return Outcome::Wait;
  const auto k = static_cast<std::size_t>(e.code);
  const bool press = e.kind == InputEvent::Kind::KeyDown;
  if (state_.held[k] == press)
    return Outcome::Applied;  // repeats and stray releases change nothing
  state_.held[k] = press;
  (press ? state_.down : state_.up)[k] = true;
  MarkChanged(e.code);
  return Outcome::Applied;
}

void InputSystem::PressButton(int button) {
  // A press of a held button leaves the channel unmarked, so it does not make later mouse events
  // wait.
  if (state_.buttons[button]) return;
  state_.buttons[button] = true;
  state_.buttonsDown[button] = true;
  MarkChanged(kMouseChannel);
}

void InputSystem::ReleaseButton(int button) {
  if (!state_.buttons[button]) return;
  state_.buttons[button] = false;
  state_.buttonsUp[button] = true;
  MarkChanged(kMouseChannel);
}

InputSystem::Outcome InputSystem::ApplyPointer(const InputEvent& e) {
  using K = InputEvent::Kind;
  // Moves wait too once a button has changed, so the position read in that frame is where the
  // press or release happened.
  if (Changed(kMouseChannel)) return Outcome::Wait;
  switch (e.kind) {
    case K::PointerTo:
      // Deltas are summed against the current position: from x = 10, moves to 14 and then 20 in
      // one poll give 4 + 6 = 10.
      state_.mouseDelta += e.value - state_.mouse;
      state_.mouse = e.value;
      break;
    case K::PointerBy:
      state_.mouseDelta += e.value;
      state_.mouseMotion += e.value;
      // A captured mouse has no position of its own: it stays where the lock put it.
      if (!state_.cursorLocked) state_.mouse += e.value;
      break;
    default:
      if (e.code < 0 || e.code >= kMouseButtonCount) {
        Log::Warning("Input: no mouse button {}", e.code);
      } else if (e.kind == K::ButtonDown) {
        PressButton(e.code);
      } else {
        ReleaseButton(e.code);
      }
  }
  return Outcome::Applied;
}

InputSystem::Outcome InputSystem::ApplyTouch(const InputEvent& e) {
  using K = InputEvent::Kind;
  const int finger = e.code;
  // The role goes to a finger that begins while none is primary, whether or not touches simulate
  // the mouse.
  const bool becomesPrimary = e.kind == K::TouchBegin && !state_.primaryFinger;
  const bool mouseToo = DrivesMouse(finger) || (becomesPrimary && state_.simulateMouse);
  // Both channels are checked before anything is changed, since a waiting event is applied from
  // the start again at the next poll.
  if (Changed(FingerChannel(finger)) || (mouseToo && Changed(kMouseChannel))) {
    return Outcome::Wait;
  }
  Touch* t = FindTouch(finger);
  if (e.kind == K::TouchBegin) {
    if (t) {
      Log::Warning("Input: finger {} is already down", finger);
      return Outcome::Applied;
    }
    state_.touches.push_back(Touch{finger, e.value, Vec2(0.f), TouchPhase::Began});
    if (becomesPrimary) state_.primaryFinger = finger;
    if (mouseToo) {
      state_.mouse = e.value;  // a jump, not a motion
      PressButton(kMouseLeft);
    }
    // Makes a move or end of this finger wait, so the touch reads Began for its whole frame.
    MarkChanged(FingerChannel(finger));
    return Outcome::Applied;
  }
  if (!t) {
    Log::Warning("Input: finger {} is not down", finger);
    return Outcome::Applied;
  }
  if (e.kind == K::TouchMove) {
    t->deltaPosition += e.value - t->position;
    t->position = e.value;
    t->phase = TouchPhase::Moved;
    if (mouseToo) {
      // mouseMotion is left alone, because a dragged finger is not relative mouse motion.
      state_.mouseDelta += e.value - state_.mouse;
      state_.mouse = e.value;
    }
    return Outcome::Applied;
  }
  t->phase = e.kind == K::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
  if (mouseToo) ReleaseButton(kMouseLeft);
  MarkChanged(FingerChannel(finger));
  return Outcome::Applied;
}

InputSystem::Outcome InputSystem::ApplyReleaseAll() {
  // Needs a poll in which nothing has changed yet: up and buttonsUp are assigned whole and would
  // overwrite releases already recorded. Marking kAllChannels afterwards makes later key, mouse
  // and touch events wait for the next poll.
  if (!changed_.empty()) return Outcome::Wait;
  state_.up = state_.held;
  state_.held.reset();
  state_.buttonsUp = state_.buttons;
  state_.buttons.reset();
  for (Touch& t : state_.touches) t.phase = TouchPhase::Canceled;
  MarkChanged(kAllChannels);
  return Outcome::Applied;
}

}  // namespace engine::detail
