// Every ease against the published Penner equations, written out here in their original
// (t, b, c, d) form so that a slip in the normalised versions shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/tween/ease.h"

namespace {

using engine::tween::Ease;
constexpr double kPi = std::numbers::pi;

using Penner = double (*)(double t, double b, double c, double d);

// The reference forms take elapsed time t, start b, change c and duration d, so they run from b at
// t = 0 to b + c at t = d. With b = 2, c = -3, d = 1.5 and t = 0.75 this one gives 0.5.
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
// The comma operator finishes t /= d before the polynomial reads t, and t is a by-value copy, so
// the caller's time is untouched.
double InQuad(double t, double b, double c, double d) { return t /= d, c * t * t + b; }
double OutQuad(double t, double b, double c, double d) { return t /= d, -c * t * (t - 2) + b; }
double InOutQuad(double t, double b, double c, double d) {
  // Dividing by half the duration makes t run from 0 to 2, with the first half below 1. This
  // branch approaches c / 2 at the middle, where the second half takes over.
  if ((t /= d / 2) < 1) return c / 2 * t * t + b;
  --t;
  return -c / 2 * (t * (t - 2) - 1) + b;
}
double InCubic(double t, double b, double c, double d) { return t /= d, c * t * t * t + b; }
double OutCubic(double t, double b, double c, double d) {
  // Here t runs from -1 to 0, so the cube rises from -1 to 0 and the + 1 lifts it to the range 0
  // to 1.
  return t = t / d - 1, c * (t * t * t + 1) + b;
}
double InOutCubic(double t, double b, double c, double d) {
  if ((t /= d / 2) < 1) return c / 2 * t * t * t + b;
  t -= 2;
  return c / 2 * (t * t * t + 2) + b;
}
double InQuart(double t, double b, double c, double d) { return t /= d, c * t * t * t * t + b; }
double OutQuart(double t, double b, double c, double d) {
  // An even power loses the sign of t: t^4 falls from 1 to 0, hence -c and - 1 where the cubic has
  // c and + 1.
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
  // The exponential does not reach 0 by itself: at t = 0 it would still add c / 1024, so the start
  // is returned outright.
  return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
double OutExpo(double t, double b, double c, double d) {
  return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double InOutExpo(double t, double b, double c, double d) {
  if (t == 0) return b;
  // Both end tests compare the raw t, so they must come before the next line rescales it.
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
  // p and s are in the units of d, which is why the sine takes t * d - s. The shift s is a quarter
  // period: as t - 1 reaches 0 the sine becomes sin(-pi / 2) = -1, and the curve meets b + c.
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
  // The period is half as long again as in the one-sided forms. At the middle the sine is -1 and
  // the power is 1, so both halves give c / 2.
  const double p = d * (.3 * 1.5), a = c, s = p / 4;
  if (t < 1) {
    t -= 1;
    return -.5 * (a * std::pow(2, 10 * t) * std::sin((t * d - s) * (2 * kPi) / p)) + b;
  }
  t -= 1;
  return a * std::pow(2, -10 * t) * std::sin((t * d - s) * (2 * kPi) / p) * .5 + c + b;
}
// Sets how far the back curves overshoot. InBack stays on the far side of its start while t / d <
// kS / (kS + 1), about 0.63.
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
  // 7.5625 is 2.75 squared, so the first parabola reaches 1 just where its range ends, at 1 /
  // 2.75. The others are the same parabola centred on their own range and raised: the edges of the
  // second lie 0.5 / 2.75 off centre, giving 0.25 + 0.75 = 1.
  if ((t /= d) < (1 / 2.75)) return c * (7.5625 * t * t) + b;
  if (t < (2 / 2.75)) return t -= (1.5 / 2.75), c * (7.5625 * t * t + .75) + b;
  if (t < (2.5 / 2.75)) return t -= (2.25 / 2.75), c * (7.5625 * t * t + .9375) + b;
  return t -= (2.625 / 2.75), c * (7.5625 * t * t + .984375) + b;
}
double InBounce(double t, double b, double c, double d) {
  // OutBounce mirrored in time and value. The inner call starts from 0 so that b is added only
  // once.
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

// Built on the first call and shared by the tests that loop over the eases. A row pairs an
// enumerator with the local function of the same name; an ease without a row is not compared with
// a reference form, so a new one needs a row here.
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

// The eases Evaluate computes with polynomials for sin and exp2, and the bounces (computed
// without branches), as they are written with libm in float.
struct LibmCase {
  Ease ease;
  const char* name;
};
// An ease listed here also needs a case in Libm, whose default returns t and would turn the
// comparison into one against a straight line.
constexpr LibmCase kApproximated[] = {
    {Ease::InSine, "InSine"},
    {Ease::OutSine, "OutSine"},
    {Ease::InOutSine, "InOutSine"},
    {Ease::InExpo, "InExpo"},
    {Ease::OutExpo, "OutExpo"},
    {Ease::InOutExpo, "InOutExpo"},
    {Ease::InElastic, "InElastic"},
    {Ease::OutElastic, "OutElastic"},
    {Ease::InOutElastic, "InOutElastic"},
    {Ease::InBounce, "InBounce"},
    {Ease::OutBounce, "OutBounce"},
    {Ease::InOutBounce, "InOutBounce"},
};

float LibmOutBounce(float t) {
  if (t < 1.f / 2.75f) return 7.5625f * t * t;
  if (t < 2.f / 2.75f) return 7.5625f * (t - 1.5f / 2.75f) * (t - 1.5f / 2.75f) + 0.75f;
  if (t < 2.5f / 2.75f) return 7.5625f * (t - 2.25f / 2.75f) * (t - 2.25f / 2.75f) + 0.9375f;
  return 7.5625f * (t - 2.625f / 2.75f) * (t - 2.625f / 2.75f) + 0.984375f;
}

// a and p are copies that the elastic lambda adjusts through its reference capture; the other
// eases ignore them. The exponentials are not pinned at the ends, so this function is only
// compared at times strictly between 0 and 1.
float Libm(Ease ease, float t, float a, float p) {
  constexpr float kPi = std::numbers::pi_v<float>;
  auto elastic = [&](bool in, bool out) {
    if (p == 0.f) p = in && out ? 0.45f : 0.3f;
    // asin(1 / a) has no real value for a positive a below 1, so smaller amplitudes are raised to
    // 1.
    if (a < 1.f) a = 1.f;
    // This shift makes wave(0) equal -1 / a, so a * wave(0) is -1 for any amplitude and the curve
    // still meets its end value. At a = 1 asin gives pi / 2, and the long form reduces to p / 4.
    const float s = a <= 1.f ? p / 4.f : p / (2.f * kPi) * std::asin(1.f / a);
    auto wave = [&](float u) { return std::sin((u - s) * (2.f * kPi) / p); };
    if (in && !out) return -(a * std::exp2(10.f * (t - 1.f)) * wave(t - 1.f));
    if (out && !in) return a * std::exp2(-10.f * t) * wave(t) + 1.f;
    const float u = t * 2.f - 1.f;
    if (u < 0.f) return -0.5f * (a * std::exp2(10.f * u) * wave(u));
    return a * std::exp2(-10.f * u) * wave(u) * 0.5f + 1.f;
  };
  switch (ease) {
    case Ease::InSine:
      return 1.f - std::cos(t * kPi / 2.f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.f);
    case Ease::InOutSine:
      return -0.5f * (std::cos(kPi * t) - 1.f);
    case Ease::InExpo:
      return std::exp2(10.f * (t - 1.f));
    case Ease::OutExpo:
      return 1.f - std::exp2(-10.f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? 0.5f * std::exp2(10.f * (2.f * t - 1.f))
                      : 0.5f * (2.f - std::exp2(-10.f * (2.f * t - 1.f)));
    case Ease::InElastic:
      return elastic(true, false);
    case Ease::OutElastic:
      return elastic(false, true);
    case Ease::InOutElastic:
      return elastic(true, true);
    case Ease::InBounce:
      return 1.f - LibmOutBounce(1.f - t);
    case Ease::OutBounce:
      return LibmOutBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? (1.f - LibmOutBounce(1.f - t * 2.f)) * 0.5f
                      : LibmOutBounce(t * 2.f - 1.f) * 0.5f + 0.5f;
    default:
      return t;
  }
}

TEST(EaseTest, ApproximatedEasesStayWithinAMillionthOfTheirLibmForms) {
  struct Params {
    float a, p;
  };
  // Penner's defaults, then amplitudes and periods a scene might set.
  const Params params[] = {{0.f, 0.f}, {1.f, 0.1f}, {1.5f, 0.05f}, {3.f, 0.3f}, {0.5f, 1.f}};
  // A dense grid, and the floats closest to both ends and to the bounces' touch-downs.
  std::vector<float> ts;
  // Dividing by a power of two keeps the grid times exact in float.
  constexpr int kSteps = 1 << 17;
  for (int i = 1; i < kSteps; ++i) ts.push_back(static_cast<float>(i) / kSteps);
  for (const float t : {1e-30f, 1e-7f, std::nextafter(1.f, 0.f), std::nextafter(0.5f, 0.f), 0.5f,
                        1.f / 2.75f, 2.f / 2.75f, 2.5f / 2.75f}) {
    ts.push_back(t);
  }
  for (const LibmCase& k : kApproximated) {
    for (const Params& q : params) {
      // Only the largest difference and its time are kept, so a failing ease reports once per
      // parameter pair and not once per time.
      double worst = 0.0;
      float worstAt = 0.f;
      for (const float t : ts) {
        const double diff =
            std::fabs(static_cast<double>(engine::tween::Evaluate(k.ease, t, q.a, q.p)) -
                      Libm(k.ease, t, q.a, q.p));
        if (diff > worst) worst = diff, worstAt = t;
      }
      // The elastic wave's error grows with its amplitude.
      EXPECT_LE(worst, 1e-6 * std::max(1.f, q.a))
          << k.name << " a=" << q.a << " p=" << q.p << " at t=" << worstAt;
    }
  }
}

TEST(EaseTest, EndsAreExactOutsideTooAndNanStaysNan) {
  for (const Case& k : Cases()) {
    // Negative zero compares equal to 0.f. The tiny -1e-30 checks that the clamp begins right at
    // 0, even for curves whose formula is not yet 0 there.
    for (const float before : {-0.f, -1e-30f, -2.f}) {
      EXPECT_EQ(engine::tween::Evaluate(k.ease, before, 2.f, 0.2f), 0.f) << k.name;
    }
    EXPECT_EQ(engine::tween::Evaluate(k.ease, 3.f, 2.f, 0.2f), 1.f) << k.name;
    EXPECT_TRUE(std::isnan(engine::tween::Evaluate(k.ease, std::nanf("")))) << k.name;
  }
}

TEST(EaseTest, EveryEaseMatchesPennerAtSamplePoints) {
  // Scaled b, c and d, so that the normalisation itself is checked too.
  constexpr double b = 2.0, c = -3.0, d = 1.5;
  for (const Case& k : Cases()) {
    // Both ends are included: at i = 40, t is exactly 1.5 and equals d, so the exact end cases of
    // the reference forms are taken.
    for (int i = 0; i <= 40; ++i) {
      const double t = d * i / 40.0;
      const double expected = k.reference(t, b, c, d);
      // Evaluate takes the fraction t / d and returns a fraction of the change, which is scaled
      // back here. Amplitude, period and overshoot are left at their defaults, so those must agree
      // with the constants in the reference forms.
      const double got = b + c * engine::tween::Evaluate(k.ease, static_cast<float>(t / d));
      EXPECT_NEAR(got, expected, 2e-5) << k.name << " at t=" << t / d;
    }
  }
}

TEST(EaseTest, EveryEaseStartsAtZeroAndEndsAtOne) {
  for (const Case& k : Cases()) {
    // Exact equality, where the sample-point test allows a tolerance: an unpinned InExpo would
    // start at 1/1024.
    EXPECT_EQ(engine::tween::Evaluate(k.ease, 0.f), 0.f) << k.name;
    EXPECT_EQ(engine::tween::Evaluate(k.ease, 1.f), 1.f) << k.name;
  }
}

TEST(EaseTest, OutBackOvershootsByPennersConstant) {
  // Penner chose s = 1.70158 for a 10% overshoot.
  double peak = 0, peakRef = 0;
  // The peak lies near t = 0.58, where the curve is flat, so steps of 0.001 miss its height by far
  // less than the tolerances below.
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
  // The offset puts t just inside the last bounce. The slope there is about 0.69, so 1e-6 of time
  // barely uses up the tolerance.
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
  // Time 2 lies past the last key, so that key's value is held.
  EXPECT_FLOAT_EQ(punch.Evaluate(2.f), 0.f);
}

}  // namespace
