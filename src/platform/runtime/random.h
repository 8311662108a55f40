#pragma once
// The game's one seeded random generator. Same seed, same sequence, on every machine.

#include <cstdint>

namespace engine {

class Random {
 public:
  static void InitState(std::uint64_t seed);
  /// An integer in [a, b): b is excluded. Returns a when b <= a.
  static int Range(int a, int b);
  /// A float in [a, b]: both ends included.
  static float Range(float a, float b);
  /// A float in [0, 1], both ends included.
  static float value();
  static std::uint32_t NextUInt();
};

}  // namespace engine
