#pragma once
// Graphic: something a canvas draws (image, raw image, text). Only graphics with raycastTarget
// take pointer hits; the hit goes to the nearest control at or above the graphic.

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/tween/tween_targets.h"

namespace engine {
template <class T>
class Reflector;
}

namespace engine::ui {

class Graphic : public Behaviour, public tween::ColorTarget {
 public:
  Color color = Color::White();
  bool raycastTarget = true;

  Color GetTweenColor() const override { return color; }
  void SetTweenColor(const Color& value) override { color = value; }

  static void Reflect(Reflector<Graphic>& r);
};

}  // namespace engine::ui
