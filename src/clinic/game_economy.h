#pragma once

#include "core/scene_singleton.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/transform.h"

namespace engine {
template <class T>
class Reflector;
}

/// The cash balance, kept in the settings store under "Cash" and read straight through.
class GameEconomy : public SceneSingleton<GameEconomy> {
 public:
  /// Granted on the first launch only: once "Cash" has been written, the stored balance stands.
  static constexpr int kStartingCash = 1000;

  /// Template of the cash particle effect.
  engine::Ref<engine::GameObject> cashParticles;

  void Start() override;

  int CurrentCash() const;
  void SetCurrentCash(int cash);

  /// Sums saturate at the int range instead of wrapping to the other sign.
  void AddCash(int cash);
  /// No lower bound: callers check the balance first.
  void RemoveCash(int cash);
  /// A copy of the effect at `pos`'s world pose, destroyed 3 s of game time later.
  void InstantiateCashParticles(engine::Transform* pos);

  static void Reflect(engine::Reflector<GameEconomy>& r);
};
