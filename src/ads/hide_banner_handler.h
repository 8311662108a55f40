#pragma once
// Banner hiding: a hide button over each banner on screen. The player closes a banner for a
// minute, paid with an interstitial (or a rewarded ad) when every interstitial request is
// served; the banner comes back on game time. The feature is taught once with a tutorial banner
// ("BannerTutorial"). The mediation adapters place the buttons when their banners load
// (ShowBannerHideBtn) and clear them when the banners fail or go (HideWithFailed). One handler
// per run: a second copy destroys its object.

#include <string>
#include <vector>

#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
namespace ui {
class RectTransform;
}
}  // namespace engine

/// One hide-button slot.
struct BannerPrompts {
  /// The MAX banner unit the slot covers; empty for the LevelPlay banner.
  std::string bannerId;
  /// The slot covers a banner now.
  bool IsSet = false;
  bool IsLevelPlayBanner = false;
  /// Scene-set: the rectangle laid over the banner, holding the hide button.
  engine::Ref<engine::ui::RectTransform> BtnContainer;

  static void Reflect(engine::Reflector<BannerPrompts>& r);
};

/// The hide button of one slot.
class HideBannerBtnController : public engine::Behaviour {
 public:
  /// The slot index, written when the slot is placed.
  int RefNo = 0;

  void HideBannerBtn();

  static void Reflect(engine::Reflector<HideBannerBtnController>& r);
};

class HideBannerHandler : public engine::Behaviour {
 public:
  /// Outside the tutorial the adapters' density-independent sizes are drawn three times larger:
  /// the handler's canvas counts three units to one density-independent unit.
  static constexpr float kDensityMultiplier = 3.f;
  static constexpr float kTutorialWidth = 800.f;
  static constexpr float kTutorialHeight = 110.f;
  static constexpr float kPhoneBannerWidth = 320.f;
  static constexpr float kTabletBannerWidth = 468.f;
  static constexpr float kWaitSeconds = 60.f;
  static constexpr float kTutorialWaitSeconds = 30.f;
  /// Between letting banner requests through again and asking for the banner.
  static constexpr float kReturnDelay = 0.5f;
  static constexpr const char* kHideEvent = "Hide_Banner";
  static constexpr const char* kHideRewardedEvent = "Hide_Banner_RV";

  /// The live handler; null while none exists.
  static HideBannerHandler* Instance();

  /// Scene-set: shown in place of a real banner during the tutorial.
  engine::Ref<engine::ui::RectTransform> ToturialBannerImage;
  /// Scene-set: hidden whenever a banner is hidden and while the feature is off.
  engine::Ref<engine::GameObject> HideBannerPrompt;
  /// Scene-set: slot 0 for a single, left or LevelPlay banner; slot 1 for the right banner of a
  /// MAX pair.
  std::vector<BannerPrompts> bannerContainers;
  engine::Ref<engine::GameObject> TutorialBanner;
  engine::Ref<engine::GameObject> TutorialConfirm;
  /// The next hide is paid with a rewarded ad instead of an interstitial.
  bool IsRewardedTimer = false;
  float m_Width = 0.f;
  float m_Height = 0.f;
  /// Seconds of game time until a hidden banner returns.
  float waitTime = kWaitSeconds;
  /// The slot the player last used.
  int refNo = 0;
  /// The slot chosen by the last placement.
  int count = 0;
  float ScreenDensityMultiplier = kDensityMultiplier;
  bool isTutorial = false;

  void Awake() override;

  void ShowTutorial();
  void TutorialComplete();
  /// Lays a slot's container over a banner that loaded. `screenDensity` is not used: the
  /// handler's canvas follows the screen density itself.
  void ShowBannerHideBtn(float screenDensity, float width, float height, bool IsLevelPlay,
                         const std::string& id, bool IsDualBanner);
  /// Clears every LevelPlay slot; with `destroyBanner` also destroys the LevelPlay banner.
  void HideWithFailed(bool destroyBanner);
  /// Clears every slot of MAX unit `adUnitId`; with `destroyBanner` also destroys that unit.
  void HideWithFailed(const std::string& adUnitId, bool destroyBanner);
  /// A unit id alone would silently pick the LevelPlay overload.
  void HideWithFailed(const char*) = delete;
  /// The hide button of slot `refNo` was used.
  void HideBannerBtn();
  /// Hides the banner of slot `refNo`, paid with a rewarded ad when `isRewarded`.
  void HideBanner(bool isRewarded);

  static void Reflect(engine::Reflector<HideBannerHandler>& r);

 private:
  /// The feature is switched on for this game (Adds::CanShowBannerHideBtn).
  static bool Enabled();
  BannerPrompts* Slot(int index);
  void HideAllContainers();
  void ClearSlot(BannerPrompts& slot);
  void GetBannerWidthAndHeight(float width, float height);
  void SetBannerContainers(int index, bool IsLevelPlay, const std::string& id, bool IsDualBanner);
  void FitCanvasToDensity();
  void ResetBanner(bool isToturial);
  engine::Routine ReturnBanner(bool left);
};
