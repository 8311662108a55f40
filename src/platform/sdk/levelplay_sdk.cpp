/*
 * Presents simulated LevelPlay ads through the agent and event objects of the SDK's interface. All
 * of it works on one LevelPlayState per engine; the agent itself is a thin front. Init posts a
 * delayed answer that sets initialized, and until then the load calls pass the failure from
 * Refusal() to the ad unit. The units report back through hooks, which build the info or error
 * object and emit the matching event. Fullscreen units also take HoldGame as their on-screen
 * callback, which stops and restores time and audio when SetPauseGame is on.
 */
#include "platform/sdk/levelplay_sdk.h"

#include <fmt/format.h>

#include <map>
#include <memory>

#include "platform/audio/audio_listener.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/sdk/ad_network_ad_unit.h"
#include "platform/sdk/max_sdk.h"

namespace engine::sdk {
namespace {

constexpr AdNetwork kNetwork = AdNetwork::LevelPlay;
constexpr const char* kPluginVersion = "7.9.0-standin";

// One engine's LevelPlay state.
class LevelPlayState final : public EngineSystem {
 public:
  static constexpr int kOrder = -46;

  IronSourceAgent agent;
  IronSourceEvents events;
  // The hooks hold references to this and the next two members. Members are destroyed in reverse
  // order, so the units declared below go before the events they point at.
  IronSourceInterstitialEvents interstitialEvents;
  IronSourceRewardedVideoEvents rewardedEvents;
  IronSourceBannerEvents bannerEvents;
  bool initializing = false;
  bool initialized = false;
  bool applicationPaused = false;
  bool pauseGame = false;
  // True while savedTimeScale and savedAudioPause hold the game's own values; they mean nothing
  // otherwise.
  bool holding = false;
  float savedTimeScale = 1.f;
  bool savedAudioPause = false;
  std::string appKey;
  std::map<std::string, std::string> metaData;
  std::unique_ptr<FullscreenAdUnit> interstitial;
  std::unique_ptr<FullscreenAdUnit> rewarded;
  std::unique_ptr<BannerAdUnit> banner;
  bool bannerShown = true;
  // Set by the interstitial and rewarded show calls and read when an event is built, so it is the
  // latest request's name, not one stored per ad.
  std::string placement;
};

LevelPlayState& State() { return Engine::Current().System<LevelPlayState>(); }

std::string_view UnitName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "interstitial";
    case AdFormat::Rewarded:
      return "rewarded_video";
    case AdFormat::Banner:
      return "banner";
  }
  return "";
}

IronSourceAdInfo MakeInfo(AdFormat format, const LoadOutcome& ad) {
  IronSourceAdInfo info;
  info.auctionId = "test-auction";
  info.adUnit = std::string(UnitName(format));
  info.adNetwork = ad.servedBy;
  info.instanceName = "Bidding";
  info.instanceId = "0";
  info.country = AdNetworkSimulator::Get().config().country;
  info.revenue = ad.revenue;
  info.precision = "BID";
  return info;
}

IronSourceImpressionData MakeImpression(AdFormat format, const LoadOutcome& ad) {
  IronSourceImpressionData d;
  d.auctionId = "test-auction";
  d.adUnit = d.adFormat = std::string(UnitName(format));
  d.country = AdNetworkSimulator::Get().config().country;
  d.placement = State().placement;
  d.adNetwork = ad.servedBy;
  d.instanceName = "Bidding";
  d.instanceId = "0";
  d.revenue = ad.revenue;
  d.precision = "BID";
  return d;
}

IronSourceError MakeError(const AdError& e) { return {e.code, e.message}; }

IronSourcePlacement MakePlacement() {
  // An empty placement falls back to a default name, and the reward is always one "Virtual Item".
  return {State().placement.empty() ? "DefaultRewardedVideo" : State().placement, "Virtual Item",
          1};
}

// An empty result means there is no reason to refuse the load. It is evaluated at the call, so a
// load made before init completes carries NotInitialized even if init finishes a moment later.
std::optional<AdFailure> Refusal() {
  if (!State().initialized) return AdFailure::NotInitialized;
  return std::nullopt;
}

void HoldGame(bool hold) {
  LevelPlayState& s = State();
  // The release follows the hold, not the setting: turned off while an ad shows, the game must
  // still come back; turned on while one shows, there is nothing of the game's to restore.
  if (hold) {
    // Without the holding test a second hold would save the frozen values: at a time scale of 0.5
    // the first hold saves 0.5 and sets 0, the second would save 0, and the release would leave
    // the game stopped.
    if (!s.pauseGame || s.holding) return;
    s.holding = true;
    s.savedTimeScale = Time::timeScale;
    s.savedAudioPause = AudioListener::pause;
    Time::timeScale = 0.f;
    AudioListener::pause = true;
  } else if (s.holding) {
    s.holding = false;
    // Puts back the values from before the ad, so changes made to either while it showed are lost.
    Time::timeScale = s.savedTimeScale;
    AudioListener::pause = s.savedAudioPause;
  }
}

// Built on first use and then kept, so the hooks are wired once and hold for every later load and
// show.
FullscreenAdUnit& Interstitial() {
  LevelPlayState& s = State();
  if (s.interstitial) return *s.interstitial;
  s.interstitial =
      std::make_unique<FullscreenAdUnit>(kNetwork, AdFormat::Interstitial, "interstitial");
  AdUnitHooks& h = s.interstitial->hooks;
  auto& ev = s.interstitialEvents;
  constexpr AdFormat f = AdFormat::Interstitial;
  h.loaded = [&ev](const LoadOutcome& ad) { ev.onAdReadyEvent.Emit(MakeInfo(f, ad)); };
  h.loadFailed = [&ev](const AdError& e) { ev.onAdLoadFailedEvent.Emit(MakeError(e)); };
  h.displayed = [&ev](const LoadOutcome& ad) {
    ev.onAdOpenedEvent.Emit(MakeInfo(f, ad));
    ev.onAdShowSucceededEvent.Emit(MakeInfo(f, ad));
    State().events.onImpressionDataReadyEvent.Emit(MakeImpression(f, ad));
  };
  h.displayFailed = [&ev](const AdError& e, const LoadOutcome& ad) {
    ev.onAdShowFailedEvent.Emit(MakeError(e), MakeInfo(f, ad));
  };
  h.clicked = [&ev](const LoadOutcome& ad) { ev.onAdClickedEvent.Emit(MakeInfo(f, ad)); };
  h.hidden = [&ev](const LoadOutcome& ad) { ev.onAdClosedEvent.Emit(MakeInfo(f, ad)); };
  s.interstitial->onScreen = HoldGame;
  return *s.interstitial;
}

// Follows the pattern of Interstitial(), but with a reward hook and no separate show-succeeded
// event.
FullscreenAdUnit& Rewarded() {
  LevelPlayState& s = State();
  if (s.rewarded) return *s.rewarded;
  s.rewarded = std::make_unique<FullscreenAdUnit>(kNetwork, AdFormat::Rewarded, "rewardedvideo");
  AdUnitHooks& h = s.rewarded->hooks;
  auto& ev = s.rewardedEvents;
  constexpr AdFormat f = AdFormat::Rewarded;
  h.loaded = [&ev](const LoadOutcome& ad) { ev.onAdAvailableEvent.Emit(MakeInfo(f, ad)); };
  // The unavailable event carries no arguments, so the error's code and message are dropped here.
  h.loadFailed = [&ev](const AdError&) { ev.onAdUnavailableEvent.Emit(); };
  h.displayed = [&ev](const LoadOutcome& ad) {
    ev.onAdOpenedEvent.Emit(MakeInfo(f, ad));
    State().events.onImpressionDataReadyEvent.Emit(MakeImpression(f, ad));
  };
  h.displayFailed = [&ev](const AdError& e, const LoadOutcome& ad) {
    ev.onAdShowFailedEvent.Emit(MakeError(e), MakeInfo(f, ad));
  };
  h.clicked = [&ev](const LoadOutcome& ad) {
    ev.onAdClickedEvent.Emit(MakePlacement(), MakeInfo(f, ad));
  };
  h.rewarded = [&ev](const LoadOutcome& ad) {
    ev.onAdRewardedEvent.Emit(MakePlacement(), MakeInfo(f, ad));
  };
  h.hidden = [&ev](const LoadOutcome& ad) { ev.onAdClosedEvent.Emit(MakeInfo(f, ad)); };
  s.rewarded->onScreen = HoldGame;
  return *s.rewarded;
}

}  // namespace

std::string IronSourceError::ToString() const {
  return fmt::format("code: {}, description: {}", code_, description_);
}

std::string IronSourceAdInfo::ToString() const {
  return fmt::format(
      "IronSourceAdInfo {{auctionId='{}', adUnit='{}', country='{}', ab='{}', "
      "segmentName='{}', adNetwork='{}', instanceName='{}', instanceId='{}', revenue={}, "
      "precision='{}', encryptedCPM='{}'}}",
      auctionId, adUnit, country, ab, segmentName, adNetwork, instanceName, instanceId, revenue,
      precision, encryptedCPM);
}

std::string IronSourcePlacement::ToString() const {
  return fmt::format("{} : {} : {}", placementName, rewardName, rewardAmount);
}

// Revenue is optional: an unset one prints as null, which keeps it apart from a real 0.
std::string IronSourceImpressionData::ToString() const {
  return fmt::format(
      "IronSourceImpressionData{{auctionId='{}', adFormat='{}', country='{}', "
      "adNetwork='{}', revenue={}, precision='{}'}}",
      auctionId, adFormat, country, adNetwork,
      revenue ? fmt::format("{}", *revenue) : std::string("null"), precision);
}

const IronSourceBannerSize IronSourceBannerSize::BANNER{"BANNER", 320, 50};
const IronSourceBannerSize IronSourceBannerSize::LARGE{"LARGE", 320, 90};
const IronSourceBannerSize IronSourceBannerSize::RECTANGLE{"RECTANGLE", 300, 250};
// The zero size is a placeholder; LoadBanner recognises SMART by its description and picks the
// size for the device.
const IronSourceBannerSize IronSourceBannerSize::SMART{"SMART", 0, 0};

// This and the event getters return members of the current engine's state, so fetch them again
// after a change of engine.
IronSourceAgent& IronSource::Agent() { return State().agent; }
std::string IronSource::pluginVersion() { return kPluginVersion; }
IronSourceEvents& IronSourceEvents::Get() { return State().events; }
IronSourceInterstitialEvents& IronSourceInterstitialEvents::Get() {
  return State().interstitialEvents;
}
IronSourceRewardedVideoEvents& IronSourceRewardedVideoEvents::Get() {
  return State().rewardedEvents;
}
IronSourceBannerEvents& IronSourceBannerEvents::Get() { return State().bannerEvents; }

void IronSourceAgent::Init(const std::string& appKey) {
  Init(appKey, {IronSourceAdUnits::REWARDED_VIDEO, IronSourceAdUnits::INTERSTITIAL,
                IronSourceAdUnits::BANNER});
}

// The unit list is ignored, so interstitial, rewarded and banner all come up whichever are named.
void IronSourceAgent::Init(const std::string& appKey, const std::vector<std::string>&) {
  LevelPlayState& s = State();
  // A failed init clears initializing and leaves initialized false, so calling Init again after a
  // failure tries afresh.
  if (s.initializing || s.initialized) return;
  auto& sim = AdNetworkSimulator::Get();
  if (appKey.empty()) {
    Log::Error("LevelPlay: init with an empty app key; the SDK stays uninitialised");
    sim.SetState(kNetwork, "init failed: empty app key");
    return;
  }
  s.initializing = true;
  s.appKey = appKey;
  sim.SetState(kNetwork, "initialising");
  SdkDispatcher::Get().PostAfter(sim.config().network(kNetwork).initSeconds, [] {
    LevelPlayState& s = State();
    s.initializing = false;
    auto& sim = AdNetworkSimulator::Get();
    // Reachability is read when the delay ends, so a change made while initialising counts. A
    // failure emits no event; it shows only in the log and the simulator's state.
    if (sim.IsUnreachable(kNetwork)) {
      const AdError e = sim.ErrorFor(kNetwork, AdFailure::NoConnection);
      Log::Warning("LevelPlay: init failed ({} {})", e.code, e.message);
      sim.SetState(kNetwork, fmt::format("init failed {} {}", e.code, e.message));
      return;
    }
    // Set before the event goes out, so a handler can start loading ads straight away.
    s.initialized = true;
    sim.SetState(kNetwork, "initialised");
    s.events.onSdkInitializationCompletedEvent.Emit();
  });
}

bool IronSourceAgent::IsInitialized() const { return State().initialized; }

const std::string& IronSourceAgent::appKey() const { return State().appKey; }

void IronSourceAgent::ValidateIntegration() {
  Log::Info("LevelPlay: integration of the {} stand-in is complete (test ads only)",
            kPluginVersion);
}

void IronSourceAgent::SetMetaData(const std::string& key, const std::string& value) {
  State().metaData[key] = value;
}

std::string IronSourceAgent::GetMetaData(const std::string& key) const {
  const auto& m = State().metaData;
  auto it = m.find(key);
  return it == m.end() ? std::string() : it->second;
}

void IronSourceAgent::OnApplicationPause(bool isPaused) {
  State().applicationPaused = isPaused;
  AdNetworkSimulator::Get().SetApplicationPaused(kNetwork, isPaused);
}

bool IronSourceAgent::applicationPaused() const { return State().applicationPaused; }

void IronSourceAgent::SetPauseGame(bool pause) { State().pauseGame = pause; }

void IronSourceAgent::LoadInterstitial() { Interstitial().Load(Refusal()); }
bool IronSourceAgent::IsInterstitialReady() { return Interstitial().IsReady(); }
void IronSourceAgent::ShowInterstitial(const std::string& placementName) {
  // Stored before Show, because the events that follow read the placement from the state.
  State().placement = placementName;
  Interstitial().Show();
}

void IronSourceAgent::LoadRewardedVideo() { Rewarded().Load(Refusal()); }
bool IronSourceAgent::IsRewardedVideoAvailable() { return Rewarded().IsReady(); }
void IronSourceAgent::ShowRewardedVideo(const std::string& placementName) {
  State().placement = placementName;
  Rewarded().Show();
}

void IronSourceAgent::LoadBanner(const IronSourceBannerSize& size,
                                 IronSourceBannerPosition position, const std::string&) {
  LevelPlayState& s = State();
  Vec2 dims(static_cast<float>(size.width), static_cast<float>(size.height));
  // SMART becomes 728 by 90 on a tablet and 320 by 50 elsewhere; other sizes are used as given.
  if (size.description == "SMART") {
    dims = MaxSdkUtils::IsTablet() ? Vec2(728.f, 90.f) : Vec2(320.f, 50.f);
  }
  const BannerAnchor anchor = position == IronSourceBannerPosition::TOP
                                  ? BannerAnchor::TopCenter
                                  : BannerAnchor::BottomCenter;
  // Each call builds a fresh unit, and the assignment destroys the previous banner, so there is at
  // most one.
  s.banner = std::make_unique<BannerAdUnit>(kNetwork, "banner", anchor, dims);
  s.bannerShown = true;
  AdUnitHooks& h = s.banner->hooks;
  auto& ev = s.bannerEvents;
  constexpr AdFormat f = AdFormat::Banner;
  h.loaded = [&ev](const LoadOutcome& ad) { ev.onAdLoadedEvent.Emit(MakeInfo(f, ad)); };
  h.loadFailed = [&ev](const AdError& e) { ev.onAdLoadFailedEvent.Emit(MakeError(e)); };
  h.displayed = [](const LoadOutcome& ad) {
    State().events.onImpressionDataReadyEvent.Emit(MakeImpression(f, ad));
  };
  // A click emits clicked, screen presented and screen dismissed back to back with the same info;
  // nothing waits between the last two.
  h.clicked = [&ev](const LoadOutcome& ad) {
    const IronSourceAdInfo info = MakeInfo(f, ad);
    ev.onAdClickedEvent.Emit(info);
    ev.onAdScreenPresentedEvent.Emit(info);
    ev.onAdScreenDismissedEvent.Emit(info);
  };
  // Load comes last, so the hooks are in place for whatever it reports, and the new banner is
  // already marked as shown even if the previous one was hidden.
  s.banner->SetShown(true);
  s.banner->Load(Refusal());
}

void IronSourceAgent::DestroyBanner() { State().banner.reset(); }

void IronSourceAgent::DisplayBanner() {
  // Without a banner this does nothing, and the request is not remembered for a later LoadBanner.
  if (auto& b = State().banner) b->SetShown(true);
}

void IronSourceAgent::HideBanner() {
  if (auto& b = State().banner) b->SetShown(false);
}

}  // namespace engine::sdk
