#pragma once
// NativeRatingDialog: the overlay of the desktop rating dialog. A shaded screen that takes every
// press, a card with the product's name, five stars, "Not now" and "Submit" (which waits for a
// star). Above every game canvas and kept across scene loads while it is up; it answers through
// NativeRating::Finish and removes itself.

#include <array>

#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
namespace ui {
class Button;
}  // namespace ui
}  // namespace engine

namespace engine::sdk {

class NativeRatingDialog final : public Behaviour {
 public:
  /// A system dialog: above the test ads and banners, below the mediation debugger.
  static constexpr int kSortingOrder = 32400;

  /// Builds the overlay in the persistent scene.
  static NativeRatingDialog* Create();

  int selectedStars() const { return stars_; }
  /// The button of `stars` (1 to 5).
  ui::Button* star(int stars) const;
  ui::Button* notNowButton() const;
  ui::Button* submitButton() const;

  static void Reflect(Reflector<NativeRatingDialog>&) {}

 private:
  void Select(int stars);
  void Answer(int stars);

  int stars_ = 0;
  bool answered_ = false;
  std::array<Ref<ui::Button>, 5> starButtons_;
  Ref<ui::Button> notNow_;
  Ref<ui::Button> submit_;
};

}  // namespace engine::sdk
