// What each kind of tween does to its target: rotations, jumps, paths, interface targets and
// generic getter/setter tweens.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/scene/math.h"
#include "tween_fixture.h"

namespace {

namespace tw = engine::tween;
namespace math = engine::math;
using engine::Color;
using engine::Quat;
using engine::Vec3;
using tween_test::Gauge;
using tween_test::TweenTest;

// Two loops of 0.5 s fill the 60 frames. The callback copies the rotation only on its first call,
// because by the second the target is back at its start and the turned pose could no longer be
// seen.
TEST_F(TweenTest, LocalRotateByYoyoTurnsOnTheLocalAxesAndReturnsToTheStart) {
  engine::Transform& t = Target();
  const Quat start = math::Euler({10, 30, 0});
  t.SetLocalRotation(start);
  int steps = 0;
  Quat afterFirst;
  tw::LocalRotateBy(t, {0, 90, 20}, 0.5f).SetLoops(2, tw::LoopType::Yoyo).OnStepComplete([&] {
    if (++steps == 1) afterFirst = t.localRotation();
  });
  Frames(60);
  EXPECT_EQ(steps, 2);
  // The turn multiplies the start rotation from the right, which makes it act about the target's
  // own axes. The reverse product would turn about the parent's axes and give another pose, since
  // the start is tilted by 10 and 30 degrees.
  EXPECT_TRUE(math::SameRotation(afterFirst, start * math::Euler({0, 90, 20})));
  EXPECT_TRUE(math::SameRotation(t.localRotation(), start));
}

// 270 degrees ends in the same pose as -90. Blending the two end rotations would go the short way
// and stand at -60 degrees after 40 of 60 frames, where turning by the given angles stands at 180.
TEST_F(TweenTest, LocalRotateByTurnsPastHalfATurn) {
  engine::Transform& t = Target();
  tw::LocalRotateBy(t, {0, 270, 0}, 1.f).SetEase(tw::Ease::Linear);
  Frames(40);  // two thirds: 180 degrees, the long way round
  EXPECT_TRUE(math::SameRotation(t.localRotation(), math::Euler({0, 180, 0}), 1e-3f));
}

// From 350 to 10 degrees the short way is 20 degrees through 0, so half the time gives the
// identity. Interpolating the angles as plain numbers would pass through 180 instead.
TEST_F(TweenTest, AbsoluteRotationTakesTheShortestPath) {
  engine::Transform& t = Target();
  t.SetRotation(math::Euler({0, 350, 0}));
  tw::Rotate(t, Vec3{0, 10, 0}, 1.f).SetEase(tw::Ease::Linear);
  Frames(30);
  EXPECT_TRUE(math::SameRotation(t.rotation(), math::Identity(), 1e-3f));
  Frames(30);
  EXPECT_TRUE(math::SameRotation(t.rotation(), math::Euler({0, 10, 0})));
}

// Two hops in one second put a top at frames 15 and 45 and a landing at 30 and 60. The hop is
// added to a straight line from start to end: at frame 15 that line is at y = 0.5 * 0.25 = 0.125,
// plus the height of 1.
TEST_F(TweenTest, JumpHopsToTheHeightAndLandsExactlyOnTheTarget) {
  engine::Transform& t = Target({0, 0, 0});
  const Vec3 end{2.f, 0.5f, -1.f};
  float highest = 0.f;
  tw::Jump(t, end, 1.f, 2, 1.f).SetEase(tw::Ease::Linear).OnUpdate([&] {
    highest = std::max(highest, t.position().y);
  });
  Frames(15);  // the top of the first hop
  EXPECT_NEAR(t.position().y, 0.125f + 1.f, 1e-4f);
  EXPECT_NEAR(t.position().x, 0.5f, 1e-4f);
  Frames(15);  // between hops: on the ground line
  EXPECT_NEAR(t.position().y, 0.25f, 1e-4f);
  Frames(30);
  EXPECT_EQ(t.position(), end);
  // An upper bound, not the exact peak: the ground line stays at or below 0.5 and a hop adds at
  // most 1. The second top is at 0.375 + 1 = 1.375.
  EXPECT_LE(highest, 1.5f + 1e-4f);
}

// The point list leaves out the start, which is taken from the target's position. By symmetry both
// halves of the curve are equally long, so a linear ease is at the middle point at frame 30.
TEST_F(TweenTest, CatmullRomPathPassesThroughItsPointsAndEndsOnTheLast) {
  const Vec3 a{0, 0, 0}, m{1, 1, 1}, b{2, 0, 0};  // symmetric about M
  engine::Transform& t = Target(a);
  const std::array<Vec3, 2> points{m, b};
  float nearest = 1e9f;
  tw::Path(t, points, 1.f).SetEase(tw::Ease::Linear).OnUpdate([&] {
    nearest = std::min(nearest, glm::length(t.position() - m));
  });
  Frames(30);
  EXPECT_TRUE(math::Near(t.position(), m, 1e-4f));
  Frames(30);
  EXPECT_EQ(t.position(), b);
  EXPECT_LT(nearest, 1e-4f);
}

TEST_F(TweenTest, PathMovesAtConstantSpeedAlongItsLength) {
  // Segments of length 1 and 3: a quarter of the time reaches the corner.
  engine::Transform& t = Target({0, 0, 0});
  const std::array<Vec3, 2> points{Vec3{1, 0, 0}, Vec3{1, 3, 0}};
  // The total length is 4. At frame 15 one unit is covered, which is the corner, and at frame 30
  // two units, one of them up the second segment. Sharing time equally between segments would
  // reach the corner only at frame 30.
  tw::Path(t, points, 1.f, tw::PathType::Linear).SetEase(tw::Ease::Linear);
  Frames(15);
  EXPECT_TRUE(math::Near(t.position(), {1, 0, 0}, 1e-4f));
  Frames(15);
  EXPECT_TRUE(math::Near(t.position(), {1, 1, 0}, 1e-4f));
  // A curved path in 3D: equal times cover equal arc lengths within the resolution.
  engine::Transform& c = Target({0, 0, 0});
  const std::array<Vec3, 3> curve{Vec3{1, 2, 0}, Vec3{3, 2, 4}, Vec3{4, 0, 5}};
  Vec3 last = c.position();
  std::vector<float> steps;
  // Each update records the straight distance moved since the previous one, which stands in for
  // arc length because the steps are short.
  tw::Path(c, curve, 1.f, tw::PathType::CatmullRom, 40).SetEase(tw::Ease::Linear).OnUpdate([&] {
    steps.push_back(glm::length(c.position() - last));
    last = c.position();
  });
  Frames(60);
  EXPECT_EQ(c.position(), curve.back());
  // The first and last steps are left out, and the longest of the rest may exceed the shortest by
  // less than 5 %.
  const auto [lo, hi] = std::minmax_element(steps.begin() + 1, steps.end() - 1);
  EXPECT_LT(*hi / *lo, 1.05f);
}

// Four tweens run side by side on one component, each on its own value, and none replaces another.
// "_Color" is never set beforehand, so its tween starts from the black that the getter returns for
// a missing name, and its green equals the eased fraction itself.
TEST_F(TweenTest, InterfaceTargetsAreDrivenThroughTheirSetters) {
  Gauge& g = *world.Add<Gauge>("Gauge");
  g.value = 0.25f;
  g.SetFloat("_Cutoff", 1.f);
  tw::Fill(g, 1.f, 0.5f);
  tw::ColorTo(g, Color(1, 0, 0, 0), 0.5f);
  tw::MaterialFloat(g, "_Cutoff", 0.f, 0.5f);
  tw::MaterialColor(g, "_Color", Color(0, 1, 0, 1), 0.5f);
  Frames(15);
  const float e = tw::Evaluate(tw::Ease::OutQuad, 0.5f);
  EXPECT_NEAR(g.value, 0.25f + 0.75f * e, 1e-5f);
  EXPECT_NEAR(g.color.g, 1.f - e, 1e-5f);
  EXPECT_NEAR(g.floats["_Cutoff"], 1.f - e, 1e-5f);
  EXPECT_NEAR(g.colors["_Color"].g, e, 1e-5f);
  Frames(15);
  EXPECT_EQ(g.value, 1.f);
  EXPECT_EQ(g.color, Color(1, 0, 0, 0));
  EXPECT_EQ(g.floats["_Cutoff"], 0.f);
  EXPECT_EQ(g.colors["_Color"], Color(0, 1, 0, 1));
}

TEST_F(TweenTest, GenericTweensOfVectorsColoursAndLargeSetters) {
  Vec3 v{1, 1, 1};
  Color c = Color::Black();
  // A capture too large for the record: kept beside it.
  std::array<float, 16> big{};
  float seen = 0.f;
  tw::To([&] { return v; }, [&](Vec3 x) { v = x; }, Vec3{3, 2, 1}, 0.5f);
  tw::To([&] { return c; }, [&](Color x) { c = x; }, Color(1, 1, 1, 0), 0.5f);
  // The getter returns a constant, so the tween runs from 0 to 4 whatever the setter stores. The
  // setter reads the copied array, whose elements are zero, so a damaged copy would show in the
  // result.
  tw::To([] { return 0.f; }, [big, &seen](float x) { seen = x + big[3]; }, 4.f, 0.5f);
  Frames(30);
  EXPECT_EQ(v, Vec3(3, 2, 1));
  EXPECT_EQ(c, Color(1, 1, 1, 0));
  EXPECT_EQ(seen, 4.f);
}

TEST_F(TweenTest, CustomEasesFromFunctionsAndCurves) {
  float f = 0.f, k = 0.f;
  tw::To([&] { return f; }, [&](float x) { f = x; }, 1.f, 1.f)
      .SetEase(tw::EaseFunction([](float t) { return t * t * t; }));
  // The first two numbers of a key are its time and value. The curve is at 1 halfway, so the tween
  // stands at its end value 2 at frame 30 and is back at 0 at frame 60.
  const tw::EaseCurve punch{{{0.f, 0.f, 0.f, 0.f}, {0.5f, 1.f, 0.f, 0.f}, {1.f, 0.f, 0.f, 0.f}}};
  tw::To([&] { return k; }, [&](float x) { k = x; }, 2.f, 1.f).SetEase(punch);
  Frames(30);
  EXPECT_NEAR(f, 0.125f, 1e-4f);
  EXPECT_NEAR(k, 2.f, 1e-4f);
  Frames(30);
  EXPECT_NEAR(f, 1.f, 1e-6f);
  EXPECT_NEAR(k, 0.f, 1e-6f);  // a curve may end where it began
}

}  // namespace
