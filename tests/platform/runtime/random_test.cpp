// The seeded generator: integer ranges exclude the top, float ranges include both ends, and a
// seed fixes the whole sequence. Every draw is seeded, so nothing here is left to chance.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/random.h"

namespace {

using engine::Random;

// Draws thousands of numbers per case from a fixed seed and checks each against its range, then
// checks how the draws spread. Integer and float ranges run from tables of cases, named by their
// first field. The generator is global state, so each test seeds it before drawing, and the last
// test shows that reseeding is all it takes to repeat a sequence.
struct IntCase {
  const char* what;
  int a;
  int b;
};

class RandomIntRange : public ::testing::TestWithParam<IntCase> {};

TEST_P(RandomIntRange, CoversEveryValueBelowTheTopAndNeverTheTop) {
  const IntCase& c = GetParam();
  Random::InitState(7);
  // The span is taken in 64 bits because INT_MAX minus INT_MIN does not fit in an int.
  const std::int64_t span = static_cast<std::int64_t>(c.b) - c.a;
  std::set<int> seen;
  for (int i = 0; i < 4000; ++i) {
    const int v = Random::Range(c.a, c.b);
    if (span <= 0) {
      // This covers reversed ends too: Range(9, 2) gives 9.
      ASSERT_EQ(v, c.a) << "an empty range gives its start";
      continue;
    }
    ASSERT_GE(v, c.a);
    ASSERT_LT(v, c.b);
    seen.insert(v);
  }
  // Full coverage is asked only of narrow ranges. With 64 values and 4000 draws each value comes
  // up about 62 times on average, so a gap means that the range is wrong.
  if (span > 0 && span <= 64) {
    EXPECT_EQ(static_cast<std::int64_t>(seen.size()), span);
  }
}

INSTANTIATE_TEST_SUITE_P(Random, RandomIntRange,
                         ::testing::Values(IntCase{"single", 0, 1}, IntCase{"coin", 0, 2},
                                           IntCase{"die", 1, 7}, IntCase{"around_zero", -3, 3},
                                           IntCase{"negative", -10, -4}, IntCase{"wide", 0, 64},
                                           IntCase{"empty", 5, 5}, IntCase{"reversed", 9, 2},
                                           IntCase{"bottom_edge", INT_MIN, INT_MIN + 3},
                                           IntCase{"top_edge", INT_MAX - 3, INT_MAX},
                                           IntCase{"whole_int_range", INT_MIN, INT_MAX}),
                         [](const auto& info) { return std::string(info.param.what); });

struct FloatCase {
  const char* what;
  float a;
  float b;
  bool hitsEnds;  // narrow enough that a few thousand draws land on both ends
};

class RandomFloatRange : public ::testing::TestWithParam<FloatCase> {};

TEST_P(RandomFloatRange, StaysWithinBothEnds) {
  const FloatCase& c = GetParam();
  Random::InitState(11);
  // Float ranges accept their ends in either order, unlike integer ranges, so the bounds are
  // sorted before checking.
  const float lo = std::fmin(c.a, c.b);
  const float hi = std::fmax(c.a, c.b);
  // Halving before adding keeps the middle finite even for ends near the largest float.
  const float mid = lo / 2 + hi / 2;
  bool hitLo = false;
  bool hitHi = false;
  int below = 0;
  int above = 0;
  for (int i = 0; i < 4000; ++i) {
    const float v = Random::Range(c.a, c.b);
    // In the "huge" case the width is 6e38, beyond what a float holds, so scaling by the plain
    // difference would give infinity.
    ASSERT_TRUE(std::isfinite(v)) << v;
    ASSERT_GE(v, lo);
    ASSERT_LE(v, hi);
    hitLo |= v == lo;
    hitHi |= v == hi;
    below += v < mid ? 1 : 0;
    above += v > mid ? 1 : 0;
  }
  // An even spread puts about 2000 draws on each side of the middle, so 1000 leaves a wide margin.
  if (!c.hitsEnds && lo < hi) {
    EXPECT_GT(below, 1000) << "draws bunch up at the top";
    EXPECT_GT(above, 1000) << "draws bunch up at the bottom";
  }
  // One step apart leaves just two floats to draw, two steps leave three, so both ends must turn
  // up.
  if (c.hitsEnds) {
    EXPECT_TRUE(hitLo);
    EXPECT_TRUE(hitHi);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Random, RandomFloatRange,
    ::testing::Values(FloatCase{"unit", 0.f, 1.f, false}, FloatCase{"negative", -2.f, -1.f, false},
                      FloatCase{"point", 5.f, 5.f, true},
                      FloatCase{"one_ulp", 1.f, std::nextafter(1.f, 2.f), true},
                      FloatCase{"few_ulps", -0.5f, std::nextafter(std::nextafter(-0.5f, 0.f), 0.f),
                                true},
                      FloatCase{"reversed", 3.f, 1.f, false},
                      FloatCase{"huge", -3e38f, 3e38f, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Random, ValueStaysInTheUnitInterval) {
  Random::InitState(3);
  for (int i = 0; i < 10000; ++i) {
    const float v = Random::value();
    ASSERT_GE(v, 0.f);
    ASSERT_LE(v, 1.f);
  }
}

// Mixes four kinds of draw in one list, so a change in how much state any of them uses shifts all
// that follows.
std::vector<double> Draws(std::uint64_t seed) {
  Random::InitState(seed);
  std::vector<double> out;
  for (int i = 0; i < 50; ++i) {
    out.push_back(Random::Range(0, 1000));
    out.push_back(Random::Range(-1.f, 1.f));
    out.push_back(Random::value());
    out.push_back(Random::NextUInt());
  }
  return out;
}

TEST(Random, SameSeedGivesTheSameSequence) {
  const std::vector<double> first = Draws(42);
  Random::Range(0, 10);  // state left behind is irrelevant once reseeded
  EXPECT_EQ(Draws(42), first);
  EXPECT_NE(Draws(43), first);
  // Zero is a seed like the others and must not end up with the sequence of 1.
  EXPECT_NE(Draws(0), Draws(1));
}

}  // namespace
