/*
 * Turns each call into a Learping routine that holds the solver as a plain Component with a start
 * and an end weight, so a fade-out is the same routine with the ends swapped. WeightOf finds the
 * solver's real type at every write, which lets one routine serve both kinds.
 */
#include "procedures/lerp_value.h"

#include <algorithm>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"

using namespace engine;

namespace {

// Gives null for a component of neither kind, and for a null solver too, since dynamic_cast passes
// null through.
float* WeightOf(Component* solver) {
  if (auto* look = dynamic_cast<LookAtIK*>(solver)) return &look->positionWeight;
  if (auto* body = dynamic_cast<FullBodyBipedIK*>(solver)) return &body->positionWeight;
  return nullptr;
}

}  // namespace

// IK is read at the call, so changing it later doesn't redirect a fade that is already running.
void LerpValue::Lerp(int start, int end) {
  StartRoutine(
      Learping(Ref<Component>(IK.Get()), static_cast<float>(start), static_cast<float>(end)));
}

void LerpValue::Lerp(LookAtIK* solver) { StartRoutine(Learping(Ref<Component>(solver), 0.f, 1.f)); }

void LerpValue::Lerp(FullBodyBipedIK* solver) {
  StartRoutine(Learping(Ref<Component>(solver), 0.f, 1.f));
}

void LerpValue::Unlerp(LookAtIK* solver) {
  StartRoutine(Learping(Ref<Component>(solver), 1.f, 0.f));
}

void LerpValue::Unlerp(FullBodyBipedIK* solver) {
  StartRoutine(Learping(Ref<Component>(solver), 1.f, 0.f));
}

Component* LerpValue::SolverOrOwn(Component* solver) const {
  if (solver) return solver;
  if (LookAtIK* look = IK.Get()) return look;
  return GetComponent<FullBodyBipedIK>();
}

void LerpValue::LerpByName(Component* solver) {
  StartRoutine(Learping(Ref<Component>(SolverOrOwn(solver)), 0.f, 1.f));
}

void LerpValue::UnlerpByName(Component* solver) {
  StartRoutine(Learping(Ref<Component>(SolverOrOwn(solver)), 1.f, 0.f));
}

Routine LerpValue::Learping(Ref<Component> solver, float start, float end) {
  float timer = 0.f;
  while (timer < Duration) {
    // Time is added before the write: with Duration 0.5 and frames of 0.25 s, t is 0.5 and then 1,
    // so the last write is the end weight.
    timer += Time::deltaTime;
    const float t = std::clamp(timer / Duration, 0.f, 1.f);
    // A solver destroyed mid-fade ends it; one never given leaves nothing to write.
    float* weight = WeightOf(solver.Get());
    if (!weight) co_return;
    *weight = start + (end - start) * t;
    co_await NextFrame();
  }
}

void LerpValue::Reflect(Reflector<LerpValue>& r) {
  r.Field("IK", &LerpValue::IK);
  r.Field("Duration", &LerpValue::Duration);
  // The names lead to the Component forms, so a call by name doesn't have to choose between the
  // overloads.
  r.Method("Lerp", &LerpValue::LerpByName);
  r.Method("Unlerp", &LerpValue::UnlerpByName);
}

ORCHARD_REGISTER_TYPE(LerpValue, "LerpValue")
