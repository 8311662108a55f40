#pragma once
// PauseOnShow: on an ad panel, holds the game while the panel is up: all game audio paused and
// the clock slowed to a near stop (not 0, so the panel's own real-time animations and waits that
// read frame time still see frames). Hiding the panel brings both back.

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"

class PauseOnShow : public engine::Behaviour {
 public:
  static constexpr float kPausedTimeScale = 0.0001f;

  /// The time scale when the panel appeared.
  float currentTimeScale = 1.f;

  void OnEnable() override;
  void OnDisable() override;
  void PauseApp(bool state);

  static void Reflect(engine::Reflector<PauseOnShow>& r);
};
