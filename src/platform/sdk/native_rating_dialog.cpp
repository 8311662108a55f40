/*
 * Builds a modal rating card from canvas rects, images and buttons, and passes the player's answer
 * to NativeRating. Create lays out the whole tree and connects the listeners before it returns. A
 * star press runs Select, which stores the number, repaints the row and unlocks Submit. Submit and
 * Not now both end in Answer, which reports a number and destroys the overlay, so one instance
 * gives at most one answer.
 */
#include "platform/sdk/native_rating_dialog.h"

#include <fmt/format.h>

#include <string>

#include "platform/app/application.h"
#include "platform/content/type_registry.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/sdk/native_rating.h"
#include "platform/ui/button.h"
#include "platform/ui/free_cursor.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace engine::sdk {

ORCHARD_REGISTER_TYPE(engine::sdk::NativeRatingDialog, "NativeRatingDialog")

namespace {

constexpr Color kShade{0.f, 0.f, 0.f, 0.55f};
constexpr Color kCard{0.97f, 0.97f, 0.98f, 1.f};
constexpr Color kInk{0.13f, 0.13f, 0.15f, 1.f};
constexpr Color kMuted{0.42f, 0.42f, 0.46f, 1.f};
constexpr Color kStarOff{0.82f, 0.82f, 0.85f, 1.f};
constexpr Color kStarOn{1.f, 0.76f, 0.03f, 1.f};
constexpr Color kAccent{0.f, 0.53f, 0.37f, 1.f};
// Fill of Submit while it cannot be pressed; Select swaps it for kAccent when it enables the
// button.
constexpr Color kAccentOff{0.6f, 0.78f, 0.72f, 1.f};
constexpr Vec2 kCardSize{820.f, 480.f};
constexpr float kStarSize = 96.f;
constexpr float kStarGap = 120.f;

GameObject* Centered(Transform* parent, const std::string& name, Vec2 position, Vec2 size) {
  return detail::MakeRect(parent, name, Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), position, size);
}

ui::Text* Label(Transform* parent, const std::string& name, const std::string& text, int size,
                Color color, Vec2 position, Vec2 box, bool bold = false) {
  ui::Text* label = detail::AddText(Centered(parent, name, position, box), text, size, color, bold);
  label->richText = false;  // the product's name is shown as written
  return label;
}

ui::Button* MakeButton(Transform* parent, const std::string& name, const std::string& text,
                       Color fill, Color ink, Vec2 position, Vec2 size) {
  GameObject* go = Centered(parent, name, position, size);
  // The image sits on the button's own object, not on the label child, because Select looks it up
  // there to change the fill.
  go->AddComponent<ui::Image>()->color = fill;
  auto* button = go->AddComponent<ui::Button>();
  detail::AddText(detail::Stretch(go->transform(), "Label"), text, 30, ink);
  return button;
}

}  // namespace

NativeRatingDialog* NativeRatingDialog::Create() {
  GameObject* root = detail::MakeCanvas("NativeRatingDialog", kSortingOrder, false, 1.f);
  root->AddComponent<ui::FreeCursor>();
  auto* dialog = root->AddComponent<NativeRatingDialog>();
  // The listeners capture this Ref instead of the raw pointer and resolve it on each press, so a
  // press that finds no dialog does nothing.
  const Ref<NativeRatingDialog> self = dialog;

  // The shade takes every press, so the game under it cannot be played meanwhile.
  detail::Stretch(root->transform(), "Shade")->AddComponent<ui::Image>()->color = kShade;

  GameObject* card = Centered(root->transform(), "Card", Vec2(0.f), kCardSize);
  card->AddComponent<ui::Image>()->color = kCard;
  Transform* on = card->transform();
  Label(on, "Title", fmt::format("Enjoying {}?", Application::productName()), 40, kInk,
        {0.f, 170.f}, {780.f, 60.f}, true);
  Label(on, "Hint", "Tap a star to rate it on the store.", 26, kMuted, {0.f, 112.f}, {780.f, 40.f});
  for (int i = 0; i < 5; ++i) {
    const int stars = i + 1;
    // Centres the row on the card: i = 0 gives x = -240, i = 2 gives 0 and i = 4 gives 240. With
    // stars 96 wide and 120 apart, 24 units stay free between neighbours.
    const Vec2 at{(static_cast<float>(i) - 2.f) * kStarGap, 10.f};
    ui::Button* star = MakeButton(on, fmt::format("Star{}", stars), std::to_string(stars), kStarOff,
                                  kInk, at, Vec2(kStarSize));
    star->onClick.AddListener([self, stars] {
      if (NativeRatingDialog* d = self.Get()) d->Select(stars);
    });
    dialog->starButtons_[static_cast<std::size_t>(i)] = star;
  }
  Label(on, "Stand-in", "Rating dialog of the desktop build", 20, kMuted, {0.f, -75.f},
        {780.f, 30.f});
  ui::Button* notNow =
      MakeButton(on, "NotNow", "Not now", kCard, kAccent, {-170.f, -170.f}, {280.f, 84.f});
  // Zero lies outside the stars' 1 to 5, so it stands for an answer without a rating.
  notNow->onClick.AddListener([self] {
    if (NativeRatingDialog* d = self.Get()) d->Answer(0);
  });
  ui::Button* submit =
      MakeButton(on, "Submit", "Submit", kAccentOff, kCard, {170.f, -170.f}, {280.f, 84.f});
  // Stays off until Select has stored a star; otherwise a press would send the initial 0, the same
  // answer as Not now.
  submit->interactable = false;
  submit->onClick.AddListener([self] {
    // stars_ is read at the press, so the last star chosen counts.
    if (NativeRatingDialog* d = self.Get()) d->Answer(d->stars_);
  });
  dialog->notNow_ = notNow;
  dialog->submit_ = submit;
  return dialog;
}

ui::Button* NativeRatingDialog::star(int stars) const {
  // The range check comes before the index: 1 maps to entry 0, while 0 or 6 gives nullptr.
  return stars >= 1 && stars <= 5 ? starButtons_[static_cast<std::size_t>(stars - 1)].Get()
                                  : nullptr;
}
ui::Button* NativeRatingDialog::notNowButton() const { return notNow_.Get(); }
ui::Button* NativeRatingDialog::submitButton() const { return submit_.Get(); }

void NativeRatingDialog::Select(int stars) {
  stars_ = stars;
  // Repaints all five each time, so a lower choice also clears stars: going from 4 to 2 turns the
  // third and fourth off again.
  for (int i = 0; i < 5; ++i) {
    if (ui::Button* b = starButtons_[static_cast<std::size_t>(i)].Get()) {
      if (auto* image = b->gameObject()->GetComponent<ui::Image>())
        image->color = i < stars ? kStarOn : kStarOff;
    }
  }
  if (ui::Button* b = submit_.Get()) {
    b->interactable = true;
    if (auto* image = b->gameObject()->GetComponent<ui::Image>()) image->color = kAccent;
  }
}

void NativeRatingDialog::Answer(int stars) {
  // A double click must not answer twice.
  if (answered_) return;
  // Set before Finish, so that a call back into Answer from there would return at once.
  answered_ = true;
  NativeRating::Get().Finish(stars);
  Destroy(gameObject());
}

}  // namespace engine::sdk
