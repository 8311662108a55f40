/*
 * Puts a hide button over a banner and, once it is tapped, removes the banner for a while before
 * asking for it back. ShowBannerHideBtn chooses and fills a slot; a tap sets refNo and runs
 * through HideBannerBtn to ResetBanner, which starts ReturnBanner. HideWithFailed frees slots
 * whose banner failed or was removed elsewhere. The slots in bannerContainers are shared by all
 * these paths: index 0 serves a single or left banner, index 1 the right one of a pair.
 */
#include "ads/hide_banner_handler.h"

#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/ads_manager.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "shell/settings_keys.h"

using namespace engine;

namespace {

// A function-local static is built on first use, so it is ready whatever the order of static
// initialisation.
engine::Ref<HideBannerHandler>& LiveHandler() {
  static engine::Ref<HideBannerHandler> handler;
  return handler;
}

bool TutorialDone() { return SettingsKeys::kBannerTutorial.Get() == 1; }

// An unset or destroyed reference is skipped, so a scene may leave these objects out.
void SetActive(const Ref<GameObject>& go, bool active) {
  if (GameObject* g = go.Get()) g->SetActive(active);
}

void SetActive(const Ref<ui::RectTransform>& rect, bool active) {
  if (ui::RectTransform* r = rect.Get()) r->gameObject()->SetActive(active);
}

// With both anchors on one point, sizeDelta is the element's full size, and the equal pivot makes
// it grow from that point.
void AnchorAt(ui::RectTransform& rect, Vec2 point) {
  rect.anchorMin = rect.anchorMax = rect.pivot = point;
}

constexpr Vec2 kTopCentre{0.5f, 1.f};
constexpr Vec2 kTopLeft{0.f, 1.f};

}  // namespace

// ---- BannerPrompts and the button ----

void BannerPrompts::Reflect(Reflector<BannerPrompts>& r) {
  r.Field("bannerId", &BannerPrompts::bannerId);
  r.Field("IsSet", &BannerPrompts::IsSet);
  r.Field("IsLevelPlayBanner", &BannerPrompts::IsLevelPlayBanner);
  r.Field("BtnContainer", &BannerPrompts::BtnContainer);
}

void HideBannerBtnController::HideBannerBtn() {
  HideBannerHandler* handler = HideBannerHandler::Instance();
  if (!handler) return;
  // The slot number has to be stored before the call, because ResetBanner finds its slot through
  // refNo.
  handler->refNo = RefNo;
  handler->HideBannerBtn();
}

void HideBannerBtnController::Reflect(Reflector<HideBannerBtnController>& r) {
  r.Field("RefNo", &HideBannerBtnController::RefNo);
  r.Method("HideBannerBtn", &HideBannerBtnController::HideBannerBtn);
}

// ---- The handler ----

HideBannerHandler* HideBannerHandler::Instance() { return LiveHandler().Get(); }

void HideBannerHandler::Awake() {
  // A later copy destroys its whole game object and leaves the live handler in place.
  if (HideBannerHandler* live = Instance(); live && live != this) {
    Destroy(gameObject());
    return;
  }
  LiveHandler() = this;
  if (transform()->parent() == nullptr) DontDestroyOnLoad(gameObject());
  FitCanvasToDensity();
}

bool HideBannerHandler::Enabled() {
  const Adds* adds = Adds::Instance();
  // Missing settings count as switched off.
  return adds && adds->CanShowBannerHideBtn == Adds::Status::Yes;
}

BannerPrompts* HideBannerHandler::Slot(int index) {
  // An index outside the scene's list gives null, which callers must test.
  if (index < 0 || index >= static_cast<int>(bannerContainers.size())) return nullptr;
  return &bannerContainers[static_cast<std::size_t>(index)];
}

void HideBannerHandler::FitCanvasToDensity() {
  ui::Canvas* canvas = GetComponent<ui::Canvas>();
  if (!canvas || canvas->uiScaleMode != ui::ScaleMode::ConstantPixelSize) return;
  // Dividing here balances the multiplication in GetBannerWidthAndHeight: outside the tutorial, a
  // width of 320 at density 3 covers 320 × 3 = 960 pixels, whatever the multiplier is.
  canvas->constantScaleFactor = sdk::ScreenDensity() / kDensityMultiplier;
}

void HideBannerHandler::HideAllContainers() {
  for (BannerPrompts& slot : bannerContainers) SetActive(slot.BtnContainer, false);
}

void HideBannerHandler::ShowTutorial() {
  if (TutorialDone() || !Enabled()) return;
  if (AddsCalling* calling = AddsCalling::Instance()) {
    calling->HideBanner();
    // The tutorial banner stands in for the real one until the player hides it; its return
    // lets banner requests through again.
    calling->isBannerHiddenFromAd = true;
  }
  SetActive(ToturialBannerImage, true);
  SetActive(TutorialBanner, true);
  SetActive(TutorialConfirm, true);
  // Must be set before the button is shown, since GetBannerWidthAndHeight reads it to keep the
  // tutorial's own width and a multiplier of 1.
  isTutorial = true;
  // The main banner's id with no pair selects slot 0, anchored at the top centre.
  ShowBannerHideBtn(1.f, kTutorialWidth, kTutorialHeight, false, AddIds::AppLovinBannerId, false);
}

void HideBannerHandler::TutorialComplete() {
  // Storing 1 ends the tutorial for good and also lets the AppLovin adapter start driving the hide
  // buttons.
  SettingsKeys::kBannerTutorial.Set(1);
  isTutorial = false;
  SetActive(TutorialBanner, false);
  SetActive(TutorialConfirm, false);
  SetActive(ToturialBannerImage, false);
  ResetBanner(false);
}

void HideBannerHandler::ShowBannerHideBtn(float screenDensity, float width, float height,
                                          bool IsLevelPlay, const std::string& id,
                                          bool IsDualBanner) {
  (void)screenDensity;
  // With the feature off, buttons left from earlier banners are removed as well.
  if (!Enabled()) {
    SetActive(HideBannerPrompt, false);
    HideAllContainers();
    return;
  }
  // Slot 1 is taken only by a non-LevelPlay id that is neither empty nor the main unit's;
  // everything else uses slot 0.
  const bool rightOfPair = !IsLevelPlay && !id.empty() && id != AddIds::AppLovinBannerId;
  count = rightOfPair ? 1 : 0;
  FitCanvasToDensity();
  GetBannerWidthAndHeight(width, height);
  SetBannerContainers(count, IsLevelPlay, id, IsDualBanner);
}

void HideBannerHandler::GetBannerWidthAndHeight(float width, float height) {
  ScreenDensityMultiplier = isTutorial ? 1.f : kDensityMultiplier;
  const Adds* adds = Adds::Instance();
  if (!isTutorial && adds && adds->Banner != Adds::BannerType::TopBanner) {
    // Outside the tutorial and the top-banner layout, the caller's width gives way to the fixed
    // one for the device.
    width = Adds::isIpad() ? kTabletBannerWidth : kPhoneBannerWidth;
  }
  m_Width = width * ScreenDensityMultiplier;
  m_Height = height * ScreenDensityMultiplier;
}

void HideBannerHandler::SetBannerContainers(int index, bool IsLevelPlay, const std::string& id,
                                            bool IsDualBanner) {
  BannerPrompts* slot = Slot(index);
  ui::RectTransform* container = slot ? slot->BtnContainer.Get() : nullptr;
  if (!container) {
    Log::Warning("No hide-button container for banner slot {}", index);
    return;
  }
  // A LevelPlay banner is centred even when a pair is asked for, because it stands alone. In a
  // pair only slot 0 is anchored here; slot 1 keeps the anchors it already has.
  if (!IsDualBanner || IsLevelPlay) {
    AnchorAt(*container, kTopCentre);
    if (ui::RectTransform* image = ToturialBannerImage.Get()) AnchorAt(*image, kTopCentre);
  } else if (index == 0) {
    AnchorAt(*container, kTopLeft);
  }
  Log::Info("Width :{}  Height :{}", m_Width, m_Height);
  container->anchoredPosition = Vec2(0.f);
  container->sizeDelta = Vec2(m_Width, m_Height);
  container->gameObject()->SetActive(true);
  // The slot records its banner only when the container has a button, since RefNo on that button
  // is what leads a tap back to the slot.
  if (auto* button =
          container->gameObject()->GetComponentInChildren<HideBannerBtnController>(true)) {
    button->RefNo = index;
    slot->IsLevelPlayBanner = IsLevelPlay;
    slot->bannerId = id;
    slot->IsSet = true;
  }
}

// The id and the LevelPlay mark stay as they are; callers that need them emptied do so themselves.
void HideBannerHandler::ClearSlot(BannerPrompts& slot) {
  slot.IsSet = false;
  SetActive(slot.BtnContainer, false);
}

void HideBannerHandler::HideWithFailed(bool destroyBanner) {
  for (BannerPrompts& slot : bannerContainers) {
    // This form frees only LevelPlay slots; the one taking a unit id skips them, so neither
    // network's failure disturbs the other's button.
    if (!slot.IsLevelPlayBanner) continue;
    ClearSlot(slot);
    // Destroying the banner calls back here; the slot is already free by then.
    slot.bannerId.clear();
    slot.IsLevelPlayBanner = false;
    if (destroyBanner) {
      if (AddsCalling* calling = AddsCalling::Instance()) calling->HideBannerWithID(true, "");
    }
  }
}

void HideBannerHandler::HideWithFailed(const std::string& adUnitId, bool destroyBanner) {
  // The id may be a slot's own, which is emptied below.
  const std::string unit = adUnitId;
  for (BannerPrompts& slot : bannerContainers) {
    // If no slot holds the unit, nothing is freed and no removal is requested, even with
    // destroyBanner set.
    if (slot.IsLevelPlayBanner || slot.bannerId != unit) continue;
    ClearSlot(slot);
    slot.bannerId.clear();
    if (destroyBanner) {
      if (AddsCalling* calling = AddsCalling::Instance()) calling->HideBannerWithID(false, unit);
    }
  }
}

void HideBannerHandler::HideBannerBtn() {
  // Until the tutorial is finished, a tap completes it instead of counting as an ordinary hide.
  if (!TutorialDone()) {
    TutorialComplete();
    return;
  }
  // A tap on the button is priced as an interstitial; HideBanner lets its caller choose the
  // rewarded ad instead.
  IsRewardedTimer = false;
  ResetBanner(false);
}

void HideBannerHandler::HideBanner(bool isRewarded) {
  IsRewardedTimer = isRewarded;
  ResetBanner(false);
}

void HideBannerHandler::ResetBanner(bool isToturial) {
  SetActive(HideBannerPrompt, false);
  BannerPrompts* slot = Slot(refNo);
  // An unknown slot ends here: no banner is removed, no ad is requested and no return is
  // scheduled.
  if (!slot) {
    Log::Warning("Hide button of unknown banner slot {}", refNo);
    return;
  }
  SetActive(slot->BtnContainer, false);
  slot->IsSet = false;
  AddsCalling* calling = AddsCalling::Instance();
  if (calling) {
    // Raised before the removal, so the banner already counts as hidden while the adapters take it
    // down.
    calling->isBannerHiddenFromAd = true;
    // A copy: removing the banner clears its slot again through the adapter.
    const std::string unit = slot->bannerId;
    calling->HideBannerWithID(slot->IsLevelPlayBanner, unit);
  }
  if (isToturial) {
    waitTime = kTutorialWaitSeconds;
  } else {
    waitTime = kWaitSeconds;
    const Adds* adds = Adds::Instance();
    // At other percentages the banner is hidden without an ad or an event.
    if (adds && adds->Ads == Adds::AdsPercentage::P100) {
      if (IsRewardedTimer) {
        AdsManager::Analytics(kHideRewardedEvent);
        AdsManager::Rewarded_Ad();
      } else {
        AdsManager::Analytics(kHideEvent);
        AdsManager::Interstitial_Ad();
      }
    }
  }
  // The side is passed by value because another tap may change refNo before the banner returns.
  StartRoutine(ReturnBanner(refNo == 0));
}

Routine HideBannerHandler::ReturnBanner(bool left) {
  co_await Wait(waitTime);
  AddsCalling* calling = AddsCalling::Instance();
  // Lowered before the second wait, so banner requests are open again by the time this routine
  // makes its own.
  if (calling) calling->isBannerHiddenFromAd = false;
  co_await Wait(kReturnDelay);
  // Fetched again because the object may have gone during the wait.
  calling = AddsCalling::Instance();
  if (!calling) co_return;
  const Adds* adds = Adds::Instance();
  // The layout is read at return time, not at the tap. In a pair only the hidden side is
  // requested, which leaves its partner alone; other layouts, including an undecided hybrid, use
  // the general request.
  const bool dualPair = adds && adds->Banner == Adds::BannerType::SmartBanner &&
                        adds->smartType == Adds::SmartType::Dual;
  if (!dualPair) {
    calling->ShowBanner();
  } else if (left) {
    calling->ShowBannerLeft();
  } else {
    calling->ShowBannerRight();
  }
}

void HideBannerHandler::Reflect(Reflector<HideBannerHandler>& r) {
  r.Field("ToturialBannerImage", &HideBannerHandler::ToturialBannerImage);
  r.Field("HideBannerPrompt", &HideBannerHandler::HideBannerPrompt);
  // The order in the scene data matters: element 0 is the single or left slot, element 1 the right
  // one.
  r.Field("bannerContainers", &HideBannerHandler::bannerContainers);
  r.Field("TutorialBanner", &HideBannerHandler::TutorialBanner);
  r.Field("TutorialConfirm", &HideBannerHandler::TutorialConfirm);
  r.Method("ShowTutorial", &HideBannerHandler::ShowTutorial);
  r.Method("TutorialComplete", &HideBannerHandler::TutorialComplete);
  r.Method("HideBannerBtn", &HideBannerHandler::HideBannerBtn);
  r.Method("HideBanner", &HideBannerHandler::HideBanner);
}

ORCHARD_REGISTER_TYPE(BannerPrompts, "BannerPrompts")
ORCHARD_REGISTER_TYPE(HideBannerBtnController, "HideBannerBtnController")
ORCHARD_REGISTER_TYPE(HideBannerHandler, "HideBannerHandler")
