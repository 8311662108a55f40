#pragma once
// The test ads the mediation SDK stand-ins put on screen: a full-screen ad (interstitial or
// rewarded) and a banner, built from the engine's UI at run time above the game. Each is plainly
// marked "TEST AD" with its network and format. A full-screen ad offers its close button only
// after its countdown; a rewarded one counts down to its reward, which is earned only when the
// ad ran to the end. Clicking the ad's body is an ad click. Countdowns run on real time, so a
// game paused while the ad shows does not hold them. In headless runs the objects exist (a bot
// can close them through the same input path) and nothing is drawn.

#include <functional>
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"
#include "platform/ui/rect_transform.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

namespace engine::sdk {

/// Above the game's own canvases; the mediation debugger sits above the ads.
inline constexpr int kBannerSortingOrder = 31000;
inline constexpr int kFullscreenSortingOrder = 32000;
inline constexpr int kDebuggerSortingOrder = 32500;

struct FullscreenAdLook {
  std::string network;   // "AppLovinMax"
  std::string format;    // "interstitial" or "rewarded"
  std::string servedBy;  // the mediated network
  double closeDelay = 5.0;
  /// Above 0: a rewarded ad, earned after this many seconds.
  double rewardSeconds = 0.0;
};

class FullscreenAdOverlay final : public Behaviour {
 public:
  /// A new overlay on its own canvas, kept across scene loads.
  static FullscreenAdOverlay* Open(const FullscreenAdLook& look);

  std::function<void()> onClicked;
  /// The player closed the ad; true when the reward was earned.
  std::function<void(bool rewardEarned)> onClosed;

  const FullscreenAdLook& look() const { return look_; }
  double elapsed() const { return elapsed_; }
  bool canClose() const { return elapsed_ + 1e-9 >= look_.closeDelay; }
  bool isRewarded() const { return look_.rewardSeconds > 0.0; }
  bool rewardEarned() const { return isRewarded() && elapsed_ + 1e-9 >= look_.rewardSeconds; }
  ui::Button* closeButton() const;
  ui::Button* body() const;
  /// The close button's action: closes (and destroys the overlay) once allowed; false before.
  bool Close();

  void Update() override;

 private:
  void Build();
  void Refresh();

  FullscreenAdLook look_;
  double elapsed_ = 0.0;
  bool closed_ = false;
  Ref<ui::Button> close_;
  Ref<ui::Button> body_;
  Ref<ui::Text> closeLabel_;
  Ref<ui::Text> status_;
};

/// Where a banner sits: an anchor of the screen.
enum class BannerAnchor {
  TopLeft,
  TopCenter,
  TopRight,
  CenterLeft,
  Centered,
  CenterRight,
  BottomLeft,
  BottomCenter,
  BottomRight
};

/// Builders of the SDK's run-time UI, shared by the ads and the debugger.
namespace detail {
/// A screen canvas on a root object kept across scene loads.
GameObject* MakeCanvas(const std::string& name, int sortingOrder, bool constantPixels, float scale);
GameObject* MakeRect(Transform* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax,
                     Vec2 pivot, Vec2 position, Vec2 size);
/// A child that fills its parent.
GameObject* Stretch(Transform* parent, const std::string& name);
/// A label that lets presses through to the control under it.
ui::Text* AddText(GameObject* go, const std::string& text, int size, Color color, bool bold = false,
                  bool italic = false);
}  // namespace detail

/// Device-independent units to screen pixels, as the SDKs count them (160 dpi = 1).
float ScreenDensity();

class BannerAdView final : public Behaviour {
 public:
  /// A hidden banner of `size` (density-independent units) at `anchor`, kept across scene loads.
  static BannerAdView* Create(const std::string& network, const std::string& servedBy,
                              BannerAnchor anchor, Vec2 size);

  std::function<void()> onClicked;

  void SetVisible(bool visible);
  bool visible() const;
  void SetAnchor(BannerAnchor anchor);
  void SetSize(Vec2 size);
  void SetServedBy(const std::string& servedBy);
  BannerAnchor anchor() const { return anchor_; }
  Vec2 size() const { return size_; }
  /// The banner on screen in pixels, from the bottom-left corner.
  ui::Rect ScreenRect() const;
  ui::Button* button() const;

 private:
  void Layout();

  std::string network_;
  BannerAnchor anchor_ = BannerAnchor::TopCenter;
  Vec2 size_{320.f, 50.f};
  Ref<GameObject> banner_;
  Ref<ui::Text> label_;
  Ref<ui::Text> servedBy_;
};

}  // namespace engine::sdk
