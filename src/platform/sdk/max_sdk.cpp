/*
 * Turns static SDK calls into work on simulated ad units, and turns what those units report back
 * into the signals the game listens to. A load finds or creates the unit for an id, wires its
 * hooks to the event group of its format, and hands it a refusal reason when the id is empty or
 * initialisation has not finished. The hooks later emit load, display, click and hide results,
 * with ad data built from the load outcome. The key, flags, signals and units sit together in one
 * engine system, so a full-screen show finds the unit that an earlier load of the same id and
 * format left there.
 */
#include "platform/sdk/max_sdk.h"

#include <fmt/format.h>

#include <cmath>
#include <map>
#include <memory>

#include "platform/app/application.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/sdk/ad_network_ad_unit.h"
#include "platform/sdk/ad_network_debugger.h"
#include "platform/view/screen.h"

namespace engine::sdk {
namespace {

constexpr AdNetwork kNetwork = AdNetwork::AppLovinMax;

// One engine's MAX state.
class MaxSdkState final : public EngineSystem {
 public:
  static constexpr int kOrder = -48;

  Signal<MaxSdkBase::SdkConfiguration> initialized;
  MaxSdkCallbacks::FullscreenEvents interstitialEvents;
  MaxSdkCallbacks::RewardedEvents rewardedEvents;
  MaxSdkCallbacks::BannerEvents bannerEvents;
  std::string sdkKey;
  bool initializing = false;
  bool initializedFlag = false;
  // Hooks inside these units hold references to the event groups above. Members are destroyed in
  // reverse order, so keeping the units declared after the signals means no hook outlives what it
  // refers to. Interstitial and rewarded units have separate maps, so one id used for both formats
  // gives two independent units.
  std::map<std::string, std::unique_ptr<FullscreenAdUnit>> interstitials, rewardeds;
  std::map<std::string, std::unique_ptr<BannerAdUnit>> banners;
};

MaxSdkState& State() { return Engine::Current().System<MaxSdkState>(); }

std::string_view MaxFormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial:
      return "INTER";
    case AdFormat::Rewarded:
      return "REWARDED";
    case AdFormat::Banner:
      return "BANNER";
  }
  return "";
}

MaxSdkBase::AdInfo MakeInfo(const std::string& unit, AdFormat format, const LoadOutcome& ad,
                            const std::string& placement = {}) {
  MaxSdkBase::AdInfo info;
  info.AdUnitIdentifier = unit;
  info.AdFormat = std::string(MaxFormatName(format));
  info.NetworkName = ad.servedBy;
  info.NetworkPlacement = fmt::format("test-{}", ad.servedBy);
  info.Placement = placement;
  info.CreativeIdentifier = "test-creative";
  info.Revenue = ad.revenue;
  info.RevenuePrecision = "exact";
  // The outcome's latency is in seconds, so 0.35 becomes 350 ms, rounded to the nearest whole
  // number.
  info.LatencyMillis = std::lround(ad.latency * 1000.0);
  return info;
}

MaxSdkBase::ErrorInfo MakeError(const AdError& e) {
  MaxSdkBase::ErrorInfo info;
  // The number is carried over unchanged, so a code without a named enumerator still reaches the
  // game and the log with its original value.
  info.Code = static_cast<MaxSdkBase::ErrorCode>(e.code);
  info.Message = e.message;
  return info;
}

// The reason a load must not go ahead, or nullopt when it may. The empty id is tested first, so an
// empty id before initialisation is reported as an invalid unit and not as an uninitialised SDK.
std::optional<AdFailure> Refusal(const std::string& unit) {
  if (unit.empty()) return AdFailure::InvalidAdUnit;
  if (!State().initializedFlag) return AdFailure::NotInitialized;
  return std::nullopt;
}

using UnitMap = std::map<std::string, std::unique_ptr<FullscreenAdUnit>>;

// Hooks are wired once, when an id is first used; later calls return the same unit with its state
// intact. The caller must pair `units`, `events` and `format` correctly, because the lambdas keep
// a reference to `events` for as long as the unit exists.
FullscreenAdUnit& Fullscreen(UnitMap& units, MaxSdkCallbacks::FullscreenEvents& events,
                             AdFormat format, const std::string& unit) {
  auto& slot = units[unit];
  if (slot) return *slot;
  slot = std::make_unique<FullscreenAdUnit>(kNetwork, format, unit);
  FullscreenAdUnit& u = *slot;
  AdUnitHooks& h = u.hooks;
  h.loaded = [&events, unit, format](const LoadOutcome& ad) {
    events.OnAdLoadedEvent.Emit(unit, MakeInfo(unit, format, ad));
  };
  h.loadFailed = [&events, unit](const AdError& e) {
    events.OnAdLoadFailedEvent.Emit(unit, MakeError(e));
  };
  h.displayed = [&events, unit, format](const LoadOutcome& ad) {
    events.OnAdDisplayedEvent.Emit(unit, MakeInfo(unit, format, ad));
    // Revenue is reported from the same hook, right after the display event, so a listener has
    // already handled the display when the payment arrives.
    events.OnAdRevenuePaidEvent.Emit(unit, MakeInfo(unit, format, ad));
  };
  h.displayFailed = [&events, unit, format](const AdError& e, const LoadOutcome& ad) {
    events.OnAdDisplayFailedEvent.Emit(unit, MakeError(e), MakeInfo(unit, format, ad));
  };
  h.clicked = [&events, unit, format](const LoadOutcome& ad) {
    events.OnAdClickedEvent.Emit(unit, MakeInfo(unit, format, ad));
  };
  if (format == AdFormat::Rewarded) {
    // The downcast is valid only because callers pass the RewardedEvents object together with the
    // Rewarded format. Passing a plain FullscreenEvents with that format would be undefined
    // behaviour.
    auto& rewarded = static_cast<MaxSdkCallbacks::RewardedEvents&>(events);
    h.rewarded = [&rewarded, unit](const LoadOutcome& ad) {
      rewarded.OnAdReceivedRewardEvent.Emit(unit, MaxSdkBase::Reward{"coins", 1},
                                            MakeInfo(unit, AdFormat::Rewarded, ad));
    };
  }
  h.hidden = [&events, unit, format](const LoadOutcome& ad) {
    events.OnAdHiddenEvent.Emit(unit, MakeInfo(unit, format, ad));
  };
  return u;
}

// Looks up without creating, unlike Fullscreen, so a readiness query for an unknown id leaves the
// map untouched and gets null.
FullscreenAdUnit* FindFullscreen(UnitMap& units, const std::string& unit) {
  auto it = units.find(unit);
  return it == units.end() ? nullptr : it->second.get();
}

BannerAdUnit* FindBanner(const std::string& unit) {
  auto& banners = State().banners;
  auto it = banners.find(unit);
  return it == banners.end() ? nullptr : it->second.get();
}

void ShowFullscreen(UnitMap& units, MaxSdkCallbacks::FullscreenEvents& events, AdFormat format,
                    const std::string& unit) {
  // Showing an unknown unit is the "not ready" display failure, as for a unit never loaded.
  Fullscreen(units, events, format, unit).Show();
}

}  // namespace

std::string MaxSdkBase::AdInfo::ToString() const {
  return fmt::format(
      "[MediatedNetworkInfo: adUnitId = {}, adFormat = {}, networkName = {}, "
      "networkPlacement = {}, placement = {}, creativeId = {}, revenue = {}, "
      "revenuePrecision = {}, latency = {} ms]",
      AdUnitIdentifier, AdFormat, NetworkName, NetworkPlacement, Placement, CreativeIdentifier,
      Revenue, RevenuePrecision, LatencyMillis);
}

std::string MaxSdkBase::ErrorInfo::ToString() const {
  return fmt::format("[ErrorInfo code: {}, message: {}]", static_cast<int>(Code), Message);
}

Signal<MaxSdkBase::SdkConfiguration>& MaxSdkCallbacks::OnSdkInitializedEvent() {
  return State().initialized;
}
MaxSdkCallbacks::FullscreenEvents& MaxSdkCallbacks::Interstitial() {
  return State().interstitialEvents;
}
MaxSdkCallbacks::RewardedEvents& MaxSdkCallbacks::Rewarded() { return State().rewardedEvents; }
MaxSdkCallbacks::BannerEvents& MaxSdkCallbacks::Banner() { return State().bannerEvents; }

void MaxSdk::SetSdkKey(const std::string& sdkKey) { State().sdkKey = sdkKey; }

void MaxSdk::InitializeSdk() {
  MaxSdkState& s = State();
  // A repeated call while starting or after success does nothing, so the initialized signal is not
  // emitted twice. The missing-key exit below leaves both flags false, which lets a later call
  // succeed once a key is set.
  if (s.initializing || s.initializedFlag) return;
  if (s.sdkKey.empty()) {
    Log::Error("AppLovin MAX: InitializeSdk without an SDK key; call SetSdkKey first");
    return;
  }
  s.initializing = true;
  auto& sim = AdNetworkSimulator::Get();
  sim.SetState(kNetwork, "initialising");
  // Completion is deferred by the configured delay, and the state is looked up again when it runs.
  // The flags change before the signal is emitted, so a handler that loads an ad straight away is
  // not refused.
  SdkDispatcher::Get().PostAfter(sim.config().network(kNetwork).initSeconds, [] {
    MaxSdkState& s = State();
    s.initializing = false;
    s.initializedFlag = true;
    AdNetworkSimulator::Get().SetState(kNetwork, "initialised");
    s.initialized.Emit(MaxSdk::GetSdkConfiguration());
  });
}

bool MaxSdk::IsInitialized() { return State().initializedFlag; }

MaxSdkBase::SdkConfiguration MaxSdk::GetSdkConfiguration() {
  SdkConfiguration c;
  c.IsSuccessfullyInitialized = State().initializedFlag;
  // The country stays empty until initialisation has completed, so callers should read it from the
  // initialized signal or later.
  if (c.IsSuccessfullyInitialized) c.CountryCode = AdNetworkSimulator::Get().config().country;
  return c;
}

void MaxSdk::CreateBanner(const std::string& unit, BannerPosition position) {
  MaxSdkState& s = State();
  const bool tablet = MaxSdkUtils::IsTablet();
  const float width = tablet ? 728.f : 320.f;
  auto banner = std::make_unique<BannerAdUnit>(
      kNetwork, unit, position, Vec2(width, MaxSdkUtils::GetAdaptiveBannerHeight(width)));
  // This reference stays valid after the pointer is moved into the map below, since moving a
  // unique_ptr does not move the banner itself.
  BannerAdUnit& b = *banner;
  auto& events = s.bannerEvents;
  b.hooks.loaded = [&events, unit](const LoadOutcome& ad) {
    events.OnAdLoadedEvent.Emit(unit, MakeInfo(unit, AdFormat::Banner, ad));
  };
  b.hooks.loadFailed = [&events, unit](const AdError& e) {
    events.OnAdLoadFailedEvent.Emit(unit, MakeError(e));
  };
  b.hooks.displayed = [&events, unit](const LoadOutcome& ad) {
    // A banner's first display is announced only as revenue; the banner event group has no
    // displayed signal.
    events.OnAdRevenuePaidEvent.Emit(unit, MakeInfo(unit, AdFormat::Banner, ad));
  };
  b.hooks.clicked = [&events, unit](const LoadOutcome& ad) {
    // One click produces all three events in a row with identical data, so the expanded and
    // collapsed handlers run back to back with no time between them.
    const AdInfo info = MakeInfo(unit, AdFormat::Banner, ad);
    events.OnAdClickedEvent.Emit(unit, info);
    events.OnAdExpandedEvent.Emit(unit, info);
    events.OnAdCollapsedEvent.Emit(unit, info);
  };
  // A unit created again replaces the old banner, as the SDK does.
  s.banners[unit] = std::move(banner);
  // Loading comes last, once the hooks are set and the banner is findable in the map, so the
  // outcome has somewhere to go and handlers can look the unit up.
  b.Load(Refusal(unit));
}

void MaxSdk::ShowBanner(const std::string& unit) {
  if (BannerAdUnit* b = FindBanner(unit)) b->SetShown(true);
}

void MaxSdk::HideBanner(const std::string& unit) {
  if (BannerAdUnit* b = FindBanner(unit)) b->SetShown(false);
}

void MaxSdk::DestroyBanner(const std::string& unit) { State().banners.erase(unit); }

void MaxSdk::SetBannerWidth(const std::string& unit, float width) {
  if (BannerAdUnit* b = FindBanner(unit)) {
    // Below 320 units the SDK keeps 320: no banner network serves narrower.
    width = std::max(width, 320.f);
    // The height is derived from the clamped width: 300 becomes 320 x 50, and 500 becomes 500 x
    // 60.
    b->SetSize(Vec2(width, MaxSdkUtils::GetAdaptiveBannerHeight(width)));
  }
}

void MaxSdk::UpdateBannerPosition(const std::string& unit, BannerPosition position) {
  if (BannerAdUnit* b = FindBanner(unit)) b->SetAnchor(position);
}

MaxSdkBase::Rect MaxSdk::GetBannerLayout(const std::string& unit) {
  const BannerAdUnit* b = FindBanner(unit);
  // A banner that exists but has no view yet also gives the zero rectangle.
  if (!b || !b->view()) return {};
  const ui::Rect r = b->view()->ScreenRect();
  const float d = MaxSdkUtils::GetScreenDensity();
  const float screenHeight = static_cast<float>(Screen::height());
  // The view's y runs up from the bottom edge, the result's runs down from the top, and pixels are
  // divided by density. With height 1600, density 2 and a 100-pixel banner at y 0, the result is y
  // = (1600 - 0 - 100) / 2 = 750 and height 50.
  return {r.x / d, (screenHeight - r.y - r.height) / d, r.width / d, r.height / d};
}

void MaxSdk::LoadInterstitial(const std::string& unit) {
  MaxSdkState& s = State();
  Fullscreen(s.interstitials, s.interstitialEvents, AdFormat::Interstitial, unit)
      .Load(Refusal(unit));
}

bool MaxSdk::IsInterstitialReady(const std::string& unit) {
  const FullscreenAdUnit* u = FindFullscreen(State().interstitials, unit);
  return u && u->IsReady();
}

void MaxSdk::ShowInterstitial(const std::string& unit, const std::string&, const std::string&) {
  MaxSdkState& s = State();
  ShowFullscreen(s.interstitials, s.interstitialEvents, AdFormat::Interstitial, unit);
}

void MaxSdk::LoadRewardedAd(const std::string& unit) {
  MaxSdkState& s = State();
  Fullscreen(s.rewardeds, s.rewardedEvents, AdFormat::Rewarded, unit).Load(Refusal(unit));
}

bool MaxSdk::IsRewardedAdReady(const std::string& unit) {
  const FullscreenAdUnit* u = FindFullscreen(State().rewardeds, unit);
  return u && u->IsReady();
}

void MaxSdk::ShowRewardedAd(const std::string& unit, const std::string&, const std::string&) {
  MaxSdkState& s = State();
  ShowFullscreen(s.rewardeds, s.rewardedEvents, AdFormat::Rewarded, unit);
}

void MaxSdk::ShowMediationDebugger() { MediationDebugger::Open(); }

float MaxSdkUtils::GetScreenDensity() { return ScreenDensity(); }

float MaxSdkUtils::GetAdaptiveBannerHeight(float width) {
  // The standard sizes the adaptive banner snaps to: 320x50, 468x60, 728x90.
  if (width >= 728.f) return 90.f;
  // Widths between two steps take the lower step's height, so 727 still gives 60 and 467 gives 50.
  if (width >= 468.f) return 60.f;
  return 50.f;
}

bool MaxSdkUtils::IsTablet() {
  // The device's own screen: a previewing window's size says nothing about it.
  const DisplayMetrics d = Application::displayMetrics();
  // Pixels become units of 1/160 inch: 1536 pixels at 320 dpi give 768, a tablet, while 1080 at
  // 480 dpi give 360, a phone. The floor of 1 prevents division by zero when the dpi is reported
  // as 0, and stops low-dpi screens from counting as larger than their pixels.
  const float shortSide =
      static_cast<float>(std::min(d.width, d.height)) / std::max(1.f, d.dpi / 160.f);
  return shortSide >= 600.f;
}

}  // namespace engine::sdk
