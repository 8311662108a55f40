/*
 * Hands a behaviour's routines, delayed calls and enabled changes to the current engine, whose
 * scheduler keeps the work under its owning behaviour.
 */
#include "platform/scene/behaviour.h"

#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"

namespace engine {

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // With no game object set yet, the new flag is only stored and the engine is not told.
  if (gameObject()) Engine::Current().OnBehaviourEnabledChanged(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Log::Error("Routine couldn't be started because the game object '{}' is inactive",
               gameObject() ? gameObject()->name : std::string("?"));
    return {};
  }
  return Engine::Current().scheduler().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { Engine::Current().scheduler().Stop(handle); }

void Behaviour::StopAllRoutines() { Engine::Current().scheduler().StopAll(*this); }

// The interval of -1 marks a call that runs once, as any interval below 0 does.
InvokeHandle Behaviour::Invoke(std::function<void()> fn, float seconds) {
  return Engine::Current().scheduler().AddInvoke(*this, std::move(fn), seconds, -1.0);
}

InvokeHandle Behaviour::InvokeRepeating(std::function<void()> fn, float seconds, float interval) {
  // A negative interval would turn this into a single call, so -0.5 is raised to 0 and still
  // repeats.
  return Engine::Current().scheduler().AddInvoke(*this, std::move(fn), seconds,
                                                 interval < 0 ? 0 : interval);
}

void Behaviour::CancelInvoke() { Engine::Current().scheduler().CancelInvokes(*this); }

void Behaviour::CancelInvoke(InvokeHandle handle) {
  Engine::Current().scheduler().CancelInvoke(*this, handle);
}

bool Behaviour::IsInvoking() const { return invokeCount_ > 0; }

}  // namespace engine
