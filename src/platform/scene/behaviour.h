#pragma once
// Behaviour: the base of every game component. Hook timing (see the architecture notes):
//   Awake       once, when its object is first active in the hierarchy (even if disabled)
//   OnEnable    each time enabled-and-active turns on;  OnDisable: when it turns off, and
//               before destruction
//   Start       once, at the start of the update phase of the first frame that begins with it
//               enabled and active
//   Update / LateUpdate each frame; FixedUpdate each 0.02 s physics step
//   OnDestroy   at teardown (only if Awake ran)
// Hooks must be public overrides: the engine skips types that do not override a per-frame hook.

#include <cstdint>
#include <functional>

#include "platform/runtime/routine.h"
#include "platform/scene/component.h"

namespace engine {

class Collider;
struct Collision;
struct PointerEventData;

class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  /// Enabled, on an object active in the hierarchy, and past Awake/OnEnable.
  bool isActiveAndEnabled() const { return live_; }

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void FixedUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}
  virtual void OnCollisionEnter(Collision&) {}
  virtual void OnPointerDown(PointerEventData&) {}
  virtual void OnPointerUp(PointerEventData&) {}
  virtual void OnPointerClick(PointerEventData&) {}
  virtual void OnMouseDown() {}

  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationQuit() {}

  /// Runs the routine at once up to its first wait. It stops when this behaviour is destroyed or
  /// its object deactivated (not when the behaviour is disabled). An inactive object cannot start
  /// routines: that logs an error and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  /// Calls `fn` after `seconds` of game time; cancelled when this behaviour is destroyed.
  InvokeHandle Invoke(std::function<void()> fn, float seconds);
  /// Calls `fn` after `seconds`, then every `interval` seconds.
  InvokeHandle InvokeRepeating(std::function<void()> fn, float seconds, float interval);
  void CancelInvoke();
  void CancelInvoke(InvokeHandle handle);
  bool IsInvoking() const;

 private:
  friend class Engine;
  friend class GameObject;
  friend class detail::Scheduler;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;
  bool startQueued_ = false;
  std::uint8_t hooks_ = 0;
  std::int32_t hookSlot_[3] = {-1, -1, -1};
  std::int32_t routineCount_ = 0;
  std::int32_t invokeCount_ = 0;
};

namespace detail {

enum Hook : std::uint8_t { kHookUpdate = 1, kHookLateUpdate = 2, kHookFixedUpdate = 4 };

template <class T>
constexpr std::uint8_t HookMaskOf() {
  std::uint8_t mask = 0;
  if constexpr (requires { &T::Update; }) {
    if (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) mask |= kHookUpdate;
  } else {
    mask |= kHookUpdate;
  }
  if constexpr (requires { &T::LateUpdate; }) {
    if (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) mask |= kHookLateUpdate;
  } else {
    mask |= kHookLateUpdate;
  }
  if constexpr (requires { &T::FixedUpdate; }) {
    if (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) {
      mask |= kHookFixedUpdate;
    }
  } else {
    mask |= kHookFixedUpdate;
  }
  return mask;
}

}  // namespace detail
}  // namespace engine
