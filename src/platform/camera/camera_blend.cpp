/*
 * Turns the progress of a camera change into a blend weight. The camera brain passes elapsed time
 * over duration to Evaluate and mixes two views by the result, so 1 means the new view alone. The
 * fixed styles are closed formulas, while Custom goes through a keyed curve rebuilt on each call.
 * The rest binds the blend types and the style names to the reflection registry.
 */
#include "platform/camera/camera_blend.h"

#include <algorithm>
#include <cmath>

#include "platform/camera/virtual_camera.h"
#include "platform/content/type_registry.h"
#include "platform/tween/ease.h"

namespace engine {
namespace {

struct EnumRegistrar {
  EnumRegistrar() {
    RegisterEnum<CameraBlendStyle>("CameraBlendStyle", {{"Cut", CameraBlendStyle::Cut},
                                                        {"Linear", CameraBlendStyle::Linear},
                                                        {"EaseIn", CameraBlendStyle::EaseIn},
                                                        {"EaseOut", CameraBlendStyle::EaseOut},
                                                        {"EaseInOut", CameraBlendStyle::EaseInOut},
                                                        {"Custom", CameraBlendStyle::Custom}});
  }
} const kEnums;

float CustomCurve(const std::vector<CameraBlendKey>& keys, float t) {
  // Keys go to the curve in list order; nothing here sorts them by time.
  if (keys.empty()) return t;
  tween::EaseCurve curve;
  curve.keys.reserve(keys.size());
  for (const CameraBlendKey& k : keys) {
    curve.keys.push_back({k.time, k.value, k.inTangent, k.outTangent});
  }
  return curve.Evaluate(t);
}

}  // namespace

float CameraBlend::Evaluate(float t) const {
  // std::clamp would let a NaN through, so it is caught first and reads as finished. IsCut also
  // covers a duration that is zero, negative or NaN.
  if (IsCut() || std::isnan(t)) return 1.f;
  t = std::clamp(t, 0.f, 1.f);
  // The end is exact whatever the curve: a blend that finishes is on its target.
  if (t >= 1.f) return 1.f;
  // At t = 0.25 EaseIn gives 0.0625, EaseOut 0.4375 and EaseInOut 0.15625.
  switch (style) {
    case CameraBlendStyle::Cut:
      return 1.f;
    case CameraBlendStyle::Linear:
      return t;
    case CameraBlendStyle::EaseIn:
      return t * t;
    case CameraBlendStyle::EaseOut:
      return 1.f - (1.f - t) * (1.f - t);
    case CameraBlendStyle::EaseInOut:
      return t * t * (3.f - 2.f * t);
    case CameraBlendStyle::Custom:
      // Keys may push the value outside 0..1; CameraState::Lerp then returns one of its ends, so
      // an overshoot is not shown.
      return CustomCurve(customCurve, t);
  }
  return t;
}

void CameraBlendKey::Reflect(Reflector<CameraBlendKey>& r) {
  r.Field("time", &CameraBlendKey::time);
  r.Field("value", &CameraBlendKey::value);
  r.Field("inTangent", &CameraBlendKey::inTangent);
  r.Field("outTangent", &CameraBlendKey::outTangent);
}

void CameraBlend::Reflect(Reflector<CameraBlend>& r) {
  r.Field("style", &CameraBlend::style);
  r.Field("duration", &CameraBlend::duration);
  r.Field("customCurve", &CameraBlend::customCurve);
}

void CameraBlendOverride::Reflect(Reflector<CameraBlendOverride>& r) {
  r.Field("from", &CameraBlendOverride::from);
  r.Field("to", &CameraBlendOverride::to);
  r.Field("blend", &CameraBlendOverride::blend);
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::CameraBlendKey, "CameraBlendKey")
ORCHARD_REGISTER_TYPE(engine::CameraBlend, "CameraBlend")
ORCHARD_REGISTER_TYPE(engine::CameraBlendOverride, "CameraBlendOverride")
