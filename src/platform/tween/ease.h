#pragma once
// Eases: the Penner family, linear, and custom curves. Every ease maps normalised time t in
// [0, 1] to progress; progress is 0 at t = 0 and 1 at t = 1 (back and elastic overshoot between).

#include <cstdint>
#include <vector>

namespace engine::tween {

enum class Ease : std::uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  /// Set by SetEase with a function or a curve.
  Custom,
};

inline constexpr float kDefaultOvershoot = 1.70158f;

/// Progress of `ease` at t. `overshootOrAmplitude` is the back overshoot or the elastic
/// amplitude and `period` the elastic period; 0 picks Penner's defaults (1.70158; amplitude 1,
/// period 0.3, or 0.45 for in-out). Custom reads as linear here.
float Evaluate(Ease ease, float t, float overshootOrAmplitude = 0.f, float period = 0.f);

/// A keyframed ease: values between keys follow cubic Hermite segments on the keys' tangents.
struct EaseKey {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;
  float outTangent = 0.f;
};

struct EaseCurve {
  std::vector<EaseKey> keys;
  /// Linear from (0, 0) to (1, 1), tangents 1: the identity.
  static EaseCurve Linear();
  /// Before the first key the first value holds; after the last, the last.
  float Evaluate(float t) const;
};

}  // namespace engine::tween
