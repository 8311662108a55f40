#pragma once
// FPSDisplay: the frame rate averaged over the whole run ("60 FPS"), not the current rate.

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine::ui {
class Text;
}

class FPSDisplay : public engine::Behaviour {
 public:
  int avgFrameRate = 0;
  engine::Ref<engine::ui::Text> display_Text;

  void Update() override;

  static void Reflect(engine::Reflector<FPSDisplay>& r);
};
