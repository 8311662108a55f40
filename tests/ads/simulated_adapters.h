/*
 * An adapter does its wiring in its constructor: it subscribes to the SDK's events, registers
 * itself with AdsAdapters and then starts the SDK, whose initialised event triggers the first
 * load. After that, a closed ad or a failed show leads to LoadAds, which waits and then loads
 * whatever is missing. Since construction already starts the SDK, call ConfigureSimulator before
 * building an adapter. The pending reload and the event handlers point back to the adapter, so its
 * destructor has to detach them.
 */
#pragma once
// Test mediation adapters over the SDK stand-ins (and so over the seeded ad-network simulator):
// each keeps one interstitial and one rewarded ad loaded, shows them when asked, hands the
// reward to AddsCalling, and on every close reloads the way the real adapters' reload ends
// (the ad timer's IsAdPlaying cleared, the app-open gate reopened). Banner calls are counted.
// Also a scripted in-house slot registry, and the simulator set to one fill rate.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ads/adds_calling.h"
#include "ads/i_ads_interface.h"
#include "ads/in_house_ads.h"
#include "ads/vireo_timer.h"
#include "platform/runtime/engine.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/sdk/ad_network_simulator.h"
#include "platform/sdk/levelplay_sdk.h"
#include "platform/sdk/max_sdk.h"
#include "platform/sdk/sdk_dispatcher.h"

namespace ads_test {

// Used for the SDK's start and for a load alike, so the first ads are ready about 1 s after an
// adapter is built: 0.5 s to initialise, then 0.5 s to load.
inline constexpr double kLoadSeconds = 0.5;
inline constexpr double kCloseDelay = 5.0;
inline constexpr double kRewardSeconds = 10.0;
/// How long an adapter's reload sequence runs before it releases the timer and the gate.
inline constexpr double kReloadSeconds = 0.5;

/// Every network and format fills with `maxFill` / `levelPlayFill` (0 or 1), after 0.5 s.
inline void ConfigureSimulator(double maxFill, double levelPlayFill, std::uint64_t seed = 1) {
  using namespace engine::sdk;
  // Starts from the defaults, so anything not set below keeps its default value.
  AdNetworkConfig c = AdNetworkConfig::Defaults();
  for (std::size_t n = 0; n < kNetworkCount; ++n) {
    NetworkProfile& network = c.networks[n];
    network.initSeconds = kLoadSeconds;
    for (FormatProfile& f : network.formats) {
      // MAX takes the first rate and every other network the second.
      f.fillRate = n == static_cast<std::size_t>(AdNetwork::AppLovinMax) ? maxFill : levelPlayFill;
      // Equal bounds make the latency fixed. With fill rates of 0 or 1 and no failed shows, the
      // seed then has no say in whether or when an ad arrives; a rate in between would bring
      // chance back.
      f.latencyMin = f.latencyMax = kLoadSeconds;
      f.showFailRate = 0.0;
      f.closeDelay = kCloseDelay;
      f.rewardSeconds = kRewardSeconds;
    }
  }
  AdNetworkSimulator::Get().Configure(c, seed);
}

/// The full-screen test ad on screen, or null.
inline engine::sdk::FullscreenAdOverlay* ShownAd() {
  return engine::FindObjectOfType<engine::sdk::FullscreenAdOverlay>();
}

/// "AppLovinMax", "LevelPlay", or "" with nothing on screen.
inline std::string ShownNetwork() {
  const auto* ad = ShownAd();
  return ad ? ad->look().network : "";
}

// Holds what both adapters share: the delayed reload, the counters and the event connections. A
// subclass wires its SDK's events and supplies LoadBoth.
class SimulatedAdapter : public IAdsAdapter {
 public:
  // The delayed reload and the handlers capture this, so both must be gone before the object is;
  // otherwise a later dispatch would call into a destroyed adapter.
  ~SimulatedAdapter() override {
    engine::sdk::SdkDispatcher::Get().Cancel(reload_);
    AdsAdapters::Unregister(this);
    listening_.DisconnectAll();
  }

  // Counts calls to LoadAds, not finished reloads: two calls within 0.5 s add 2 but run one
  // reload. The first load after initialisation goes straight to LoadBoth and is not counted.
  int loads = 0;
  int bannerShows = 0;
  int bannerHides = 0;
  // Hides by id are kept here and do not raise bannerHides.
  std::vector<std::string> hiddenBannerIds;

  /// A new reload replaces a pending one.
  void LoadAds() override {
    ++loads;
    auto& dispatcher = engine::sdk::SdkDispatcher::Get();
    dispatcher.Cancel(reload_);
    reload_ = dispatcher.PostAfter(kReloadSeconds, [this] {
      // The ticket has run, so it is forgotten and a later Cancel does not refer to it.
      reload_ = 0;
      // A test may run without a timer or without AddsCalling; the reload then skips that part and
      // still loads.
      if (auto* timer = VireoAds::VireoTimer::Instance()) timer->IsAdPlaying = false;
      LoadBoth();
      if (auto* calling = AddsCalling::Instance()) calling->CanShowAppOpen = true;
    });
  }
  void ShowBanner() override { ++bannerShows; }
  void HideBanner() override { ++bannerHides; }
  void HideBanner(const std::string& id) override { hiddenBannerIds.push_back(id); }

 protected:
  // Runs after initialisation and again after every reload, so an implementation must do nothing
  // before its SDK is up and must request just the formats that are not loaded. After an
  // interstitial closes, for example, the rewarded ad may still be waiting.
  virtual void LoadBoth() = 0;

  // Keeps the connection in listening_, which is how the destructor can drop them all at once.
  template <class S, class F>
  void Listen(S& signal, F handler) {
    listening_.Connect(signal, std::move(handler));
  }
  static void Claim() {
    if (auto* calling = AddsCalling::Instance()) calling->ClaimReward();
  }

 private:
  engine::Connections listening_;
  engine::sdk::SdkDispatcher::Ticket reload_ = 0;
};

class SimulatedMaxAdapter final : public SimulatedAdapter {
 public:
  static constexpr const char* kInterstitial = "test-inter";
  static constexpr const char* kRewarded = "test-rewarded";

  SimulatedMaxAdapter() {
    using engine::sdk::MaxSdkCallbacks;
    using Info = const engine::sdk::MaxSdkBase::AdInfo&;
    using Error = const engine::sdk::MaxSdkBase::ErrorInfo&;
    // Subscribed before InitializeSdk is called below, so the event that starts the first load
    // cannot be missed.
    Listen(MaxSdkCallbacks::OnSdkInitializedEvent(),
           [this](const engine::sdk::MaxSdkBase::SdkConfiguration&) { LoadBoth(); });
    // Both formats are handled through their common base, so they share the same two handlers. A
    // failed display reloads just like a close; otherwise the timer could stay marked as playing
    // and the app-open gate shut.
    for (auto* events :
         {static_cast<MaxSdkCallbacks::FullscreenEvents*>(&MaxSdkCallbacks::Interstitial()),
          static_cast<MaxSdkCallbacks::FullscreenEvents*>(&MaxSdkCallbacks::Rewarded())}) {
      Listen(events->OnAdHiddenEvent, [this](const std::string&, Info) { LoadAds(); });
      Listen(events->OnAdDisplayFailedEvent,
             [this](const std::string&, Error, Info) { LoadAds(); });
    }
    // Hands over the reward without reloading; the reload follows from the ad's hidden event.
    Listen(MaxSdkCallbacks::Rewarded().OnAdReceivedRewardEvent,
           [](const std::string&, const engine::sdk::MaxSdkBase::Reward&, Info) { Claim(); });
    AdsAdapters::Register(AdsNetwork::AppLovin, this);
    engine::sdk::MaxSdk::SetSdkKey("test-sdk-key");
    engine::sdk::MaxSdk::InitializeSdk();
  }

  bool IsInterstitialLoaded() override {
    return engine::sdk::MaxSdk::IsInterstitialReady(kInterstitial);
  }
  void ShowInterstitial() override { engine::sdk::MaxSdk::ShowInterstitial(kInterstitial); }
  bool IsRewardedLoaded() override { return engine::sdk::MaxSdk::IsRewardedAdReady(kRewarded); }
  void ShowRewarded() override { engine::sdk::MaxSdk::ShowRewardedAd(kRewarded); }

 private:
  void LoadBoth() override {
    // A reload may be asked for before the SDK is up. Skipping it loses nothing, because the
    // initialised event loads both formats.
    if (!engine::sdk::MaxSdk::IsInitialized()) return;
    if (!IsInterstitialLoaded()) engine::sdk::MaxSdk::LoadInterstitial(kInterstitial);
    if (!IsRewardedLoaded()) engine::sdk::MaxSdk::LoadRewardedAd(kRewarded);
  }
};

// Follows the same sequence as the MAX adapter, but through the agent, whose load and show calls
// here take no ad unit id.
class SimulatedLevelPlayAdapter final : public SimulatedAdapter {
 public:
  SimulatedLevelPlayAdapter() {
    using namespace engine::sdk;
    Listen(IronSourceEvents::Get().onSdkInitializationCompletedEvent, [this] { LoadBoth(); });
    auto& inter = IronSourceInterstitialEvents::Get();
    Listen(inter.onAdClosedEvent, [this](const IronSourceAdInfo&) { LoadAds(); });
    Listen(inter.onAdShowFailedEvent,
           [this](const IronSourceError&, const IronSourceAdInfo&) { LoadAds(); });
    auto& rewarded = IronSourceRewardedVideoEvents::Get();
    Listen(rewarded.onAdClosedEvent, [this](const IronSourceAdInfo&) { LoadAds(); });
    Listen(rewarded.onAdShowFailedEvent,
           [this](const IronSourceError&, const IronSourceAdInfo&) { LoadAds(); });
    // Claims the reward and leaves reloading to the close event, as in the MAX adapter.
    Listen(rewarded.onAdRewardedEvent,
           [](const IronSourcePlacement&, const IronSourceAdInfo&) { Claim(); });
    AdsAdapters::Register(AdsNetwork::LevelPlay, this);
    IronSource::Agent().Init("test-app-key");
  }

  bool IsInterstitialLoaded() override {
    return engine::sdk::IronSource::Agent().IsInterstitialReady();
  }
  void ShowInterstitial() override { engine::sdk::IronSource::Agent().ShowInterstitial(); }
  bool IsRewardedLoaded() override {
    return engine::sdk::IronSource::Agent().IsRewardedVideoAvailable();
  }
  void ShowRewarded() override { engine::sdk::IronSource::Agent().ShowRewardedVideo(); }

 private:
  void LoadBoth() override {
    auto& agent = engine::sdk::IronSource::Agent();
    if (!agent.IsInitialized()) return;
    if (!IsInterstitialLoaded()) agent.LoadInterstitial();
    if (!IsRewardedLoaded()) agent.LoadRewardedVideo();
  }
};

/// An in-house slot registry whose every slot exists: shows and hides are recorded.
class RecordingInHouse final : public IInHouseAds {
 public:
  // Takes the registry's place for as long as the object lives, so a test needs no further setup
  // or cleanup.
  RecordingInHouse() { InHouseAds::Register(this); }
  ~RecordingInHouse() override { InHouseAds::Unregister(this); }

  void ShowInHouseAd(InHouseSlot slot) override {
    showing[slot] = true;
    shown.push_back(slot);
  }
  void HideInHouseAd(InHouseSlot slot) override { showing[slot] = false; }
  // A slot that was never shown has no entry and counts as not showing.
  bool IsShowing(InHouseSlot slot) const override {
    const auto it = showing.find(slot);
    return it != showing.end() && it->second;
  }

  // The map holds the present state, the vector the history. Show, hide and show again leaves one
  // map entry set to true but two entries in the vector.
  std::map<InHouseSlot, bool> showing;
  std::vector<InHouseSlot> shown;
};

}  // namespace ads_test
