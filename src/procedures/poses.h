#pragma once

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// Gives an idle model one of its poses through the animator's integer "pose".
class poses : public engine::Behaviour {
 public:
  static constexpr const char* kPoseParameter = "pose";
  /// 0 or less: a pose is drawn at random (1 to 11). Pose 12 is only ever set by content.
  int pose = 0;

  void Start() override;

  static void Reflect(engine::Reflector<poses>& r);
};
