#pragma once
// Washables_reffernceings: wires a washable patient to the clinic HUD when it is enabled.

#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

class Washables_reffernceings : public engine::Behaviour {
 public:
  void OnEnable() override;

  static void Reflect(engine::Reflector<Washables_reffernceings>& r);

 private:
  void OnPartFinished();
  void OnWashingComplete();
};
