/*
 * Gives the inline ease arithmetic an ordinary callable entry, and evaluates keyframed curves by
 * finding the segment around t and blending its two keys.
 */
#include "platform/tween/ease.h"

#include "platform/tween/ease_eval.h"

namespace engine::tween {

float Evaluate(Ease ease, float t, float a, float p) { return detail::EaseAt(ease, t, a, p); }

EaseCurve EaseCurve::Linear() { return EaseCurve{{{0.f, 0.f, 1.f, 1.f}, {1.f, 1.f, 1.f, 1.f}}}; }

float EaseCurve::Evaluate(float t) const {
  if (keys.empty()) return t;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  std::size_t i = 1;
  while (keys[i].time < t) ++i;
  const EaseKey& k0 = keys[i - 1];
  const EaseKey& k1 = keys[i];
  const float dt = k1.time - k0.time;
  if (dt <= 0.f) return k1.value;
  const float u = (t - k0.time) / dt;
  const float u2 = u * u;
  const float u3 = u2 * u;
  const float h00 = 2.f * u3 - 3.f * u2 + 1.f;
  const float h10 = u3 - 2.f * u2 + u;
  const float h01 = -2.f * u3 + 3.f * u2;
  const float h11 = u3 - u2;
  // Tangents are slopes per unit of time, so dt rescales them to u, which runs from 0 to 1 across
  // the segment.
  return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

}  // namespace engine::tween
