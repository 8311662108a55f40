/*
 * Runs the life of full-screen and banner ad units against the shared AdNetworkSimulator. Load
 * draws its outcome at once but applies it later, in a task posted to SdkDispatcher after the
 * outcome's latency. Show and the view callbacks change state immediately and post only the hook.
 * Posted tasks hold a weak pointer to the unit's alive_ flag and do nothing once the unit is gone.
 * A full-screen ad is used up by one show, while a loaded banner stays and Sync decides whether it
 * is visible.
 */
#include "platform/sdk/ad_network_ad_unit.h"

#include <fmt/format.h>

#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"

namespace engine::sdk {

std::string DescribeLoad(const LoadOutcome& o) {
  if (o.filled) return fmt::format("filled by {} in {:.2f} s", o.servedBy, o.latency);
  return fmt::format("failed {} {} ({:.2f} s)", o.error.code, o.error.message, o.latency);
}

namespace {

std::string DescribeShowFailure(const AdError& e) {
  return fmt::format("display failed {} {}", e.code, e.message);
}

// Handlers may destroy the unit that calls them (a failed banner destroyed by its own load-failed
// handler): the hook runs from a copy, and the caller checks that the unit lives before going on.
// A unit's callback still queued when the unit goes (destroyed, the engine shutting down) is
// dropped.
void DeliverWhileAlive(const std::shared_ptr<bool>& owner, std::function<void()> fn, double delay) {
  // The task must hold the flag weakly: a strong copy would keep it alive, the check would pass
  // after the unit's destruction, and fn would run with a dangling this.
  std::weak_ptr<bool> alive = owner;
  SdkDispatcher::Get().PostAfter(delay, [alive, fn = std::move(fn)] {
    if (alive.lock()) fn();
  });
}

// A load the SDK refuses fails at once with the network's code; others ask the simulator.
LoadOutcome DrawLoad(AdNetwork network, AdFormat format, std::optional<AdFailure> refusal) {
  auto& sim = AdNetworkSimulator::Get();
  if (!refusal) return sim.NextLoad(network, format);
  LoadOutcome outcome;
  outcome.failure = *refusal;
  outcome.error = sim.ErrorFor(network, *refusal);
  return outcome;
}

// The copy keeps the handler's captures alive even if the handler replaces the hook or destroys
// the unit. An empty hook is skipped.
template <class Hook, class... Args>
void Call(const Hook& hook, const Args&... args) {
  if (Hook copy = hook) copy(args...);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Full-screen
// ---------------------------------------------------------------------------------------------

FullscreenAdUnit::FullscreenAdUnit(AdNetwork network, AdFormat format, std::string unitId)
    : network_(network), format_(format), unitId_(std::move(unitId)) {}

void FullscreenAdUnit::Deliver(std::function<void()> fn, double delay) {
  DeliverWhileAlive(alive_, std::move(fn), delay);
}

// Returns true when a load was started, not when it succeeded. A unit that is Showing refuses too,
// so the next ad can be requested only after the current one closes.
bool FullscreenAdUnit::Load(std::optional<AdFailure> refusal) {
  if (state_ != State::Idle) return false;
  state_ = State::Loading;
  // The outcome is settled here and only its delivery waits: with a latency of 0.8 the unit stays
  // Loading for 0.8 s, then becomes Ready or Idle.
  const LoadOutcome outcome = DrawLoad(network_, format_, refusal);
  Deliver(
      [this, outcome] {
        auto& sim = AdNetworkSimulator::Get();
        sim.RecordLoad(network_, format_, DescribeLoad(outcome), outcome.filled);
        if (outcome.filled) {
          // State and ad_ are set before the hook, so a loaded handler can call Show() directly.
          // Likewise the failure branch returns to Idle first, so its handler can call Load()
          // again.
          state_ = State::Ready;
          ad_ = outcome;
          Call(hooks.loaded, outcome);
        } else {
          state_ = State::Idle;
          Call(hooks.loadFailed, outcome.error);
        }
      },
      outcome.latency);
  return true;
}

// Every failure is recorded at once and reported through a queued displayFailed. The checks run
// before NextShow, so a refused call draws no show outcome.
void FullscreenAdUnit::Show() {
  auto& sim = AdNetworkSimulator::Get();
  const auto fail = [&](const AdError& error) {
    sim.RecordShow(network_, format_, DescribeShowFailure(error));
    // The ad is copied now because a later load may overwrite ad_ before the task runs. When
    // nothing was ever loaded, the copy is a default LoadOutcome.
    Deliver([this, error, ad = ad_] { Call(hooks.displayFailed, error, ad); });
  };
  // This refusal leaves state_ alone, so an ad that was Ready can still be shown once the other
  // one closes.
  if (sim.fullscreenShowing()) return fail(sim.ErrorFor(network_, AdFailure::AlreadyShowing));
  if (state_ != State::Ready) return fail(sim.ErrorFor(network_, AdFailure::NotReady));
  const ShowOutcome show = sim.NextShow(network_, format_);
  if (show.failed) {
    state_ = State::Idle;  // the ad is used up either way
    return fail(show.error);
  }
  state_ = State::Showing;
  // The flag lives in the simulator, so it blocks full-screen units of both networks, not just
  // this one.
  sim.SetFullscreenShowing(true);
  sim.RecordShow(network_, format_, fmt::format("displayed ({})", ad_.servedBy));
  const FormatProfile& profile = sim.config().network(network_).format(format_);
  FullscreenAdLook look;
  look.network = std::string(NetworkName(network_));
  look.format = std::string(FormatName(format_));
  look.servedBy = ad_.servedBy;
  look.closeDelay = profile.closeDelay;
  // A configured 0 becomes 0.001, so a rewarded ad has a countdown above zero. Other formats keep
  // the look's own default.
  if (format_ == AdFormat::Rewarded) look.rewardSeconds = std::max(profile.rewardSeconds, 1e-3);
  FullscreenAdOverlay* overlay = FullscreenAdOverlay::Open(look);
  overlay_ = overlay;
  // The overlay is a separate object that can outlive the unit, so its callbacks test this pointer
  // before touching this.
  std::weak_ptr<bool> alive = alive_;
  overlay->onClicked = [this, alive] {
    if (!alive.lock()) return;
    Deliver([this, ad = ad_] { Call(hooks.clicked, ad); });
  };
  overlay->onClosed = [this, alive](bool earned) {
    if (!alive.lock()) return;
    // The unit is Idle and the shared flag cleared before the hooks are queued, so a hidden
    // handler can start the next load or show another unit's ad.
    state_ = State::Idle;
    auto& sim = AdNetworkSimulator::Get();
    sim.SetFullscreenShowing(false);
    sim.RecordShow(network_, format_,
                   format_ == AdFormat::Rewarded
                       ? fmt::format("closed, reward {}", earned ? "earned" : "forfeited")
                       : std::string("closed"));
    if (onScreen) onScreen(false);
    Deliver([this, earned, ad = ad_] {
      if (earned) Call(hooks.rewarded, ad);
      Call(hooks.hidden, ad);
    });
  };
  if (onScreen) onScreen(true);
  Deliver([this, ad = ad_] { Call(hooks.displayed, ad); });
}

// ---------------------------------------------------------------------------------------------
// Banner
// ---------------------------------------------------------------------------------------------

BannerAdUnit::BannerAdUnit(AdNetwork network, std::string unitId, BannerAnchor anchor, Vec2 size)
    : network_(network), unitId_(std::move(unitId)) {
  // The view exists from construction, before there is an ad. Until a load fills, clicks on it are
  // ignored.
  view_ = BannerAdView::Create(std::string(NetworkName(network)), "", anchor, size);
  std::weak_ptr<bool> alive = alive_;
  view_.Get()->onClicked = [this, alive] {
    if (!alive.lock() || !loaded_) return;
    Deliver([this, ad = ad_] { Call(hooks.clicked, ad); });
  };
}

BannerAdUnit::~BannerAdUnit() {
  // The engine tears its objects down itself when it goes; before that the view goes with us.
  if (BannerAdView* view = view_.Get()) Destroy(view->gameObject());
}

void BannerAdUnit::Deliver(std::function<void()> fn, double delay) {
  DeliverWhileAlive(alive_, std::move(fn), delay);
}

bool BannerAdUnit::Load(std::optional<AdFailure> refusal) {
  // Only a load already running is refused. A loaded banner may load again and keeps its current
  // ad until the new outcome arrives; a failure then clears loaded_ and Sync hides the view.
  if (loading_) return false;
  loading_ = true;
  const LoadOutcome outcome = DrawLoad(network_, AdFormat::Banner, refusal);
  Deliver(
      [this, outcome] {
        loading_ = false;
        AdNetworkSimulator::Get().RecordLoad(network_, AdFormat::Banner, DescribeLoad(outcome),
                                             outcome.filled);
        if (outcome.filled) {
          loaded_ = true;
          // Each filled load counts as a new ad, so displayed is sent again even if the banner
          // never left the screen.
          impressionSent_ = false;
          ad_ = outcome;
          if (BannerAdView* view = view_.Get()) view->SetServedBy(ad_.servedBy);
        } else {
          loaded_ = false;
        }
        // Held in a local because the hook may destroy the unit and alive_ with it. Sync comes
        // after the hook, and it needs a living unit.
        std::weak_ptr<bool> alive = alive_;
        if (outcome.filled) {
          Call(hooks.loaded, outcome);
        } else {
          Call(hooks.loadFailed, outcome.error);
        }
        if (alive.lock()) Sync();
      },
      outcome.latency);
  return true;
}

// Hiding and showing the same ad again sends no second displayed, because impressionSent_ stays
// set until the next fill.
void BannerAdUnit::SetShown(bool shown) {
  shown_ = shown;
  Sync();
}

// Reports the view itself, so it can be false while shown() is true, for example before the first
// fill.
bool BannerAdUnit::onScreen() const {
  const BannerAdView* view = view_.Get();
  return view && view->visible();
}

void BannerAdUnit::SetAnchor(BannerAnchor anchor) {
  if (BannerAdView* view = view_.Get()) view->SetAnchor(anchor);
}

void BannerAdUnit::SetSize(Vec2 size) {
  if (BannerAdView* view = view_.Get()) view->SetSize(size);
}

// The one place that sets visibility, from shown_ and loaded_ together. It can be called
// repeatedly; without a view it returns before marking the impression as sent.
void BannerAdUnit::Sync() {
  BannerAdView* view = view_.Get();
  if (!view) return;
  const bool visible = shown_ && loaded_;
  view->SetVisible(visible);
  if (visible && !impressionSent_) {
    impressionSent_ = true;
    AdNetworkSimulator::Get().RecordShow(network_, AdFormat::Banner,
                                         fmt::format("on screen ({})", ad_.servedBy));
    Deliver([this, ad = ad_] { Call(hooks.displayed, ad); });
  }
}

}  // namespace engine::sdk
