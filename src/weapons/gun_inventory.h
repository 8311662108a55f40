#pragma once

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// The weapon switcher on a gun's in-hand model.
class GunInventory : public engine::Behaviour {
 public:
  /// The weapon instance in hand.
  engine::Ref<engine::GameObject> currentGun;

  void EnableWeapon();
  void OnDisable() override;

  static void Reflect(engine::Reflector<GunInventory>& r);
};
