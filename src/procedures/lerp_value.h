#pragma once

#include "platform/ik/full_body_biped_ik.h"
#include "platform/ik/look_at_ik.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// Fades the position weight of an IK solver in or out over `Duration` seconds of game time.
/// Frame events and scene events call it by name: "Lerp" / "Unlerp" with a solver (look-at or
/// full body); a clip's event carries none and fades the scene-set `IK`, or without one the
/// full-body solver beside this component.
class LerpValue : public engine::Behaviour {
 public:
  engine::Ref<engine::LookAtIK> IK;
  float Duration = 0.5f;

  /// `IK`'s weight from `start` to `end`.
  void Lerp(int start, int end);
  void Lerp(engine::LookAtIK* solver);
  void Lerp(engine::FullBodyBipedIK* solver);
  void Unlerp(engine::LookAtIK* solver);
  void Unlerp(engine::FullBodyBipedIK* solver);

  static void Reflect(engine::Reflector<LerpValue>& r);

 private:
  Component* SolverOrOwn(Component* solver) const;
  /// The by-name forms: the solver's kind picks the weight.
  void LerpByName(engine::Component* solver);
  void UnlerpByName(engine::Component* solver);
  /// Writes start + (end - start) * t each frame, t = timer / Duration clamped, the first write in
  /// the calling frame; a Duration of 0 or less writes nothing.
  engine::Routine Learping(engine::Ref<engine::Component> solver, float start, float end);
};
