#pragma once
// Vector comparisons for tests: each caller passes the tolerance its geometry allows.

#include "platform/scene/math.h"

namespace engine::testing {

/// Expects `actual` within `tolerance` (straight-line distance) of `expected`, printing both.
void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance);

}  // namespace engine::testing
