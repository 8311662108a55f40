/*
 * Answers questions about keys, mouse, touches, look settings and the cursor from one shared
 * InputState, which the InputSystem updates at its poll. Queries read it through State() and see
 * default values while no system exists. Setters go through InputSystem::Get(), which creates the
 * system on first use, and write the state at once rather than at the next poll. The
 * primary-pointer queries prefer the primary touch and fall back to the left mouse button.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cmath>

#include "platform/input/input_system.h"
#include "platform/runtime/log.h"

namespace engine {
namespace {

using detail::InputState;
using detail::InputSystem;

// Reads never create the system: creating one inserts it into the engine's system list, which
// must not change while a phase walks it.
const InputState& State() {
  static const InputState kNothing;
  InputSystem* s = InputSystem::Find();
  return s ? s->state() : kNothing;
}

// Refuses None (0) and values from kKeyCodeCount up, so the lookups after && stay inside the
// bitsets.
bool KeyIndex(KeyCode key, std::size_t& out) {
  const auto k = static_cast<int>(key);
  if (k <= 0 || k >= kKeyCodeCount) return false;
  out = static_cast<std::size_t>(k);
  return true;
}

bool ButtonValid(int button) { return button >= 0 && button < kMouseButtonCount; }

// Null when no finger is primary. A finger that ended in this poll is still found, because its
// touch is removed at the start of the next one.
const Touch* Primary() {
  const InputState& s = State();
  return s.primaryFinger ? s.FindTouch(*s.primaryFinger) : nullptr;
}

}  // namespace

bool Input::GetKey(KeyCode key) {
  std::size_t k = 0;
  return KeyIndex(key, k) && State().held[k];
}

bool Input::GetKeyDown(KeyCode key) {
  std::size_t k = 0;
  return KeyIndex(key, k) && State().down[k];
}

bool Input::GetKeyUp(KeyCode key) {
  std::size_t k = 0;
  return KeyIndex(key, k) && State().up[k];
}

bool Input::anyKey() { return State().held.any() || State().buttons.any(); }

bool Input::anyKeyDown() { return State().down.any() || State().buttonsDown.any(); }

bool Input::GetMouseButton(int button) {
  return ButtonValid(button) && State().buttons[static_cast<std::size_t>(button)];
}

bool Input::GetMouseButtonDown(int button) {
  return ButtonValid(button) && State().buttonsDown[static_cast<std::size_t>(button)];
}

bool Input::GetMouseButtonUp(int button) {
  return ButtonValid(button) && State().buttonsUp[static_cast<std::size_t>(button)];
}

Vec3 Input::mousePosition() { return Vec3(State().mouse, 0.f); }

Vec2 Input::mouseDelta() { return State().mouseDelta; }
Vec2 Input::mouseScrollDelta() { return State().scrollDelta; }

Vec2 Input::mouseMotion() { return State().mouseMotion; }

int Input::touchCount() { return static_cast<int>(State().touches.size()); }

Touch Input::GetTouch(int index) {
  const auto& touches = State().touches;
  // The size is cast to int so that a negative index is compared as signed and caught here.
  if (index < 0 || index >= static_cast<int>(touches.size())) {
    Log::Error("Input.GetTouch: index {} out of range ({} touches)", index, touches.size());
    return {};
  }
  return touches[static_cast<std::size_t>(index)];
}

bool Input::touchSupported() { return true; }

bool Input::PrimaryTouchHeld() {
  if (const Touch* t = Primary()) {
    return t->phase != TouchPhase::Ended && t->phase != TouchPhase::Canceled;
  }
  return GetMouseButton(kMouseLeft);
}

bool Input::PrimaryTouchDown() {
  // While a primary touch exists its phase alone decides; the mouse button is not consulted.
  if (const Touch* t = Primary()) return t->phase == TouchPhase::Began;
  return GetMouseButtonDown(kMouseLeft);
}

bool Input::PrimaryTouchReleased() {
  if (const Touch* t = Primary()) {
    return t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled;
  }
  return GetMouseButtonUp(kMouseLeft);
}

Vec2 Input::PrimaryTouchPosition() {
  if (const Touch* t = Primary()) return t->position;
  return State().mouse;
}

bool Input::simulateMouseWithTouches() { return State().simulateMouse; }

void Input::SetSimulateMouseWithTouches(bool simulate) {
  InputSystem::Get().state().simulateMouse = simulate;
}

void Input::SetPointerOverUiTest(std::function<bool(Vec2)> test) {
  InputSystem::Get().state().overUi = std::move(test);
}

bool Input::IsPointerOverUi(Vec2 screenPoint) {
  const auto& test = State().overUi;
  // Calling an empty std::function throws, so the answer is false until a test is installed.
  return test && test(screenPoint);
}

LookSettings Look::settings() {
  const InputState& s = State();
  return {s.lookScale, s.invertLook};
}

void Look::SetSettings(const LookSettings& settings) {
  // Written as !(x > 0) so that NaN is refused too; isfinite then catches infinity. A refused call
  // leaves invertLook unchanged as well.
  if (!(settings.sensitivityScale > 0.f) || !std::isfinite(settings.sensitivityScale)) {
    Log::Warning("Mouse sensitivity {} refused: it must be above zero", settings.sensitivityScale);
    return;
  }
  InputState& s = InputSystem::Get().state();
  s.lookScale = settings.sensitivityScale;
  s.invertLook = settings.invertY;
}

void Cursor::RequestFree(bool request) {
  // A count lets panels overlap: two requests and one release leave 1, so the cursor stays free. A
  // surplus release stops at 0 and cannot cancel a later request.
  int& n = InputSystem::Get().state().cursorFreeRequests;
  n = std::max(0, n + (request ? 1 : -1));
}

bool Cursor::freeRequested() { return State().cursorFreeRequests > 0; }

bool Cursor::locked() { return State().cursorLocked; }

void Cursor::SetLocked(bool locked) {
  InputState& s = InputSystem::Get().state();
  // Locking again while locked must not recentre the pointer.
  if (s.cursorLocked == locked) return;
  s.cursorLocked = locked;
  if (locked) {
    // Writes the position directly and leaves mouseDelta alone, so the jump does not count as
    // movement. A 1920x1080 screen gives (960, 540).
    s.mouse = Vec2(static_cast<float>(Screen::width()) * 0.5f,
                   static_cast<float>(Screen::height()) * 0.5f);
  }
}

}  // namespace engine
