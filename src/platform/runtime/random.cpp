#include "platform/runtime/random.h"

#include <cmath>

namespace engine {
namespace {

// PCG32 (O'Neill): small, fast, and identical everywhere, unlike the standard distributions.
struct Pcg32 {
  std::uint64_t state = 0x853c49e6748fea9bULL;
  std::uint64_t inc = 0xda3e39cb94b95bdbULL;

  void Seed(std::uint64_t seed) {
    state = 0;
    inc = (seed << 1u) | 1u;
    Next();
    state += 0x853c49e6748fea9bULL ^ seed;
    Next();
  }
  std::uint32_t Next() {
    const std::uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  }
};

Pcg32 gRng;

}  // namespace

void Random::InitState(std::uint64_t seed) { gRng.Seed(seed); }

std::uint32_t Random::NextUInt() { return gRng.Next(); }

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(b) - a);
  // Lemire's unbiased bounded draw.
  std::uint64_t m = static_cast<std::uint64_t>(gRng.Next()) * span;
  auto low = static_cast<std::uint32_t>(m);
  if (low < span) {
    const std::uint32_t threshold = (0u - span) % span;
    while (low < threshold) {
      m = static_cast<std::uint64_t>(gRng.Next()) * span;
      low = static_cast<std::uint32_t>(m);
    }
  }
  return static_cast<int>(a + static_cast<std::int64_t>(m >> 32u));
}

float Random::value() {
  // 24 random bits over 2^24 - 1 steps, so both 0 and 1 can come out.
  return static_cast<float>(gRng.Next() >> 8u) / 16777215.f;
}

float Random::Range(float a, float b) {
  const float t = value();
  const float span = b - a;
  // A span past the float range overflows to infinity: blend the ends instead.
  const float v = std::isfinite(span) ? a + span * t : a * (1.f - t) + b * t;
  // Keep rounding from stepping outside [a, b].
  if (t >= 1.f) return b;
  return a < b ? (v < a ? a : (v > b ? b : v)) : v;
}

}  // namespace engine
