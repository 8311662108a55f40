#pragma once
// AdNetworkConfig: how the simulated ad networks behind the two mediation SDK stand-ins behave,
// per mediation network and ad format: fill rate, load latency, how failed loads fail, show
// failures, the close and reward countdowns of the test ads, revenue per impression by country,
// the error codes each SDK reports, and faults on demand. Read from JSON (the development default
// is content/sdk/ad_network.json):
//
//   {"country": "US",
//    "networks": {"AppLovinMax": {
//        "initSeconds": 0.5, "timeoutSeconds": 10, "unreachable": false,
//        "waterfall": ["AppLovin", "Google AdMob"],
//        "errors": {"no_fill": {"code": 204, "message": "No Fill"}},
//        "formats": {"interstitial": {"fillRate": 0.9, "latency": [0.4, 1.5],
//                                     "failures": {"no_fill": 0.8, "timeout": 0.1, "internal":
//                                     0.1}, "showFailRate": 0.02, "closeDelay": 5, "rewardSeconds":
//                                     0, "revenue": {"US": 0.012, "*": 0.004}, "revenueJitter":
//                                     0.2}}}},
//    "faults": [{"network": "LevelPlay", "format": "banner", "failure": "no_fill", "count": 1}]}
//
// Every key is optional; what a file leaves out keeps the default (Defaults()). A file with an
// error of any kind (bad JSON, unknown key, value out of range) is refused as a whole, with the
// key path in the message, and the simulator falls back to NoFill(): a broken set-up must never
// make ads appear, and "no fill" is what a real SDK with a broken set-up gives.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::sdk {

enum class AdNetwork { AppLovinMax, LevelPlay };
enum class AdFormat { Interstitial, Rewarded, Banner };
inline constexpr std::size_t kNetworkCount = 2;
inline constexpr std::size_t kFormatCount = 3;

/// Why a load or a show failed; each maps to the code the network's SDK reports.
enum class AdFailure {
  NoFill,
  Timeout,
  NoConnection,
  Internal,
  ShowFailed,
  AlreadyShowing,
  NotReady,
  NotInitialized,
  InvalidAdUnit
};
inline constexpr std::size_t kFailureCount = 9;

/// "AppLovinMax", "LevelPlay".
std::string_view NetworkName(AdNetwork network);
/// "interstitial", "rewarded", "banner".
std::string_view FormatName(AdFormat format);
/// "no_fill", "timeout", "no_connection", "internal", "show_failed", "already_showing",
/// "not_ready", "not_initialized", "invalid_ad_unit".
std::string_view FailureName(AdFailure failure);
std::optional<AdNetwork> NetworkFromName(std::string_view name);
std::optional<AdFormat> FormatFromName(std::string_view name);
std::optional<AdFailure> FailureFromName(std::string_view name);

struct AdError {
  int code = 0;
  std::string message;
  friend bool operator==(const AdError&, const AdError&) = default;
};

struct FormatProfile {
  /// Share of loads that fill, 0..1.
  double fillRate = 0.9;
  /// A load (filled or not) answers after a uniform time in [latencyMin, latencyMax] seconds.
  double latencyMin = 0.3;
  double latencyMax = 1.5;
  /// How an unfilled load fails, as weights (normalised): no fill, time-out, internal error.
  double noFillWeight = 1.0;
  double timeoutWeight = 0.0;
  double internalWeight = 0.0;
  /// Share of shows of a loaded ad that fail to display, 0..1.
  double showFailRate = 0.0;
  /// Seconds of real time before a full-screen test ad offers its close button.
  double closeDelay = 5.0;
  /// Rewarded: seconds the ad must run before the reward is earned.
  double rewardSeconds = 0.0;
  /// Revenue of one impression by country code; "*" for any other country.
  std::map<std::string, double> revenue;
  /// Each impression's revenue varies by up to this fraction either way.
  double revenueJitter = 0.0;
};

struct NetworkProfile {
  std::array<FormatProfile, kFormatCount> formats;
  std::array<AdError, kFailureCount> errors;
  /// The mediated ad networks in waterfall order; a fill names one of them.
  std::vector<std::string> waterfall;
  /// A time-out fails after this long.
  double timeoutSeconds = 10.0;
  /// Initialisation completes after this long.
  double initSeconds = 0.5;
  /// Every request fails with no connection (and LevelPlay cannot initialise).
  bool unreachable = false;

  const FormatProfile& format(AdFormat f) const { return formats[static_cast<std::size_t>(f)]; }
  FormatProfile& format(AdFormat f) { return formats[static_cast<std::size_t>(f)]; }
  const AdError& error(AdFailure f) const { return errors[static_cast<std::size_t>(f)]; }
};

/// The next `count` loads (or shows, for show failures) of one network and format fail.
struct AdFault {
  AdNetwork network = AdNetwork::AppLovinMax;
  AdFormat format = AdFormat::Interstitial;
  AdFailure failure = AdFailure::NoFill;
  int count = 1;
};

struct ParsedAdNetworkConfig;

struct AdNetworkConfig {
  /// The device's country as the networks see it (ISO code).
  std::string country = "US";
  std::array<NetworkProfile, kNetworkCount> networks;
  std::vector<AdFault> faults;

  const NetworkProfile& network(AdNetwork n) const { return networks[static_cast<std::size_t>(n)]; }
  NetworkProfile& network(AdNetwork n) { return networks[static_cast<std::size_t>(n)]; }

  /// Mostly filling networks with the SDKs' documented error codes.
  static AdNetworkConfig Defaults();
  /// The fallback for a broken file: every load fails with no fill.
  static AdNetworkConfig NoFill();

  using Parsed = struct ParsedAdNetworkConfig;
  static Parsed Parse(std::string_view json);
  static Parsed Load(const std::filesystem::path& file);
};

struct ParsedAdNetworkConfig {
  AdNetworkConfig config;
  /// Empty when the text was accepted.
  std::string error;
};

}  // namespace engine::sdk
