#pragma once
// Light: a directional light (along the object's +Z) or a point light (range in metres). The
// forward pass uses the brightest directional light and the nearest few point lights.

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"

namespace engine {

template <class T>
class Reflector;

enum class LightType { Directional, Point };

class Light final : public Behaviour {
 public:
  LightType type = LightType::Directional;
  Color color = Color::White();
  float intensity = 1.f;
  float range = 10.f;

  static void Reflect(Reflector<Light>& r);
};

}  // namespace engine
