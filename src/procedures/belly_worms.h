#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// On a patient with worms: counts them out and completes the ailment with the last one.
class Belly_Worms : public engine::Behaviour {
 public:
  /// The wound's stitching collider: hidden until the last worm is out.
  engine::Ref<engine::GameObject> Stiching_collider;
  /// Only the length counts: the number of worms to pluck.
  std::vector<engine::Ref<engine::GameObject>> wormSegments;
  /// Worms still in the patient.
  int currentIndex = 0;

  void Start() override;
  /// One worm out; the one that brings the count to zero completes the ailment.
  void ReduceWormLength();
  void Task_complete();

  static void Reflect(engine::Reflector<Belly_Worms>& r);
};
