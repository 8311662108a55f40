/*
 * Resolves where an effector wants its bone: a target transform supplies its world position and
 * rotation, and without one the stored fields are used.
 */
#include "platform/ik/ik_effector.h"

#include "platform/content/type_registry.h"
#include "platform/scene/transform.h"

namespace engine {

// The target is read on each call, so a moving one is followed without updating `position`, which
// stays as the fallback.
Vec3 IKEffector::GoalPosition() const {
  const Transform* t = target.Get();
  return t ? t->position() : position;
}

Quat IKEffector::GoalRotation() const {
  const Transform* t = target.Get();
  return t ? t->rotation() : rotation;
}

void IKEffector::Reflect(Reflector<IKEffector>& r) {
  r.Field("target", &IKEffector::target);
  r.Field("position", &IKEffector::position);
  r.Field("rotation", &IKEffector::rotation);
  r.Field("positionWeight", &IKEffector::positionWeight);
  r.Field("rotationWeight", &IKEffector::rotationWeight);
}

void IKBendGoal::Reflect(Reflector<IKBendGoal>& r) {
  r.Field("bendGoal", &IKBendGoal::bendGoal);
  r.Field("bendWeight", &IKBendGoal::bendWeight);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::IKEffector, "IKEffector")
ORCHARD_REGISTER_TYPE(engine::IKBendGoal, "IKBendGoal")
