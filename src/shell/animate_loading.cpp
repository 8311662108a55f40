#include "shell/animate_loading.h"

#include "platform/tween/tween.h"

using namespace engine;

void AnimateLoading::OnEnable() { SlideTo(-1.f); }

void AnimateLoading::OnDisable() { SlideTo(1.f); }

void AnimateLoading::SlideTo(float offset) {
  Material* material = LoadingShader.get();
  if (!material) return;
  // The slide that is still running gives way to the new one.
  tween::Kill(*material);
  tween::MaterialFloat(*material, kOffsetProperty, offset, kSlideSeconds);
}

void AnimateLoading::Reflect(Reflector<AnimateLoading>& r) {
  r.Field("LoadingShader", &AnimateLoading::LoadingShader);
}

ORCHARD_REGISTER_TYPE(AnimateLoading, "AnimateLoading")
