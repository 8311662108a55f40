#include "clinic/text_animator.h"

#include "platform/content/type_registry.h"

using namespace engine;

void TextAnimator::OnEnable() {
  if (!isAnimating) dots_ = StartRoutine(AnimateDots());
}

void TextAnimator::OnDisable() {
  isAnimating = false;
  // Stopped, not left to notice the flag: enabled again within a step, the old sequence would
  // wake beside the new one and the dots would run twice as fast.
  StopRoutine(dots_);
  dots_ = {};
}

Routine TextAnimator::AnimateDots() {
  isAnimating = true;
  for (int dots = 0; isAnimating; dots = (dots + 1) % 4) {
    if (ui::Text* text = animatedText.Get()) text->text = baseText + std::string(dots, '.');
    co_await Wait(kStepSeconds);
  }
}

void TextAnimator::Reflect(Reflector<TextAnimator>& r) {
  r.Field("animatedText", &TextAnimator::animatedText);
  r.Field("baseText", &TextAnimator::baseText);
  r.Field("isAnimating", &TextAnimator::isAnimating);
}

ORCHARD_REGISTER_TYPE(TextAnimator, "TextAnimator")
