// The bot's part with ads: a full-screen ad that comes up while it plays (a network's test ad or
// an in-house interstitial) is closed as a person closes it, by clicking its close button once it
// offers one; a rewarded ad runs until its reward is earned first. An ad that never offers its
// close is what a player would report, and is logged as an error.

#include <fmt/format.h>

#include <algorithm>

#include "ads/ad_loading_prompt.h"
#include "ads/in_house_ads.h"
#include "main/autoplay.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"

namespace orchard {

using engine::Log;

namespace {

/// How often the bot looks for an ad to close, in seconds of real time: a click takes two frames
/// to land.
constexpr double kLookSeconds = 0.25;

/// The close of an in-house full-screen slot: a shown button whose click hides the slot.
engine::ui::Button* InHouseClose() {
  for (engine::ui::Button* b : engine::FindObjectsOfType<engine::ui::Button>()) {
    if (!b->gameObject()->activeInHierarchy() || !b->IsInteractable()) continue;
    for (const auto& call : b->onClick.persistentCalls()) {
      if (call.methodName == "HideInhouseAd") return b;
    }
  }
  return nullptr;
}

}  // namespace

bool Autoplay::AdInTheWay() {
  const AdLoadingPrompt* prompt = AdLoadingPrompt::Instance();
  const engine::GameObject* loading = prompt ? prompt->Panel.Get() : nullptr;
  return (loading && loading->activeInHierarchy()) ||
         engine::FindObjectOfType<engine::sdk::FullscreenAdOverlay>() != nullptr ||
         InHouseAds::IsShowing(InHouseSlot::InHouseAd) || InHouseAds::IsShowing(InHouseSlot::Big);
}

void Autoplay::WatchAds() {
  const double now = engine::Time::realtimeSinceStartup;
  if (AdInTheWay()) lastAdSeen_ = now;
  if (now < nextAdLook_) return;
  nextAdLook_ = now + kLookSeconds;

  auto* ad = engine::FindObjectOfType<engine::sdk::FullscreenAdOverlay>();
  if (ad == nullptr) {
    adUpSince_.reset();
    if (engine::ui::Button* close = InHouseClose(); close && engine::ui::Click(*close)) {
      ++tally_.adsClosed;
      Log::Info("Autoplay: closing the in-house ad");
    }
    return;
  }
  if (!adUpSince_) adUpSince_ = now;
  const bool done = ad->isRewarded() ? ad->rewardEarned() : ad->canClose();
  engine::ui::Button* close = ad->closeButton();
  if (done && close && engine::ui::Click(*close)) {
    ++tally_.adsClosed;
    Log::Info("Autoplay: closing the test ad ({} {})", ad->look().network, ad->look().format);
    adUpSince_.reset();
    return;
  }
  const double allowed =
      std::max(ad->look().closeDelay, ad->look().rewardSeconds) + kAdGraceSeconds;
  if (now - *adUpSince_ > allowed && !adReported_) {
    adReported_ = true;
    Log::Error("Autoplay: the {} {} ad offers no close after {:.0f} s", ad->look().network,
               ad->look().format, now - *adUpSince_);
  }
}

}  // namespace orchard
