#pragma once
// HideBanner: on a screen that must never carry a banner. While enabled no banner stays on
// screen: it removes the banners at once and again every 0.5 s of real time for 5 s, so that a
// banner whose load was still under way is removed when it arrives. Disabled, it asks for the
// banner again.

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class HideBanner : public engine::Behaviour {
 public:
  static constexpr float kRepeatSeconds = 5.f;
  static constexpr float kRepeatDelay = 0.5f;

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(engine::Reflector<HideBanner>& r);

 private:
  void StopRepeat();

  engine::RoutineHandle repeat_;
};
