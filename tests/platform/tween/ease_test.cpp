// Every ease against the published Penner equations, written out here in their original
// (t, b, c, d) form so that a slip in the normalised versions shows.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/tween/ease.h"

namespace {

using engine::tween::Ease;
constexpr double kPi = std::numbers::pi;

using Penner = double (*)(double t, double b, double c, double d);

double Linear(double t, double b, double c, double d) { return c * t / d + b; }
double InSine(double t, double b, double c, double d) {
  return -c * std::cos(t / d * (kPi / 2)) + c + b;
}
double OutSine(double t, double b, double c, double d) {
  return c * std::sin(t / d * (kPi / 2)) + b;
}
double InOutSine(double t, double b, double c, double d) {
  return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}
double InQuad(double t, double b, double c, double d) { return t /= d, c * t * t + b; }
double OutQuad(double t, double b, double c, double d) { return t /= d, -c * t * (t - 2) + b; }
double InOutQuad(double t, double b, double c, double d) {
  if ((t /= d / 2) < 1) return c / 2 * t * t + b;
  --t;
  return -c / 2 * (t * (t - 2) - 1) + b;
}
double InCubic(double t, double b, double c, double d) { return t /= d, c * t * t * t + b; }
double OutCubic(double t, double b, double c, double d) {
  return t = t / d - 1, c * (t * t * t + 1) + b;
}
double InOutCubic(double t, double b, double c, double d) {
  if ((t /= d / 2) < 1) return c / 2 * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t + 2) + b;
}
double InQuart(double t, double b, double c, double d) { return t /= d, c * t * t * t * t + b; }
double OutQuart(double t, double b, double c, double d) {
  return t = t / d - 1, -c * (t * t * t * t - 1) + b;
}
double InOutQuart(double t, double b, double c, double d) {
  if ((t /= d / 2) < 1) return c / 2 * t * t * t * t + b;
  t -= 2;
  return -c / 2 * (t * t * t * t - 2) + b;
}
double InQuint(double t, double b, double c, double d) { return t /= d, c * t * t * t * t * t + b; }
double OutQuint(double t, double b, double c, double d) {
  return t = t / d - 1, c * (t * t * t * t * t + 1) + b;
}
double InOutQuint(double t, double b, double c, double d) {
  if ((t /= d / 2) < 1) return c / 2 * t * t * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t * t * t + 2) + b;
}
double InExpo(double t, double b, double c, double d) {
  return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
double OutExpo(double t, double b, double c, double d) {
  return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double InOutExpo(double t, double b, double c, double d) {
  if (t == 0) return b;
  if (t == d) return b + c;
  if ((t /= d / 2) < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
  --t;
  return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
}
double InCirc(double t, double b, double c, double d) {
  return t /= d, -c * (std::sqrt(1 - t * t) - 1) + b;
}
double OutCirc(double t, double b, double c, double d) {
  return t = t / d - 1, c * std::sqrt(1 - t * t) + b;
}
double InOutCirc(double t, double b, double c, double d) {
  if ((t /= d / 2) < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
  t -= 2;
  return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
}
double InElastic(double t, double b, double c, double d) {
  if (t == 0) return b;
  if ((t /= d) == 1) return b + c;
  const double p = d * .3, a = c, s = p / 4;
  t -= 1;
  return -(a * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
}
double OutElastic(double t, double b, double c, double d) {
  if (t == 0) return b;
  if ((t /= d) == 1) return b + c;
  const double p = d * .3, a = c, s = p / 4;
  return a * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) + c + b;
}
double InOutElastic(double t, double b, double c, double d) {
  if (t == 0) return b;
  if ((t /= d / 2) == 2) return b + c;
  const double p = d * (.3 * 1.5), a = c, s = p / 4;
  if (t < 1) {
    t -= 1;
    return -.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
  }
  t -= 1;
  return a * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * .5 + c + b;
}
constexpr double kS = 1.70158;
double InBack(double t, double b, double c, double d) {
  return t /= d, c * t * t * ((kS + 1) * t - kS) + b;
}
double OutBack(double t, double b, double c, double d) {
  return t = t / d - 1, c * (t * t * ((kS + 1) * t + kS) + 1) + b;
}
double InOutBack(double t, double b, double c, double d) {
  const double s = kS * 1.525;
  if ((t /= d / 2) < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
  t -= 2;
  return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}
double OutBounce(double t, double b, double c, double d) {
  if ((t /= d) < (1 / 2.75)) return c * (7.5625 * t * t) + b;
  if (t < (2 / 2.75)) return t -= (1.5 / 2.75), c * (7.5625 * t * t + .75) + b;
  if (t < (2.5 / 2.75)) return t -= (2.25 / 2.75), c * (7.5625 * t * t + .9375) + b;
  return t -= (2.625 / 2.75), c * (7.5625 * t * t + .984375) + b;
}
double InBounce(double t, double b, double c, double d) {
  return c - OutBounce(d - t, 0, c, d) + b;
}
double InOutBounce(double t, double b, double c, double d) {
  if (t < d / 2) return InBounce(t * 2, 0, c, d) * .5 + b;
  return OutBounce(t * 2 - d, 0, c, d) * .5 + c * .5 + b;
}

struct Case {
  Ease ease;
  Penner reference;
  const char* name;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {Ease::Linear, Linear, "Linear"},
      {Ease::InSine, InSine, "InSine"},
      {Ease::OutSine, OutSine, "OutSine"},
      {Ease::InOutSine, InOutSine, "InOutSine"},
      {Ease::InQuad, InQuad, "InQuad"},
      {Ease::OutQuad, OutQuad, "OutQuad"},
      {Ease::InOutQuad, InOutQuad, "InOutQuad"},
      {Ease::InCubic, InCubic, "InCubic"},
      {Ease::OutCubic, OutCubic, "OutCubic"},
      {Ease::InOutCubic, InOutCubic, "InOutCubic"},
      {Ease::InQuart, InQuart, "InQuart"},
      {Ease::OutQuart, OutQuart, "OutQuart"},
      {Ease::InOutQuart, InOutQuart, "InOutQuart"},
      {Ease::InQuint, InQuint, "InQuint"},
      {Ease::OutQuint, OutQuint, "OutQuint"},
      {Ease::InOutQuint, InOutQuint, "InOutQuint"},
      {Ease::InExpo, InExpo, "InExpo"},
      {Ease::OutExpo, OutExpo, "OutExpo"},
      {Ease::InOutExpo, InOutExpo, "InOutExpo"},
      {Ease::InCirc, InCirc, "InCirc"},
      {Ease::OutCirc, OutCirc, "OutCirc"},
      {Ease::InOutCirc, InOutCirc, "InOutCirc"},
      {Ease::InElastic, InElastic, "InElastic"},
      {Ease::OutElastic, OutElastic, "OutElastic"},
      {Ease::InOutElastic, InOutElastic, "InOutElastic"},
      {Ease::InBack, InBack, "InBack"},
      {Ease::OutBack, OutBack, "OutBack"},
      {Ease::InOutBack, InOutBack, "InOutBack"},
      {Ease::InBounce, InBounce, "InBounce"},
      {Ease::OutBounce, OutBounce, "OutBounce"},
      {Ease::InOutBounce, InOutBounce, "InOutBounce"},
  };
  return cases;
}

TEST(EaseTest, EveryEaseMatchesPennerAtSamplePoints) {
  // Scaled b, c and d, so that the normalisation itself is checked too.
  constexpr double b = 2.0, c = -3.0, d = 1.5;
  for (const Case& k : Cases()) {
    for (int i = 0; i <= 40; ++i) {
      const double t = d * i / 40.0;
      const double expected = k.reference(t, b, c, d);
      const double got = b + c * engine::tween::Evaluate(k.ease, static_cast<float>(t / d));
      EXPECT_NEAR(got, expected, 2e-5) << k.name << " at t=" << t / d;
    }
  }
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (const Case& k : Cases()) {
    EXPECT_EQ(engine::tween::Evaluate(k.ease, 0.f), 0.f) << k.name;
    EXPECT_EQ(engine::tween::Evaluate(k.ease, 1.f), 1.f) << k.name;
  }
}

TEST(EaseTest, OutBackOvershootsByPennersConstant) {
  // Penner chose s = 1.70158 for a 10% overshoot.
  double peak = 0, peakRef = 0;
  for (int i = 0; i <= 1000; ++i) {
    const double t = i / 1000.0;
    peak = std::max(
        peak, static_cast<double>(engine::tween::Evaluate(Ease::OutBack, static_cast<float>(t))));
    peakRef = std::max(peakRef, OutBack(t, 0, 1, 1));
  }
  EXPECT_NEAR(peak, peakRef, 1e-5);
  EXPECT_NEAR(peak, 1.1, 1e-3);
  // A larger overshoot goes further.
  EXPECT_GT(engine::tween::Evaluate(Ease::OutBack, 0.6f, 3.f),
            engine::tween::Evaluate(Ease::OutBack, 0.6f));
}

TEST(EaseTest, OutBounceLastBounceTouchesDownAtOne) {
  // The last bounce spans (2.5/2.75, 1]: its low point 0.984375 at its middle, 1 at both ends.
  const float mid = 2.625f / 2.75f;
  EXPECT_NEAR(engine::tween::Evaluate(Ease::OutBounce, mid), 0.984375f, 1e-6f);
  EXPECT_NEAR(engine::tween::Evaluate(Ease::OutBounce, 2.5f / 2.75f + 1e-6f), 1.f, 1e-4f);
  EXPECT_NEAR(engine::tween::Evaluate(Ease::OutBounce, 0.999f), OutBounce(0.999, 0, 1, 1), 1e-6);
  // The first three touch-downs reach exactly 1 too.
  EXPECT_NEAR(engine::tween::Evaluate(Ease::OutBounce, 1.f / 2.75f - 1e-7f), 1.f, 1e-4f);
  EXPECT_NEAR(engine::tween::Evaluate(Ease::OutBounce, 2.f / 2.75f - 1e-7f), 1.f, 1e-4f);
}

TEST(EaseTest, CurveInterpolatesBetweenKeysAndHoldsOutside) {
  const engine::tween::EaseCurve identity = engine::tween::EaseCurve::Linear();
  for (float t : {0.f, 0.25f, 0.5f, 0.9f, 1.f}) EXPECT_NEAR(identity.Evaluate(t), t, 1e-6f);
  // Up and back down: a punch that ends where it started.
  const engine::tween::EaseCurve punch{
      {{0.f, 0.f, 0.f, 0.f}, {0.5f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}}};
  EXPECT_FLOAT_EQ(punch.Evaluate(0.5f), 1.f);
  EXPECT_FLOAT_EQ(punch.Evaluate(0.25f), 0.5f);  // flat tangents: smoothstep halfway
  EXPECT_FLOAT_EQ(punch.Evaluate(1.f), 0.f);
  EXPECT_FLOAT_EQ(punch.Evaluate(2.f), 0.f);
}

}  // namespace
