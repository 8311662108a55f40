#pragma once
// Math types and the coordinate conventions: +X right, +Y up, +Z forward; metres, degrees at the
// API. Rotations follow the right-hand rule on raw coordinates: +90 deg about Y turns +Z into +X,
// +90 deg about X turns +Z into -Y. Euler (x, y, z) composes as Qy * Qx * Qz.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
  float r = 0.f, g = 0.f, b = 0.f, a = 1.f;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1.f) : r(r_), g(g_), b(b_), a(a_) {}
  friend constexpr bool operator==(const Color&, const Color&) = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

Color Lerp(const Color& a, const Color& b, float t);

namespace math {

inline constexpr Vec3 kRight{1, 0, 0};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};

inline Quat Identity() { return Quat(1, 0, 0, 0); }
Quat AngleAxis(float degrees, const Vec3& axis);
/// Euler degrees (x, y, z) to a rotation: Qy * Qx * Qz.
Quat Euler(const Vec3& degrees);
/// Back to Euler degrees: x and z in (-180, 180], y in [0, 360).
Vec3 ToEuler(const Quat& q);
/// The rotation whose forward (+Z) is `forward` and whose up is as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
/// Angle in degrees between two rotations.
float Angle(const Quat& a, const Quat& b);
/// Wraps an angle into (-180, 180].
float WrapAngle(float degrees);
float Clamp01(float v);
/// Approximate equality for tests and comparisons.
bool Near(const Vec3& a, const Vec3& b, float eps = 1e-4f);
bool SameRotation(const Quat& a, const Quat& b, float eps = 1e-4f);

}  // namespace math
}  // namespace engine
