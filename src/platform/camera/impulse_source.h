#pragma once
// ImpulseSource: emits camera-shake impulses. Every CameraBrain adds the impulses under way to
// its view: a shake of position (along the view's own axes) and rotation whose size is
// proportional to the force, decaying to exactly zero after `duration`. Impulses add up. The
// motion of each impulse is drawn from `seed` and the number of impulses this source has
// emitted, so a run repeats exactly for a given seed.

#include <cstdint>

#include "platform/scene/behaviour.h"

namespace engine {

template <class T>
class Reflector;

class ImpulseSource : public Behaviour {
 public:
  /// Metres of view displacement per unit of force at the peak.
  float positionAmplitude = 0.04f;
  /// Degrees of view rotation per unit of force at the peak.
  float rotationAmplitude = 1.5f;
  /// Oscillations per second.
  float frequency = 14.f;
  /// Seconds until the shake is gone.
  float duration = 0.4f;
  std::uint32_t seed = 1;

  /// Emits one impulse now. A force of 0 or less, or one that is not finite, emits nothing.
  void GenerateImpulse(float force);
  /// An impulse of force 1: the source's own default shake.
  void GenerateImpulse() { GenerateImpulse(1.f); }
  /// How many impulses this source has emitted.
  std::uint32_t impulseCount() const { return emitted_; }

  static void Reflect(Reflector<ImpulseSource>& r);

 private:
  std::uint32_t emitted_ = 0;
};

}  // namespace engine
