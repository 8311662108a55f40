#pragma once
// CameraBlend: how the brain moves from one live camera to the next, a style and a duration.
//   Cut        at once
//   Linear     progress t
//   EaseIn     t^2 (slow start)
//   EaseOut    1 - (1 - t)^2 (slow end)
//   EaseInOut  3t^2 - 2t^3 (slow start and end; the default, over 2 s)
//   Custom     the keyed curve (time and value over 0..1)
// Every style reaches exactly 1 at the duration.

#include <cstdint>
#include <vector>

#include "platform/scene/object.h"

namespace engine {

template <class T>
class Reflector;
class VirtualCamera;

enum class CameraBlendStyle : std::uint8_t { Cut, Linear, EaseIn, EaseOut, EaseInOut, Custom };

/// One key of a custom blend curve; between keys the curve follows cubic Hermite segments.
struct CameraBlendKey {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;
  float outTangent = 0.f;

  static void Reflect(Reflector<CameraBlendKey>& r);
};

struct CameraBlend {
  CameraBlendStyle style = CameraBlendStyle::EaseInOut;
  /// Seconds; 0 or less is a cut.
  float duration = 2.f;
  /// Used by Custom; an empty curve reads as linear.
  std::vector<CameraBlendKey> customCurve;

  bool IsCut() const { return style == CameraBlendStyle::Cut || !(duration > 0.f); }
  /// Blend weight at normalised time `t` (clamped to 0..1).
  float Evaluate(float t) const;

  static CameraBlend Cut() { return {CameraBlendStyle::Cut, 0.f, {}}; }
  static void Reflect(Reflector<CameraBlend>& r);
};

/// A blend for one pair of cameras. A null end matches any camera, and the camera's own view.
struct CameraBlendOverride {
  Ref<VirtualCamera> from;
  Ref<VirtualCamera> to;
  CameraBlend blend;

  static void Reflect(Reflector<CameraBlendOverride>& r);
};

}  // namespace engine
