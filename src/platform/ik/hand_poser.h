#pragma once
// HandPoser: blends the bones below its object (the fingers of a hand) to the matching bones of
// a pose (a copy of the hand's hierarchy in the grip shape), by `weight`. Bones match by their
// place in the hierarchy: the n-th child of a posed bone takes the n-th child of its pose. The
// hand bone itself is left to the arm solvers. Runs after the full-body and look-at solvers.

#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {

class Transform;
template <class T>
class Reflector;

class HandPoser : public Behaviour {
 public:
  float weight = 1.f;
  /// The pose's hand; null poses nothing.
  Ref<Transform> poseRoot;
  /// Share of the pose's bone positions taken too (fingers usually only turn).
  float localPositionWeight = 0.f;

  void Solve();

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<HandPoser>& r);
};

}  // namespace engine
