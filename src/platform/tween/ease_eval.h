#pragma once
// The eases' arithmetic, inline so that the tween update evaluates them without a call. Internal
// to the tween facility; game code uses Evaluate from ease.h.
//
// Sine and exp2 are polynomials instead of libm calls: each is within a few float ulps of the
// std:: function over the range the eases feed it, which keeps every ease within 1e-6 of its
// libm form (the ease tests hold them to that) at a fraction of the cost.

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/tween/ease.h"

namespace engine::tween::detail {

/// sin(pi/2 * x) for x in [-1, 1]: odd Chebyshev fit, 7e-9 before float rounding.
inline float SinHalfPi(float x) {
  const float u = x * x;
  float p = 1.5167170366408959e-4f;
  p = p * u - 4.6741438381517776e-3f;
  p = p * u + 7.9689918329028496e-2f;
  p = p * u - 0.6459637595835393f;
  p = p * u + 1.5707963200386016f;
  return x * p;
}

/// sin(x) for any float; arguments of many turns (elastic periods) keep their accuracy because
/// the quarter turns are counted in double.
inline float Sin(float x) {
  const double q = static_cast<double>(x) * (2.0 / std::numbers::pi);
  if (!(std::fabs(q) < 1e6)) return std::sin(x);
  const double turns = q * 0.25;
  const auto whole = static_cast<std::int64_t>(turns < 0.0 ? turns - 0.5 : turns + 0.5);
  double r = q - 4.0 * static_cast<double>(whole);  // [-2, 2] quarter turns
  if (r > 1.0) {
    r = 2.0 - r;
  } else if (r < -1.0) {
    r = -2.0 - r;
  }
  return SinHalfPi(static_cast<float>(r));
}

/// 2^x for finite x in [-100, 100]: Chebyshev fit of 2^f on [0, 1) (3e-9 relative), times
/// 2^floor(x).
inline float Exp2(float x) {
  int n = static_cast<int>(x);
  if (static_cast<float>(n) > x) --n;
  const float f = x - static_cast<float>(n);  // exact: the fraction has fewer bits than x
  float p = 2.1865784786598053e-4f;
  p = p * f + 1.239133183441148e-3f;
  p = p * f + 9.6841863103423696e-3f;
  p = p * f + 5.5480630196705328e-2f;
  p = p * f + 0.24023045441230568f;
  p = p * f + 0.69314693275886686f;
  p = p * f + 1.0000000025307452f;
  return p * std::bit_cast<float>(static_cast<std::uint32_t>(n + 127) << 23);
}

inline float OutBounce(float t) {
  // Without branches: which bounce t is in changes from tween to tween in the update loop.
  static constexpr float kShift[4] = {0.f, 1.5f / 2.75f, 2.25f / 2.75f, 2.625f / 2.75f};
  static constexpr float kLift[4] = {0.f, 0.75f, 0.9375f, 0.984375f};
  const int k = static_cast<int>(t >= 1.f / 2.75f) + static_cast<int>(t >= 2.f / 2.75f) +
                static_cast<int>(t >= 2.5f / 2.75f);
  t -= kShift[k];
  return 7.5625f * t * t + kLift[k];
}

/// `first ? a : b` without a branch: which half of an in-out ease t is in changes from tween to
/// tween in the update loop, so a branch would be mispredicted half the time. Both halves are
/// computed as before, so the value picked is the same.
[[gnu::always_inline]] inline float PickHalf(bool first, float a, float b) {
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(first);
  return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) |
                              (std::bit_cast<std::uint32_t>(b) & ~mask));
}

// Penner's elastic with c = 1: the amplitude never drops below 1, so s = p / 4 unless a > 1.
inline float ElasticShift(float a, float p) {
  constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
  return a <= 1.f ? p / 4.f : p / kTwoPi * std::asin(1.f / a);
}

inline float Elastic(Ease ease, float t, float a, float p) {
  constexpr float kTwoPi = 2.f * std::numbers::pi_v<float>;
  if (p == 0.f) p = ease == Ease::InOutElastic ? 0.45f : 0.3f;
  if (a < 1.f) a = 1.f;
  const float s = ElasticShift(a, p);
  if (ease == Ease::InElastic) {
    t -= 1.f;
    return -(a * Exp2(10.f * t) * Sin((t - s) * kTwoPi / p));
  }
  if (ease == Ease::OutElastic) return a * Exp2(-10.f * t) * Sin((t - s) * kTwoPi / p) + 1.f;
  t = t * 2.f - 1.f;
  if (t < 0.f) return -0.5f * (a * Exp2(10.f * t) * Sin((t - s) * kTwoPi / p));
  return a * Exp2(-10.f * t) * Sin((t - s) * kTwoPi / p) * 0.5f + 1.f;
}

/// Evaluate, inline. NaN stays NaN.
[[gnu::always_inline]] inline float EaseAt(Ease ease, float t, float a, float p) {
  if (!(t > 0.f)) return t == t ? 0.f : t;
  if (t >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear:
    case Ease::Custom:
      return t;
    case Ease::InSine:
      return 1.f - SinHalfPi(1.f - t);
    case Ease::OutSine:
      return SinHalfPi(t);
    case Ease::InOutSine:
      return 0.5f - 0.5f * SinHalfPi(1.f - 2.f * t);
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return -t * (t - 2.f);
    case Ease::InOutQuad: {
      t *= 2.f;
      const float u = t - 1.f;
      return PickHalf(t < 1.f, 0.5f * t * t, -0.5f * (u * (u - 2.f) - 1.f));
    }
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic:
      t -= 1.f;
      return t * t * t + 1.f;
    case Ease::InOutCubic: {
      t *= 2.f;
      const float u = t - 2.f;
      return PickHalf(t < 1.f, 0.5f * t * t * t, 0.5f * (u * u * u + 2.f));
    }
    case Ease::InQuart:
      return t * t * t * t;
    case Ease::OutQuart:
      t -= 1.f;
      return -(t * t * t * t - 1.f);
    case Ease::InOutQuart: {
      t *= 2.f;
      const float u = t - 2.f;
      return PickHalf(t < 1.f, 0.5f * t * t * t * t, -0.5f * (u * u * u * u - 2.f));
    }
    case Ease::InQuint:
      return t * t * t * t * t;
    case Ease::OutQuint:
      t -= 1.f;
      return t * t * t * t * t + 1.f;
    case Ease::InOutQuint: {
      t *= 2.f;
      const float u = t - 2.f;
      return PickHalf(t < 1.f, 0.5f * t * t * t * t * t, 0.5f * (u * u * u * u * u + 2.f));
    }
    case Ease::InExpo:
      return Exp2(10.f * (t - 1.f));
    case Ease::OutExpo:
      return 1.f - Exp2(-10.f * t);
    case Ease::InOutExpo:
      t *= 2.f;
      if (t < 1.f) return 0.5f * Exp2(10.f * (t - 1.f));
      return 0.5f * (2.f - Exp2(-10.f * (t - 1.f)));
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
    case Ease::OutElastic:
    case Ease::InOutElastic:
      return Elastic(ease, t, a, p);
    case Ease::InBack: {
      const float s = a == 0.f ? kDefaultOvershoot : a;
      return t * t * ((s + 1.f) * t - s);
    }
    case Ease::OutBack: {
      const float s = a == 0.f ? kDefaultOvershoot : a;
      t -= 1.f;
      return t * t * ((s + 1.f) * t + s) + 1.f;
    }
    case Ease::InOutBack: {
      const float k = (a == 0.f ? kDefaultOvershoot : a) * 1.525f;
      t *= 2.f;
      const float u = t - 2.f;
      return PickHalf(t < 1.f, 0.5f * (t * t * ((k + 1.f) * t - k)),
                      0.5f * (u * u * ((k + 1.f) * u + k) + 2.f));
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

}  // namespace engine::tween::detail
