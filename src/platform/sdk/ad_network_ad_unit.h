#pragma once
// The life of one ad unit inside a mediation SDK stand-in, shared by both SDKs: loading through
// the simulator, readiness, showing the test ad and the moments its SDK reports. Each SDK turns
// these moments into its own callbacks; every moment is delivered from the frame loop through
// SdkDispatcher, never inside the call that caused it, as the real SDKs do.
//
// Full-screen ad: Load -> loaded | loadFailed. Show -> displayFailed, or displayed, then clicked
// (any number of times), then rewarded (a rewarded ad watched to the end), then hidden.
// Banner: Load -> loaded | loadFailed; displayed once when first on screen after a load;
// clicked.

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/object.h"
#include "platform/sdk/ad_network_overlay.h"
#include "platform/sdk/ad_network_simulator.h"
#include "platform/sdk/sdk_dispatcher.h"

namespace engine::sdk {

struct AdUnitHooks {
  std::function<void(const LoadOutcome&)> loaded;
  std::function<void(const AdError&)> loadFailed;
  std::function<void(const LoadOutcome&)> displayed;
  std::function<void(const AdError&, const LoadOutcome&)> displayFailed;
  std::function<void(const LoadOutcome&)> clicked;
  std::function<void(const LoadOutcome&)> rewarded;
  std::function<void(const LoadOutcome&)> hidden;
};

class FullscreenAdUnit {
 public:
  enum class State { Idle, Loading, Ready, Showing };

  FullscreenAdUnit(AdNetwork network, AdFormat format, std::string unitId);

  /// Starts a load unless one runs or an ad is ready (false then). With `refusal` the load
  /// fails at once with that failure (the SDK refuses it: not initialised, bad unit).
  bool Load(std::optional<AdFailure> refusal = std::nullopt);
  bool IsReady() const { return state_ == State::Ready; }
  State state() const { return state_; }
  void Show();
  const std::string& unitId() const { return unitId_; }
  const LoadOutcome& ad() const { return ad_; }
  FullscreenAdOverlay* overlay() const { return overlay_.Get(); }

  AdUnitHooks hooks;
  /// Told when the ad goes on screen (true) and off it (false), before the callbacks.
  std::function<void(bool)> onScreen;

 private:
  void Deliver(std::function<void()> fn, double delay = 0.0);

  AdNetwork network_;
  AdFormat format_;
  std::string unitId_;
  State state_ = State::Idle;
  LoadOutcome ad_;
  Ref<FullscreenAdOverlay> overlay_;
  // Callbacks still queued when the unit goes (the engine shutting down) find it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class BannerAdUnit {
 public:
  BannerAdUnit(AdNetwork network, std::string unitId, BannerAnchor anchor, Vec2 size);
  ~BannerAdUnit();
  BannerAdUnit(const BannerAdUnit&) = delete;
  BannerAdUnit& operator=(const BannerAdUnit&) = delete;

  bool Load(std::optional<AdFailure> refusal = std::nullopt);
  bool loaded() const { return loaded_; }
  bool loading() const { return loading_; }
  /// Shown banners appear as soon as they are loaded.
  void SetShown(bool shown);
  bool shown() const { return shown_; }
  bool onScreen() const;
  void SetAnchor(BannerAnchor anchor);
  void SetSize(Vec2 size);
  BannerAdView* view() const { return view_.Get(); }
  const std::string& unitId() const { return unitId_; }
  const LoadOutcome& ad() const { return ad_; }

  AdUnitHooks hooks;

 private:
  void Deliver(std::function<void()> fn, double delay = 0.0);
  void Sync();

  AdNetwork network_;
  std::string unitId_;
  bool loaded_ = false;
  bool loading_ = false;
  bool shown_ = false;
  bool impressionSent_ = false;
  LoadOutcome ad_;
  SdkDispatcher::Ticket pendingLoad_ = 0;
  Ref<BannerAdView> view_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// "filled by X in 0.84 s" / "failed 204 No Fill": the debugger's line for a load.
std::string DescribeLoad(const LoadOutcome& outcome);

}  // namespace engine::sdk
