#pragma once
// Private to the input facility: the engine system that owns this engine's input state
// and applies the injected events at the start of each frame.

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/input/input.h"
#include "platform/runtime/engine.h"

namespace engine::detail {

struct InputEvent {
  enum class Kind : std::uint8_t {
    KeyDown,
    KeyUp,
    PointerTo,
    PointerBy,
    ButtonDown,
    ButtonUp,
    TouchBegin,
    TouchMove,
    TouchEnd,
    TouchCancel,
    Wheel,
    ReleaseAll
  };
  Kind kind = Kind::KeyDown;
  int code = 0;
  Vec2 value{0.f};
};

struct InputState {
  std::bitset<kKeyCodeCount> held, down, up;
  std::bitset<kMouseButtonCount> buttons, buttonsDown, buttonsUp;
  Vec2 mouse{0.f};
  Vec2 mouseDelta{0.f};
  Vec2 mouseMotion{0.f};
  /// Wheel steps since the last poll: x to the right, y away from the player.
  Vec2 scrollDelta{0.f};
  bool cursorLocked = false;
  /// Shown panels that need the pointer (FreeCursor components).
  int cursorFreeRequests = 0;
  float lookScale = 1.f;
  bool invertLook = false;
  std::vector<Touch> touches;
  std::optional<int> primaryFinger;
  bool simulateMouse = true;
  std::function<bool(Vec2)> overUi;

  const Touch* FindTouch(int fingerId) const;
};

class InputSystem final : public EngineSystem {
 public:
  /// Before every other system, so each frame's hooks see this frame's input.
  static constexpr int kOrder = -100;

  InputSystem();

  /// Created on first use; call from outside the frame's system passes (or early).
  static InputSystem& Get() { return Engine::Current().System<InputSystem>(); }
  /// Null until something injected input.
  static InputSystem* Find() {
    return Engine::HasCurrent() ? Engine::Current().FindSystem<InputSystem>() : nullptr;
  }

  void Poll() override;
  void Enqueue(const InputEvent& e) { queue_.push_back(e); }

  InputState& state() { return state_; }

 private:
  enum class Outcome { Applied, Wait };
  void BeginFrame();
  Outcome Apply(const InputEvent& e);
  Outcome ApplyKey(const InputEvent& e);
  Outcome ApplyPointer(const InputEvent& e);
  Outcome ApplyTouch(const InputEvent& e);
  Outcome ApplyReleaseAll();
  void PressButton(int button);
  void ReleaseButton(int button);
  bool Changed(std::int64_t channel) const;
  void MarkChanged(std::int64_t channel) { changed_.push_back(channel); }
  Touch* FindTouch(int fingerId);
  bool DrivesMouse(int fingerId) const;

  InputState state_;
  std::vector<InputEvent> queue_;
  /// Keys, the mouse and fingers that changed state in this poll.
  std::vector<std::int64_t> changed_;
};

}  // namespace engine::detail
