#pragma once
// AudioListener: the ears of the scene (usually on the camera) and the global volume and pause.

#include "platform/scene/behaviour.h"

namespace engine {

template <class T>
class Reflector;

class AudioListener : public Behaviour {
 public:
  /// Scales every voice, 0..1. Reset to 1 when an engine ends.
  static inline float volume = 1.f;
  /// Holds every voice (but those of sources that ignore it) where it is. Reset when an engine
  /// ends.
  static inline bool pause = false;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<AudioListener>& r);
};

}  // namespace engine
