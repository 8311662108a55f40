#include "platform/tween/ease.h"

#include <cmath>
#include <numbers>

namespace engine::tween {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi * 0.5f;
constexpr float kTwoPi = kPi * 2.f;

float OutBounce(float t) {
  if (t < 1.f / 2.75f) return 7.5625f * t * t;
  if (t < 2.f / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

// Penner's elastic with c = 1: the amplitude never drops below 1, so s = p / 4 unless a > 1.
float ElasticShift(float a, float p) {
  return a <= 1.f ? p / 4.f : p / kTwoPi * std::asin(1.f / a);
}

float InElastic(float t, float a, float p) {
  if (p == 0.f) p = 0.3f;
  if (a < 1.f) a = 1.f;
  const float s = ElasticShift(a, p);
  t -= 1.f;
  return -(a * std::exp2(10.f * t) * std::sin((t - s) * kTwoPi / p));
}

float OutElastic(float t, float a, float p) {
  if (p == 0.f) p = 0.3f;
  if (a < 1.f) a = 1.f;
  const float s = ElasticShift(a, p);
  return a * std::exp2(-10.f * t) * std::sin((t - s) * kTwoPi / p) + 1.f;
}

float InOutElastic(float t, float a, float p) {
  if (p == 0.f) p = 0.45f;
  if (a < 1.f) a = 1.f;
  const float s = ElasticShift(a, p);
  t = t * 2.f - 1.f;
  if (t < 0.f) return -0.5f * (a * std::exp2(10.f * t) * std::sin((t - s) * kTwoPi / p));
  return a * std::exp2(-10.f * t) * std::sin((t - s) * kTwoPi / p) * 0.5f + 1.f;
}

}  // namespace

float Evaluate(Ease ease, float t, float a, float p) {
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  const float s = a == 0.f ? kDefaultOvershoot : a;
  switch (ease) {
    case Ease::Linear:
    case Ease::Custom:
      return t;
    case Ease::InSine:
      return 1.f - std::cos(t * kHalfPi);
    case Ease::OutSine:
      return std::sin(t * kHalfPi);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1.f);
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return -t * (t - 2.f);
    case Ease::InOutQuad:
      t *= 2.f;
      if (t < 1.f) return 0.5f * t * t;
      t -= 1.f;
      return -0.5f * (t * (t - 2.f) - 1.f);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      t -= 1.f;
      return t * t * t + 1.f;
    case Ease::InOutCubic:
      t *= 2.f;
      if (t < 1.f) return 0.5f * t * t * t;
      t -= 2.f;
      return 0.5f * (t * t * t + 2.f);
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      t -= 1.f;
      return -(t * t * t * t - 1.f);
    case Ease::InOutQuart:
      t *= 2.f;
      if (t < 1.f) return 0.5f * t * t * t * t;
      t -= 2.f;
      return -0.5f * (t * t * t * t - 2.f);
    case Ease::InQuint:
      return t * t * t * t * t;
    case Ease::OutQuint:
      t -= 1.f;
      return t * t * t * t * t + 1.f;
    case Ease::InOutQuint:
      t *= 2.f;
      if (t < 1.f) return 0.5f * t * t * t * t * t;
      t -= 2.f;
      return 0.5f * (t * t * t * t * t + 2.f);
    case Ease::InExpo:
      return std::exp2(10.f * (t - 1.f));
    case Ease::OutExpo:
      return 1.f - std::exp2(-10.f * t);
    case Ease::InOutExpo:
      t *= 2.f;
      if (t < 1.f) return 0.5f * std::exp2(10.f * (t - 1.f));
      return 0.5f * (2.f - std::exp2(-10.f * (t - 1.f)));
    case Ease::InCirc:
      return -(std::sqrt(1.f - t * t) - 1.f);
    case Ease::OutCirc:
      t -= 1.f;
      return std::sqrt(1.f - t * t);
    case Ease::InOutCirc:
      t *= 2.f;
      if (t < 1.f) return -0.5f * (std::sqrt(1.f - t * t) - 1.f);
      t -= 2.f;
      return 0.5f * (std::sqrt(1.f - t * t) + 1.f);
    case Ease::InElastic:
      return InElastic(t, a, p);
    case Ease::OutElastic:
      return OutElastic(t, a, p);
    case Ease::InOutElastic:
      return InOutElastic(t, a, p);
    case Ease::InBack:
      return t * t * ((s + 1.f) * t - s);
    case Ease::OutBack:
      t -= 1.f;
      return t * t * ((s + 1.f) * t + s) + 1.f;
    case Ease::InOutBack: {
      const float k = s * 1.525f;
      t *= 2.f;
      if (t < 1.f) return 0.5f * (t * t * ((k + 1.f) * t - k));
      t -= 2.f;
      return 0.5f * (t * t * ((k + 1.f) * t + k) + 2.f);
    }
    case Ease::InBounce:
      return 1.f - OutBounce(1.f - t);
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::InOutBounce:
      if (t < 0.5f) return (1.f - OutBounce(1.f - t * 2.f)) * 0.5f;
      return OutBounce(t * 2.f - 1.f) * 0.5f + 0.5f;
  }
  return t;
}

EaseCurve EaseCurve::Linear() { return EaseCurve{{{0.f, 0.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}}}; }

float EaseCurve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  std::size_t i = 1;
  while (keys[i].time < t) ++i;
  const EaseKey& k0 = keys[i - 1];
  const EaseKey& k1 = keys[i];
  const float dt = k1.time - k0.time;
  if (dt <= 0.f) return k1.value;
  const float u = (t - k0.time) / dt;
  const float u2 = u * u;
  const float u3 = u2 * u;
  const float h00 = 2.f * u3 - 3.f * u2 + 1.f;
  const float h10 = u3 - 2.f * u2 + u;
  const float h01 = -2.f * u3 + 3.f * u2;
  const float h11 = u3 - u2;
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine::tween
