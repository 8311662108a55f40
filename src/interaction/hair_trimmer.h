#pragma once

#include "interaction/interactible.h"

namespace engine {
template <class T>
class Reflector;
}

/// A sellable hair trimmer; taking it only removes it.
class HairTrimmer : public Interactible {
 public:
  static constexpr int kSalePrice = 300;
  /// Shown by the shop; the sale itself pays a fixed amount.
  int price = 300;

  void Execute() override;
  /// Pays the fixed sale amount whatever price holds.
  void SellItem();

  static void Reflect(engine::Reflector<HairTrimmer>& r);
};
