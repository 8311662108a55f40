#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// A sellable gun that is also taken into the hand.
class AutoGun : public Interactible {
 public:
  static constexpr int kSalePrice = 300;
  /// Shown by the shop; the sale itself pays a fixed amount.
  int price = 300;

  void Execute() override;
  /// Pays the fixed sale amount whatever price holds.
  void SellItem();

  static void Reflect(engine::Reflector<AutoGun>& r);
};
