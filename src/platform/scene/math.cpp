#include "platform/scene/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

Color Lerp(const Color& a, const Color& b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

namespace math {
namespace {
constexpr float kDeg = 180.f / 3.14159265358979323846f;
}

Quat AngleAxis(float degrees, const Vec3& axis) {
  return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat Euler(const Vec3& d) {
  return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

float WrapAngle(float degrees) {
  float a = std::fmod(degrees, 360.f);
  if (a > 180.f) a -= 360.f;
  if (a <= -180.f) a += 360.f;
  return a;
}

Vec3 ToEuler(const Quat& qIn) {
  const Quat q = glm::normalize(qIn);
  const Vec3 f = q * kForward;
  const Vec3 r = q * kRight;
  const Vec3 u = q * kUp;
  // forward = (cos x sin y, -sin x, cos x cos y); r.y = sin z cos x; u.y = cos z cos x.
  const float sx = std::clamp(-f.y, -1.f, 1.f);
  float x = std::asin(sx) * kDeg;
  float y, z;
  if (std::abs(sx) < 0.99999f) {
    y = std::atan2(f.x, f.z) * kDeg;
    z = std::atan2(r.y, u.y) * kDeg;
  } else {
    // Gimbal lock: fold the roll into the yaw.
    z = 0.f;
    y = std::atan2(-r.z, r.x) * kDeg;
  }
  // Rounding can land a half or full turn just past the open end of its range (-179.99998 for
  // 180): fold such values onto the closed end so readers see the canonical angle.
  static constexpr float kSnap = 1e-4f;
  y = std::fmod(y, 360.f);
  if (y < 0.f) y += 360.f;
  if (y >= 360.f - kSnap) y = 0.f;
  auto clean = [](float v) {
    v = WrapAngle(v);
    if (v <= -180.f + kSnap) return 180.f;
    return std::abs(v) < 1e-5f ? 0.f : v;
  };
  return {clean(x), std::abs(y) < 1e-5f ? 0.f : y, clean(z)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  const float len = glm::length(forward);
  if (len < 1e-8f) return Identity();
  const Vec3 z = forward / len;
  Vec3 x = glm::cross(up, z);
  if (glm::length(x) < 1e-6f) {
    // Looking along `up`: pick any perpendicular right vector.
    x = glm::cross(std::abs(z.y) < 0.9f ? kUp : kForward, z);
  }
  x = glm::normalize(x);
  const Vec3 y = glm::cross(z, x);
  glm::mat3 m(x, y, z);
  return glm::normalize(glm::quat_cast(m));
}

float Angle(const Quat& a, const Quat& b) {
  const float d = std::min(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.f);
  return 2.f * std::acos(d) * kDeg;
}

float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

bool Near(const Vec3& a, const Vec3& b, float eps) { return glm::length(a - b) <= eps; }

bool SameRotation(const Quat& a, const Quat& b, float eps) {
  return std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) >= 1.f - eps;
}

}  // namespace math
}  // namespace engine
