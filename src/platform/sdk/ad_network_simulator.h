#pragma once
// AdNetworkSimulator: the seeded ad networks behind the mediation SDK stand-ins. It decides how
// each load and show of a network and format turns out (fill or failure, latency, revenue, the
// mediated network that served it) and keeps the last result of each for the mediation
// debugger. Each network and format draws from its own random streams (one for loads, one for
// shows), seeded from the run's seed, so the same seed gives the same sequence of outcomes
// however requests of other formats or networks interleave. Every load draws the same count of
// values, forced faults included, so a fault replaces one outcome without shifting the rest.
//
// One per engine. Until configured it reads content/sdk/ad_network.json (seed 0); a file that
// cannot be used is logged as an error and every load then fails with no fill.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>

#include "platform/runtime/engine.h"
#include "platform/sdk/ad_network_config.h"

namespace engine::sdk {

struct LoadOutcome {
  bool filled = false;
  /// Seconds of real time until the SDK answers.
  double latency = 0.0;
  /// Set when not filled.
  AdFailure failure = AdFailure::NoFill;
  AdError error;
  /// The mediated network that filled (one of the waterfall).
  std::string servedBy;
  /// Revenue of this ad's impression, for the device's country.
  double revenue = 0.0;
};

struct ShowOutcome {
  bool failed = false;
  AdError error;
};

class AdNetworkSimulator final : public EngineSystem {
 public:
  static constexpr int kOrder = -49;
  static constexpr const char* kDefaultFile = "sdk/ad_network.json";

  /// This engine's simulator, configured from the content file on first use.
  static AdNetworkSimulator& Get();

  /// Replaces the configuration and restarts every stream from `seed`.
  void Configure(AdNetworkConfig config, std::uint64_t seed);
  /// Configure from a file; false (logged, no-fill fallback in place) when it is refused.
  bool ConfigureFromFile(const std::filesystem::path& file, std::uint64_t seed);
  /// The run's seed for streams, keeping the configuration.
  void Reseed(std::uint64_t seed);
  const AdNetworkConfig& config();
  std::uint64_t seed() const { return seed_; }

  /// Draws the outcome of the next load of one network and format.
  LoadOutcome NextLoad(AdNetwork network, AdFormat format);
  /// Draws the outcome of showing a loaded ad.
  ShowOutcome NextShow(AdNetwork network, AdFormat format);
  /// The network's code and message for a failure kind.
  AdError ErrorFor(AdNetwork network, AdFailure failure);

  // Faults on demand.
  /// The next `count` loads of this network and format fail with `failure`.
  void FailNextLoads(AdNetwork network, AdFormat format, AdFailure failure, int count = 1);
  /// The next `count` shows fail to display (show_failed unless told otherwise).
  void FailNextShows(AdNetwork network, AdFormat format, int count = 1,
                     AdFailure failure = AdFailure::ShowFailed);
  void SetUnreachable(AdNetwork network, bool unreachable);
  bool IsUnreachable(AdNetwork network);

  // What the mediation debugger shows.
  struct FormatStatus {
    std::string lastLoad = "-";
    std::string lastShow = "-";
    int loads = 0;
    int fills = 0;
    int shows = 0;
  };
  struct NetworkStatus {
    std::string state = "not initialised";
    /// The application's pause state as the SDK was last told it.
    bool applicationPaused = false;
    std::array<FormatStatus, kFormatCount> formats;
  };
  void RecordLoad(AdNetwork network, AdFormat format, std::string text, bool filled);
  void RecordShow(AdNetwork network, AdFormat format, std::string text);
  void SetState(AdNetwork network, std::string state);
  void SetApplicationPaused(AdNetwork network, bool paused);
  const NetworkStatus& status(AdNetwork network) const;

  /// True while a full-screen ad of either SDK is on screen (one at a time on a device).
  bool fullscreenShowing() const { return fullscreenShowing_; }
  void SetFullscreenShowing(bool showing) { fullscreenShowing_ = showing; }

 private:
  struct Stream {
    std::uint64_t state = 0;
    /// A uniform double in [0, 1).
    double Next();
  };
  struct Forced {
    AdFailure failure;
    int count;
  };
  struct Lane {
    Stream loads, shows;
    std::deque<Forced> loadFaults, showFaults;
  };
  Lane& LaneOf(AdNetwork network, AdFormat format);
  void EnsureConfigured();
  void ResetLanes();

  bool configured_ = false;
  AdNetworkConfig config_;
  std::uint64_t seed_ = 0;
  std::array<Lane, kNetworkCount * kFormatCount> lanes_;
  std::array<NetworkStatus, kNetworkCount> status_;
  bool fullscreenShowing_ = false;
};

}  // namespace engine::sdk
