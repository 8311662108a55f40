#pragma once
// AnimateLoading: slides the "_OffsetX" of a loading material in when enabled and out when
// disabled, over 1 s each way.

#include <memory>

#include "platform/content/type_registry.h"
#include "platform/render/material.h"
#include "platform/scene/behaviour.h"

class AnimateLoading : public engine::Behaviour {
 public:
  static constexpr const char* kOffsetProperty = "_OffsetX";
  static constexpr float kSlideSeconds = 1.f;

  std::shared_ptr<engine::Material> LoadingShader;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::Reflector<AnimateLoading>& r);

 private:
  void SlideTo(float offset);
};
