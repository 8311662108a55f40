#pragma once

#include <string>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

/// A text with trailing dots that cycle from none to three, one step every 0.3 s of game time.
class TextAnimator : public engine::Behaviour {
 public:
  static constexpr float kStepSeconds = 0.3f;

  engine::Ref<engine::ui::Text> animatedText;
  std::string baseText = "Next patient is Waiting";
  bool isAnimating = false;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::Reflector<TextAnimator>& r);

 private:
  engine::Routine AnimateDots();

  engine::RoutineHandle dots_;
};
