/*
 * Turns uniform random draws into ad load and show outcomes, using the rates, weights and revenue
 * of the configuration. Configure and Reseed both end in ResetLanes, which reseeds each lane and
 * then queues the configured faults, so faults queued by hand last only until the next reset. In
 * NextLoad a queued fault wins over an unreachable network, which wins over the drawn fill rate.
 * The status table is kept apart from the lanes, and a reset leaves it alone.
 */
#include "platform/sdk/ad_network_simulator.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/runtime/log.h"

namespace engine::sdk {
namespace {

// The added constant is odd, so the state runs through all 2^64 values before it repeats, and a
// zero seed works as well as another.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Values every load draws, in this order, whatever its outcome.
enum LoadDraw { kFill, kFailureKind, kLatency, kServedBy, kJitter, kLoadDraws };

double Lerp(double a, double b, double t) { return a + (b - a) * t; }

double RevenueFor(const FormatProfile& f, const std::string& country) {
  if (auto it = f.revenue.find(country); it != f.revenue.end()) return it->second;
  if (auto it = f.revenue.find("*"); it != f.revenue.end()) return it->second;
  return 0.0;
}

}  // namespace

// The largest result is 1 - 2^-53, never 1. NextLoad depends on this: a fillRate of 1 cannot draw
// a failure.
double AdNetworkSimulator::Stream::Next() {
  // 53 random bits: the same double on every machine, unlike the standard distributions.
  return static_cast<double>(SplitMix(state) >> 11) * 0x1.0p-53;
}

AdNetworkSimulator& AdNetworkSimulator::Get() {
  auto& sim = Engine::Current().System<AdNetworkSimulator>();
  sim.EnsureConfigured();
  return sim;
}

void AdNetworkSimulator::EnsureConfigured() {
  if (configured_) return;
  // Configure sets configured_ even when the file is refused, so a bad file is read and logged
  // once here rather than on every call.
  ConfigureFromFile(Engine::Current().contentDir() / kDefaultFile, seed_);
}

void AdNetworkSimulator::Configure(AdNetworkConfig config, std::uint64_t seed) {
  config_ = std::move(config);
  configured_ = true;
  seed_ = seed;
  ResetLanes();
}

bool AdNetworkSimulator::ConfigureFromFile(const std::filesystem::path& file, std::uint64_t seed) {
  AdNetworkConfig::Parsed parsed = AdNetworkConfig::Load(file);
  const bool ok = parsed.error.empty();
  if (!ok) {
    Log::Error("Ad network simulator: {}; every ad load now fails with no fill", parsed.error);
  }
  Configure(std::move(parsed.config), seed);
  return ok;
}

void AdNetworkSimulator::Reseed(std::uint64_t seed) {
  EnsureConfigured();
  seed_ = seed;
  ResetLanes();
}

const AdNetworkConfig& AdNetworkSimulator::config() {
  EnsureConfigured();
  return config_;
}

void AdNetworkSimulator::ResetLanes() {
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    Lane& lane = lanes_[i];
    lane = Lane{};
    // Each lane's seeds come from the run's seed and the lane's index only.
    std::uint64_t x = seed_ ^ (0xA5A5A5A5ull * (i + 1));
    // The order is part of the result: loads take the first value from x and shows the second, so
    // swapping the lines changes the seeded sequences.
    lane.loads.state = SplitMix(x);
    lane.shows.state = SplitMix(x);
  }
  for (const AdFault& fault : config_.faults) {
    if (fault.failure == AdFailure::ShowFailed) {
      FailNextShows(fault.network, fault.format, fault.count);
    } else {
      FailNextLoads(fault.network, fault.format, fault.failure, fault.count);
    }
  }
}

AdNetworkSimulator::Lane& AdNetworkSimulator::LaneOf(AdNetwork network, AdFormat format) {
  // Rows by network, then by format: network 1 with format 2 is index kFormatCount + 2.
  return lanes_[static_cast<std::size_t>(network) * kFormatCount +
                static_cast<std::size_t>(format)];
}

AdError AdNetworkSimulator::ErrorFor(AdNetwork network, AdFailure failure) {
  return config().network(network).error(failure);
}

LoadOutcome AdNetworkSimulator::NextLoad(AdNetwork network, AdFormat format) {
  EnsureConfigured();
  const NetworkProfile& net = config_.network(network);
  const FormatProfile& f = net.format(format);
  Lane& lane = LaneOf(network, format);
  std::array<double, kLoadDraws> u{};
  for (double& v : u) v = lane.loads.Next();

  LoadOutcome out;
  out.latency = Lerp(f.latencyMin, f.latencyMax, u[kLatency]);
  std::optional<AdFailure> failure;
  // An entry covers a run of loads: {Timeout, 2} fails two, and its count reaches 0 on the second,
  // which removes it.
  if (!lane.loadFaults.empty()) {
    failure = lane.loadFaults.front().failure;
    if (--lane.loadFaults.front().count <= 0) lane.loadFaults.pop_front();
  } else if (net.unreachable) {
    failure = AdFailure::NoConnection;
  } else if (u[kFill] >= f.fillRate) {
    const double total = f.noFillWeight + f.timeoutWeight + f.internalWeight;
    // Weights 6, 3 and 1 with a draw of 0.65 give a pick of 6.5, past 6 but below 9, so a timeout.
    const double pick = u[kFailureKind] * (total > 0 ? total : 1.0);
    failure = pick < f.noFillWeight                     ? AdFailure::NoFill
              : pick < f.noFillWeight + f.timeoutWeight ? AdFailure::Timeout
                                                        : AdFailure::Internal;
    // With all weights zero the chain above would end at Internal, since no pick is below 0.
    if (total <= 0) failure = AdFailure::NoFill;
  }
  if (failure) {
    out.failure = *failure;
    out.error = net.error(*failure);
    if (*failure == AdFailure::Timeout) out.latency = net.timeoutSeconds;
    // No connection is known before anything is asked of the network.
    if (*failure == AdFailure::NoConnection) out.latency = f.latencyMin;
    return out;
  }
  out.filled = true;
  if (!net.waterfall.empty()) {
    // Four networks and a draw of 0.6 give 2.4, so index 2. The clamp keeps the index inside the
    // list whatever the product rounds to.
    const auto i = std::min(net.waterfall.size() - 1,
                            static_cast<std::size_t>(u[kServedBy] * net.waterfall.size()));
    out.servedBy = net.waterfall[i];
  }
  // A draw of 0.75 with a revenueJitter of 0.2 gives 0.1, so revenue 10% up. The max below keeps a
  // jitter over 1 from making revenue negative.
  const double jitter = (u[kJitter] * 2.0 - 1.0) * f.revenueJitter;
  out.revenue = std::max(0.0, RevenueFor(f, config_.country) * (1.0 + jitter));
  return out;
}

ShowOutcome AdNetworkSimulator::NextShow(AdNetwork network, AdFormat format) {
  EnsureConfigured();
  const NetworkProfile& net = config_.network(network);
  Lane& lane = LaneOf(network, format);
  // Drawn before the fault queue is looked at, so a forced failure uses up one value like any
  // other show.
  const double u = lane.shows.Next();
  ShowOutcome out;
  if (!lane.showFaults.empty()) {
    out.failed = true;
    out.error = net.error(lane.showFaults.front().failure);
    if (--lane.showFaults.front().count <= 0) lane.showFaults.pop_front();
  } else if (u < net.format(format).showFailRate) {
    out.failed = true;
    out.error = net.error(AdFailure::ShowFailed);
  }
  return out;
}

void AdNetworkSimulator::FailNextLoads(AdNetwork network, AdFormat format, AdFailure failure,
                                       int count) {
  // A zero or negative count must not be queued: NextLoad fails the load before it counts down, so
  // such an entry would still cost one load.
  if (count > 0) LaneOf(network, format).loadFaults.push_back({failure, count});
}

void AdNetworkSimulator::FailNextShows(AdNetwork network, AdFormat format, int count,
                                       AdFailure failure) {
  if (count > 0) LaneOf(network, format).showFaults.push_back({failure, count});
}

void AdNetworkSimulator::SetUnreachable(AdNetwork network, bool unreachable) {
  EnsureConfigured();
  // Kept in config_, so Reseed preserves it and a new configuration replaces it.
  config_.network(network).unreachable = unreachable;
}

bool AdNetworkSimulator::IsUnreachable(AdNetwork network) {
  return config().network(network).unreachable;
}

void AdNetworkSimulator::RecordLoad(AdNetwork network, AdFormat format, std::string text,
                                    bool filled) {
  FormatStatus& s =
      status_[static_cast<std::size_t>(network)].formats[static_cast<std::size_t>(format)];
  s.lastLoad = std::move(text);
  ++s.loads;
  if (filled) ++s.fills;
}

void AdNetworkSimulator::RecordShow(AdNetwork network, AdFormat format, std::string text) {
  FormatStatus& s =
      status_[static_cast<std::size_t>(network)].formats[static_cast<std::size_t>(format)];
  s.lastShow = std::move(text);
  ++s.shows;
}

void AdNetworkSimulator::SetState(AdNetwork network, std::string state) {
  status_[static_cast<std::size_t>(network)].state = std::move(state);
}

void AdNetworkSimulator::SetApplicationPaused(AdNetwork network, bool paused) {
  status_[static_cast<std::size_t>(network)].applicationPaused = paused;
}

const AdNetworkSimulator::NetworkStatus& AdNetworkSimulator::status(AdNetwork network) const {
  return status_[static_cast<std::size_t>(network)];
}

}  // namespace engine::sdk
