#pragma once
// RenderScale_: a slider bound to the renderer's render scale (the 3D view is drawn at that
// fraction of the window in width and height, then stretched; the UI stays sharp).

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

class RenderScale_ : public engine::Behaviour {
 public:
  engine::Ref<engine::ui::Slider> m_Test;
  engine::Ref<engine::ui::Text> Value;

  void Update_RenderScale();

  static void Reflect(engine::Reflector<RenderScale_>& r);
};
