/*
 * Builds the test ads from canvases, images, buttons and labels, and keeps them up to date. A
 * full-screen ad adds up unscaled time in Update, and the total decides what its labels say,
 * whether it may close and whether the reward is earned; closing destroys it and then reports the
 * result. A banner is a child object under a canvas scaled by screen density, and each change of
 * anchor or size goes through one layout step. The canvas and rectangle builders in the detail
 * namespace also serve the mediation debugger.
 */
#include "platform/sdk/ad_network_overlay.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/app/application.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/free_cursor.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/view/screen.h"

namespace engine::sdk {
namespace {

const Color kBackdrop(0.08f, 0.10f, 0.16f, 1.f);
const Color kMark(1.f, 0.82f, 0.2f, 1.f);
const Color kPlain(0.92f, 0.94f, 0.98f, 1.f);
const Color kDim(0.65f, 0.70f, 0.80f, 1.f);

// Relies on BannerAnchor listing three columns per row, from the top row down. BottomCenter is 7:
// column 7 % 3 = 1 gives x = 0.5, and row 7 / 3 = 2 gives y = 1 - 1 = 0. Reordering the enum would
// move the banners.
Vec2 AnchorPoint(BannerAnchor a) {
  const int i = static_cast<int>(a);
  const float x = static_cast<float>(i % 3) * 0.5f;
  const float y = 1.f - static_cast<float>(i / 3) * 0.5f;
  return {x, y};
}

}  // namespace

namespace detail {

GameObject* MakeCanvas(const std::string& name, int sortingOrder, bool constantPixels,
                       float scale) {
  GameObject* go = GameObject::Create(name);
  auto* canvas = go->AddComponent<ui::Canvas>();
  canvas->sortingOrder = sortingOrder;
  // With constant pixels, the scale is the number of screen pixels per canvas unit, which banners
  // need to keep their physical size. The other mode fits the layout to the screen, weighing width
  // and height equally.
  canvas->uiScaleMode =
      constantPixels ? ui::ScaleMode::ConstantPixelSize : ui::ScaleMode::ScaleWithScreenSize;
  canvas->constantScaleFactor = scale;
  canvas->matchWidthOrHeight = 0.5f;
  DontDestroyOnLoad(go);
  return go;
}

GameObject* MakeRect(Transform* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 pivot, Vec2 position, Vec2 size) {
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent, false);
  auto* rect = go->AddComponent<ui::RectTransform>();
  rect->anchorMin = anchorMin;
  rect->anchorMax = anchorMax;
  rect->pivot = pivot;
  rect->anchoredPosition = position;
  // With both anchors at one point this is the rectangle's own size; with anchors apart it is
  // added to the span between them, so zero means an exact fit.
  rect->sizeDelta = size;
  return go;
}

GameObject* Stretch(Transform* parent, const std::string& name) {
  return MakeRect(parent, name, Vec2(0.f), Vec2(1.f), Vec2(0.5f), Vec2(0.f), Vec2(0.f));
}

ui::Text* AddText(GameObject* go, const std::string& text, int size, Color color, bool bold,
                  bool italic) {
  auto* t = go->AddComponent<ui::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->fontStyle = bold && italic ? ui::FontStyle::BoldAndItalic
                 : bold         ? ui::FontStyle::Bold
                 : italic       ? ui::FontStyle::Italic
                                : ui::FontStyle::Normal;
  t->alignment = ui::TextAnchor::MiddleCenter;
  t->raycastTarget = false;
  return t;
}

}  // namespace detail

using namespace detail;

float ScreenDensity() {
  const std::optional<DisplayMetrics>& device = Application::deviceDisplay();
  // Without a previewed device the screen's own dpi counts, but never below one pixel per unit:
  // 320 dpi gives 2, while 96 dpi would give 0.6 and is raised to 1.
  if (!device) return std::max(1.f, Screen::dpi() / 160.f);
  // A device previewed in a window: the window shows the device's whole screen smaller, so a
  // banner takes the share of it that it takes of the device's (scaled as the game's canvases
  // scale, by the mean of both sides, whichever way the device is turned).
  const auto [shortSide, longSide] = std::minmax({Screen::width(), Screen::height()});
  // Sorting both pairs matches short side with short side, so a turned window gives the same
  // result. The braces matter: this form of minmax returns values, where the two-argument form
  // would return references to temporaries.
  const auto [deviceShort, deviceLong] = std::minmax({device->width, device->height});
  const double shrink = std::sqrt(static_cast<double>(shortSide) / deviceShort *
                                  static_cast<double>(longSide) / deviceLong);
  // The floor of 1 applies to the device's density before shrinking, so the result may be below 1.
  // A 1080 x 2400 device at 480 dpi in a 540 x 1200 window gives 3 * 0.5 = 1.5; a 320-unit banner
  // is then 480 of 540 pixels wide, the same share as 960 of 1080 on the device.
  return static_cast<float>(std::max(1.0, device->dpi / 160.0) * shrink);
}

// ---------------------------------------------------------------------------------------------
// Full-screen ad
// ---------------------------------------------------------------------------------------------

FullscreenAdOverlay* FullscreenAdOverlay::Open(const FullscreenAdLook& look) {
  GameObject* root = MakeCanvas(fmt::format("Test Ad ({} {})", look.network, look.format),
                                kFullscreenSortingOrder, false, 1.f);
  // A player looking around with a captured mouse must still reach the close button.
  root->AddComponent<ui::FreeCursor>();
  auto* overlay = root->AddComponent<FullscreenAdOverlay>();
  // Must be set before Build, which writes the network, format and server into the labels. Refresh
  // then fills the countdown texts, so they are right before the first update. The caller sets the
  // callbacks on the returned overlay.
  overlay->look_ = look;
  overlay->Build();
  overlay->Refresh();
  return overlay;
}

void FullscreenAdOverlay::Build() {
  GameObject* bodyGo = Stretch(transform(), "Ad Body");
  auto* backdrop = bodyGo->AddComponent<ui::Image>();
  backdrop->color = kBackdrop;
  auto* body = bodyGo->AddComponent<ui::Button>();
  body->onClick.AddListener([this] {
    // Tests closed_ because the button may outlive Close until the object is really destroyed, and
    // reads onClicked at the time of the press, so it can be set after Open.
    if (!closed_ && onClicked) onClicked();
  });
  body_ = body;

  const Vec2 mid(0.5f, 0.5f);
  AddText(
      MakeRect(bodyGo->transform(), "Mark", mid, mid, mid, Vec2(0.f, 170.f), Vec2(1400.f, 170.f)),
      "TEST AD", 140, kMark, true);
  AddText(
      MakeRect(bodyGo->transform(), "Network", mid, mid, mid, Vec2(0.f, 20.f), Vec2(1600.f, 70.f)),
      fmt::format("{} {}", look_.network, look_.format), 56, kPlain, true);
  AddText(MakeRect(bodyGo->transform(), "Served By", mid, mid, mid, Vec2(0.f, -50.f),
                   Vec2(1600.f, 50.f)),
          look_.servedBy.empty() ? std::string() : "served by " + look_.servedBy, 36, kDim);
  // Left empty here; Refresh writes the reward countdown into it and keeps it blank for an
  // interstitial.
  status_ = AddText(
      MakeRect(bodyGo->transform(), "Status", mid, mid, mid, Vec2(0.f, -150.f), Vec2(1600.f, 60.f)),
      "", 44, kMark);
  AddText(MakeRect(bodyGo->transform(), "Hint", Vec2(0.5f, 0.f), Vec2(0.5f, 0.f), Vec2(0.5f, 0.f),
                   Vec2(0.f, 60.f), Vec2(1600.f, 50.f)),
          "Click anywhere on the ad to test an ad click", 32, kDim, false, true);

  const Vec2 corner(1.f, 1.f);
  GameObject* closeGo =
      MakeRect(transform(), "Close", corner, corner, corner, Vec2(-40.f, -40.f), Vec2(120.f));
  auto* closeBack = closeGo->AddComponent<ui::Image>();
  closeBack->color = Color(0.f, 0.f, 0.f, 0.75f);
  auto* close = closeGo->AddComponent<ui::Button>();
  close->targetGraphic = closeBack;
  close->onClick.AddListener([this] { Close(); });
  close_ = close;
  closeLabel_ = AddText(Stretch(closeGo->transform(), "Label"), "", 64, kPlain, true);
}

ui::Button* FullscreenAdOverlay::closeButton() const { return close_.Get(); }
ui::Button* FullscreenAdOverlay::body() const { return body_.Get(); }

bool FullscreenAdOverlay::Close() {
  // Refuses a second close as well as an early one, so onClosed runs at most once.
  if (closed_ || !canClose()) return false;
  closed_ = true;
  const bool earned = rewardEarned();
  // The callback is moved out before Destroy and called last, so it does not depend on this object
  // still being there and may open another ad. The result is worked out beforehand for the same
  // reason. With a close delay of 5 and a reward at 30 seconds, closing at 12 passes false.
  auto done = std::move(onClosed);
  Destroy(gameObject());
  if (done) done(earned);
  return true;
}

void FullscreenAdOverlay::Update() {
  if (closed_) return;
  elapsed_ += Time::unscaledDeltaTime;
  Refresh();
}

void FullscreenAdOverlay::Refresh() {
  const auto secondsLeft = [&](double until) {
    // Rounds up, so a countdown of 5 starts at "5", and 1.8 seconds left reads "2". The small
    // subtraction keeps a rounding remainder just above a whole second from showing one second too
    // many, and matches the tolerance in canClose and rewardEarned.
    return static_cast<int>(std::ceil(std::max(0.0, until - elapsed_) - 1e-9));
  };
  // The button is visible from the start but takes no presses while it shows the countdown.
  if (ui::Button* close = close_.Get()) close->interactable = canClose();
  if (ui::Text* label = closeLabel_.Get()) {
    label->text = canClose() ? "X" : fmt::format("{}", secondsLeft(look_.closeDelay));
  }
  if (ui::Text* status = status_.Get()) {
    if (!isRewarded()) {
      status->text.clear();
    } else if (rewardEarned()) {
      status->text = "Reward earned: close the ad to collect it";
    } else {
      status->text =
          fmt::format("Reward in {} s (closing now forfeits it)", secondsLeft(look_.rewardSeconds));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Banner
// ---------------------------------------------------------------------------------------------

BannerAdView* BannerAdView::Create(const std::string& network, const std::string& servedBy,
                                   BannerAnchor anchor, Vec2 size) {
  // The canvas scale is the density, so sizes below are in density-independent units: 320 x 50 at
  // density 2 covers 640 x 100 pixels.
  GameObject* root = MakeCanvas(fmt::format("Test Banner ({})", network), kBannerSortingOrder, true,
                                ScreenDensity());
  auto* view = root->AddComponent<BannerAdView>();
  view->network_ = network;
  view->anchor_ = anchor;
  view->size_ = size;
  // The centre anchors are placeholders until Layout sets the real ones at the end.
  GameObject* banner =
      MakeRect(root->transform(), "Banner", Vec2(0.5f), Vec2(0.5f), Vec2(0.5f), Vec2(0.f), size);
  auto* back = banner->AddComponent<ui::Image>();
  back->color = Color(0.98f, 0.96f, 0.86f, 1.f);
  auto* button = banner->AddComponent<ui::Button>();
  button->targetGraphic = back;
  button->onClick.AddListener([view] {
    if (view->onClicked) view->onClicked();
  });
  GameObject* edge = Stretch(banner->transform(), "Mark");
  auto* mark = edge->GetComponent<ui::RectTransform>();
  // Keeps the full height but folds the width onto the left edge, giving a stripe 6 units wide.
  mark->anchorMax = Vec2(0.f, 1.f);
  mark->pivot = Vec2(0.f, 0.5f);
  mark->sizeDelta = Vec2(6.f, 0.f);
  auto* markImage = edge->AddComponent<ui::Image>();
  markImage->color = kMark;
  markImage->raycastTarget = false;
  // Two lines, the mark above the network, so that a 320-unit phone banner holds them unwrapped.
  GameObject* top = Stretch(banner->transform(), "Label");
  top->GetComponent<ui::RectTransform>()->anchorMin = Vec2(0.f, 0.45f);
  view->label_ = AddText(top, "", 14, Color(0.1f, 0.1f, 0.15f), true);
  GameObject* bottom = Stretch(banner->transform(), "Served By");
  bottom->GetComponent<ui::RectTransform>()->anchorMax = Vec2(1.f, 0.45f);
  view->servedBy_ = AddText(bottom, "", 10, Color(0.3f, 0.3f, 0.38f));
  view->banner_ = banner;
  // These calls work through the references stored above and do nothing for one that is still
  // empty, so they have to come after the whole build.
  view->SetServedBy(servedBy);
  view->Layout();
  view->SetVisible(false);
  return view;
}

void BannerAdView::SetServedBy(const std::string& servedBy) {
  if (ui::Text* label = label_.Get()) label->text = fmt::format("TEST AD  {} banner", network_);
  if (ui::Text* line = servedBy_.Get()) {
    line->text = servedBy.empty() ? std::string() : "served by " + servedBy;
  }
}

void BannerAdView::SetVisible(bool visible) {
  // Only the child is switched; the root with this component stays active, so anchor, size and
  // text can be changed while the banner is hidden.
  if (GameObject* banner = banner_.Get()) banner->SetActive(visible);
}

bool BannerAdView::visible() const {
  const GameObject* banner = banner_.Get();
  return banner && banner->activeSelf();
}

void BannerAdView::SetAnchor(BannerAnchor anchor) {
  anchor_ = anchor;
  Layout();
}

void BannerAdView::SetSize(Vec2 size) {
  size_ = size;
  Layout();
}

void BannerAdView::Layout() {
  GameObject* banner = banner_.Get();
  if (!banner) return;
  auto* rect = banner->GetComponent<ui::RectTransform>();
  const Vec2 point = AnchorPoint(anchor_);
  // The pivot equals the anchor, so the banner touches its screen edge from inside: at the bottom
  // centre, its own bottom centre lies on the screen's.
  rect->anchorMin = rect->anchorMax = rect->pivot = point;
  rect->anchoredPosition = Vec2(0.f);
  rect->sizeDelta = size_;
  if (ui::Text* label = label_.Get()) {
    // Text follows the banner's height within limits that keep it readable: a height of 50 gives
    // 17 here and 12 for the lower line, while 90 reaches both upper limits, 30 and 20.
    label->fontSize = std::clamp(static_cast<int>(size_.y * 0.34f), 8, 30);
  }
  if (ui::Text* line = servedBy_.Get()) {
    line->fontSize = std::clamp(static_cast<int>(size_.y * 0.24f), 7, 20);
  }
}

ui::Rect BannerAdView::ScreenRect() const {
  const GameObject* banner = banner_.Get();
  if (!banner) return {};
  // The layout rectangle is in canvas units, so position and size are both multiplied by the
  // canvas scale. A hidden banner still gives its rectangle; only a missing one gives an empty
  // result.
  const ui::Rect r = banner->GetComponent<ui::RectTransform>()->canvasRect();
  const float s = GetComponent<ui::Canvas>()->scaleFactor();
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

ui::Button* BannerAdView::button() const {
  const GameObject* banner = banner_.Get();
  // Null once the banner object is gone, so callers must check.
  return banner ? banner->GetComponent<ui::Button>() : nullptr;
}

}  // namespace engine::sdk
