/*
 * Creates shake impulses and hands them to the rig system, where the brains sum them.
 * GenerateImpulse checks the settings, seeds a small generator from the seed and the emitted
 * count, and draws axes and rates from it. The impulse carries copies of the settings, so later
 * edits to the source only affect later shakes.
 */
#include "platform/camera/impulse_source.h"

#include <cmath>

#include "platform/camera/camera_rig_system.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// SplitMix64: a tiny generator of its own, so a shake never draws from (or shifts) the game's
// random numbers.
struct Draws {
  std::uint64_t state;
  std::uint64_t Next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [lo, hi].
  float Range(float lo, float hi) {
    // The top 24 bits fit a float exactly. If they come to half of 2^24, u is 0.5 and Range(0.8,
    // 1.25) gives 1.025.
    const auto u = static_cast<float>(Next() >> 40) / static_cast<float>(1ull << 24);
    return lo + (hi - lo) * u;
  }
  /// A direction whose largest component is 1 in size, so the peak is the amplitude.
  Vec3 Axis() {
    Vec3 v(Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f));
    const float m = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    // (0.2, -0.5, 0.25) becomes (0.4, -1, 0.5). A draw close to zero has no useful direction and
    // falls back to x.
    return m > 1e-3f ? v / m : Vec3(1.f, 0.f, 0.f);
  }
};

}  // namespace

void ImpulseSource::GenerateImpulse(float force) {
  // Written as a negated comparison so that NaN is refused too.
  if (!(force > 0.f) || !std::isfinite(force)) return;
  if (!(duration > 0.f) || !std::isfinite(duration) || !std::isfinite(positionAmplitude) ||
      !std::isfinite(rotationAmplitude) || !std::isfinite(frequency)) {
    Log::Error(
        "ImpulseSource on '{}': its duration, amplitudes and frequency must be finite (and "
        "the duration above 0); no shake",
        gameObject()->name);
    return;
  }
  // Seed in the high half and count in the low half give each pair its own start state. Refused
  // calls return earlier and use up no number.
  Draws draws{(static_cast<std::uint64_t>(seed) << 32) | emitted_};
  ++emitted_;
  camera_detail::Impulse i;
  // Both clocks are stamped because brains with ignoreTimeScale measure the shake in real time and
  // the others in game time.
  i.startGameTime = Time::time;
  i.startRealTime = Time::unscaledTime;
  i.force = force;
  i.positionAmplitude = positionAmplitude;
  i.rotationAmplitude = rotationAmplitude;
  i.frequency = frequency;
  i.duration = duration;
  // These draws share one sequence, so adding, removing or moving one changes the shakes that a
  // given seed produces.
  i.positionAxis = draws.Axis();
  i.rotationAxis = draws.Axis();
  i.positionRate =
      Vec3(draws.Range(0.8f, 1.25f), draws.Range(0.8f, 1.25f), draws.Range(0.8f, 1.25f));
  i.rotationRate =
      Vec3(draws.Range(0.8f, 1.25f), draws.Range(0.8f, 1.25f), draws.Range(0.8f, 1.25f));
  camera_detail::CameraRigSystem::Get().AddImpulse(i);
}

void ImpulseSource::Reflect(Reflector<ImpulseSource>& r) {
  r.Field("positionAmplitude", &ImpulseSource::positionAmplitude);
  r.Field("rotationAmplitude", &ImpulseSource::rotationAmplitude);
  r.Field("frequency", &ImpulseSource::frequency);
  r.Field("duration", &ImpulseSource::duration);
  r.Field("seed", &ImpulseSource::seed);
  // The cast selects the overload taking a force; the bare name would be ambiguous.
  r.Method("GenerateImpulse",
           static_cast<void (ImpulseSource::*)(float)>(&ImpulseSource::GenerateImpulse));
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::ImpulseSource, "ImpulseSource")
