/*
 * Compares points by distance; one exactly at the tolerance passes, and a failure lets the test
 * continue.
 */
#include "support/expect.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

namespace engine::testing {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance) {
  EXPECT_LE(glm::length(actual - expected), tolerance)
      << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
      << expected.y << ", " << expected.z << ")";
}

}  // namespace engine::testing
