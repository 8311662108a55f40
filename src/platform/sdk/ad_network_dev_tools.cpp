/*
 * Turns three function keys into debugger and demo actions, and drives each demo through its SDK's
 * calls and events. A demo run removes the other network's banner, connects its event handlers
 * once, then either starts initialisation or goes straight to the ads. Initialisation and loading
 * answer through events, and the handlers take the next step, so one key press can lead from a
 * cold start to an ad on screen.
 */
#include "platform/sdk/ad_network_dev_tools.h"

#include "platform/input/input.h"
#include "platform/input/key_code.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/sdk/ad_network_debugger.h"
#include "platform/sdk/levelplay_sdk.h"
#include "platform/sdk/max_sdk.h"

namespace engine::sdk {
namespace {

// The handlers and the direct calls must use the same names: the banner made when MAX initialises
// is the one the LevelPlay demo destroys.
constexpr const char* kDemoBanner = "demo-banner";
constexpr const char* kDemoInterstitial = "demo-interstitial";

}  // namespace

SdkDevTools* SdkDevTools::Install(const std::string& demo) {
  // Existing tools are reused, since a second component would also see each key press and toggle
  // the debugger straight back.
  SdkDevTools* tools = FindObjectOfType<SdkDevTools>(true);
  if (!tools) {
    GameObject* go = GameObject::Create("SDK Developer Tools");
    DontDestroyOnLoad(go);
    tools = go->AddComponent<SdkDevTools>();
  }
  // Runs on every call, even when the tools already existed. Any other text, including the empty
  // default, starts no demo.
  if (demo == "max") tools->RunMaxDemo();
  if (demo == "levelplay") tools->RunLevelPlayDemo();
  return tools;
}

void SdkDevTools::Update() {
  if (Input::GetKeyDown(KeyCode::F2)) MediationDebugger::Toggle();
  if (Input::GetKeyDown(KeyCode::F3)) RunMaxDemo();
  if (Input::GetKeyDown(KeyCode::F4)) RunLevelPlayDemo();
}

void SdkDevTools::ConnectMax() {
  // The handlers are never disconnected, so connecting twice would run each of them twice, for
  // example showing an interstitial two times for one load. They capture nothing and do not depend
  // on this component's lifetime.
  if (maxConnected_) return;
  maxConnected_ = true;
  MaxSdkCallbacks::OnSdkInitializedEvent().Connect([](const MaxSdkBase::SdkConfiguration& c) {
    Log::Info("SDK demo: MAX initialised (country {})", c.CountryCode);
    MaxSdk::CreateBanner(kDemoBanner, MaxSdkBase::BannerPosition::TopCenter);
    MaxSdk::ShowBanner(kDemoBanner);
    MaxSdk::LoadInterstitial(kDemoInterstitial);
  });
  auto& inter = MaxSdkCallbacks::Interstitial();
  inter.OnAdLoadedEvent.Connect([](const std::string& unit, const MaxSdkBase::AdInfo& info) {
    Log::Info("SDK demo: MAX interstitial loaded from {}", info.NetworkName);
    // Shows the unit named by the event, which is how a load started by the demo ends in an ad
    // without another key press.
    MaxSdk::ShowInterstitial(unit);
  });
  // A failure is only logged. The next F3 finds no interstitial ready and so asks for a new load.
  inter.OnAdLoadFailedEvent.Connect([](const std::string&, const MaxSdkBase::ErrorInfo& e) {
    Log::Info("SDK demo: MAX interstitial load failed {}; F3 tries again", e.ToString());
  });
  inter.OnAdDisplayFailedEvent.Connect(
      [](const std::string&, const MaxSdkBase::ErrorInfo& e, const MaxSdkBase::AdInfo&) {
        Log::Info("SDK demo: MAX interstitial display failed {}", e.ToString());
      });
  inter.OnAdRevenuePaidEvent.Connect([](const std::string&, const MaxSdkBase::AdInfo& info) {
    Log::Info("SDK demo: MAX interstitial revenue {}", info.Revenue);
  });
  inter.OnAdClickedEvent.Connect([](const std::string&, const MaxSdkBase::AdInfo&) {
    Log::Info("SDK demo: MAX interstitial clicked");
  });
  inter.OnAdHiddenEvent.Connect([](const std::string&, const MaxSdkBase::AdInfo&) {
    Log::Info("SDK demo: MAX interstitial hidden");
  });
  auto& banner = MaxSdkCallbacks::Banner();
  banner.OnAdLoadFailedEvent.Connect([](const std::string&, const MaxSdkBase::ErrorInfo& e) {
    Log::Info("SDK demo: MAX banner load failed {}", e.ToString());
  });
  banner.OnAdClickedEvent.Connect([](const std::string&, const MaxSdkBase::AdInfo&) {
    Log::Info("SDK demo: MAX banner clicked");
  });
}

void SdkDevTools::RunMaxDemo() {
  // One network's banner at a time, as the game's adapters lay them out.
  IronSource::Agent().DestroyBanner();
  // Connected before initialisation starts, so the initialised event finds its handler however
  // soon it comes.
  ConnectMax();
  if (!MaxSdk::IsInitialized()) {
    MaxSdk::SetSdkKey("demo-sdk-key");
    MaxSdk::InitializeSdk();
    return;  // the initialised event goes on with the demo
  }
  // A width of zero is taken to mean there is no banner, as after F4 destroyed it. The initialised
  // handler does not run again for this press, so the banner has to be created here.
  if (MaxSdk::GetBannerLayout(kDemoBanner).width <= 0.f) {
    MaxSdk::CreateBanner(kDemoBanner, MaxSdkBase::BannerPosition::TopCenter);
  }
  MaxSdk::ShowBanner(kDemoBanner);
  if (MaxSdk::IsInterstitialReady(kDemoInterstitial)) {
    MaxSdk::ShowInterstitial(kDemoInterstitial);
  } else {
    MaxSdk::LoadInterstitial(kDemoInterstitial);
  }
}

void SdkDevTools::ConnectLevelPlay() {
  if (levelPlayConnected_) return;
  levelPlayConnected_ = true;
  // Takes over where RunLevelPlayDemo returned after Init, with the same banner and a first
  // rewarded load.
  IronSourceEvents::Get().onSdkInitializationCompletedEvent.Connect([] {
    Log::Info("SDK demo: LevelPlay initialised");
    IronSource::Agent().LoadBanner(IronSourceBannerSize::SMART, IronSourceBannerPosition::TOP);
    IronSource::Agent().LoadRewardedVideo();
  });
  IronSourceEvents::Get().onImpressionDataReadyEvent.Connect([](const IronSourceImpressionData& d) {
    Log::Info("SDK demo: LevelPlay impression {}", d.ToString());
  });
  auto& rv = IronSourceRewardedVideoEvents::Get();
  rv.onAdAvailableEvent.Connect([](const IronSourceAdInfo& info) {
    Log::Info("SDK demo: LevelPlay rewarded video available from {}", info.adNetwork);
    // The counterpart of the MAX loaded handler: a video that becomes available is shown at once.
    IronSource::Agent().ShowRewardedVideo();
  });
  rv.onAdUnavailableEvent.Connect(
      [] { Log::Info("SDK demo: LevelPlay rewarded video unavailable; F4 tries again"); });
  rv.onAdRewardedEvent.Connect([](const IronSourcePlacement& p, const IronSourceAdInfo&) {
    Log::Info("SDK demo: LevelPlay reward {}", p.ToString());
  });
  rv.onAdClosedEvent.Connect(
      [](const IronSourceAdInfo&) { Log::Info("SDK demo: LevelPlay rewarded video closed"); });
  IronSourceBannerEvents::Get().onAdLoadFailedEvent.Connect([](const IronSourceError& e) {
    Log::Info("SDK demo: LevelPlay banner load failed {}", e.ToString());
  });
}

void SdkDevTools::RunLevelPlayDemo() {
  // The mirror of RunMaxDemo: the MAX banner goes first, because both demos place theirs at the
  // top of the screen.
  MaxSdk::DestroyBanner(kDemoBanner);
  ConnectLevelPlay();
  IronSourceAgent& agent = IronSource::Agent();
  if (!agent.IsInitialized()) {
    agent.Init("demo-app-key");
    // The initialisation handler loads the ads; going on from here would ask for them before the
    // SDK is ready.
    return;
  }
  agent.LoadBanner(IronSourceBannerSize::SMART, IronSourceBannerPosition::TOP);
  if (agent.IsRewardedVideoAvailable()) {
    agent.ShowRewardedVideo();
  } else {
    // Ends in the available handler, which shows the video, or in the unavailable one, which logs
    // and waits for F4.
    agent.LoadRewardedVideo();
  }
}

}  // namespace engine::sdk
