#pragma once
// SphereBrush: paints, on every part that takes paint, the texels whose surface point lies within
// `radius` of a world point, with `paintTexture` sampled at the same UV (or `color`).

#include <memory>

#include "platform/media/texture.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"

namespace engine {

template <class T>
class Reflector;

class SphereBrush final : public Behaviour {
 public:
  float radius = 0.1f;
  /// Share of the radius painted at full strength; the rest fades to the rim.
  float hardness = 1.f;
  float opacity = 1.f;
  std::shared_ptr<Texture> paintTexture;
  Color color = Color::White();

  /// One stamp at `worldPoint`; returns how many texels changed.
  int PaintAt(const Vec3& worldPoint);

  static void Reflect(Reflector<SphereBrush>& r);
};

}  // namespace engine
