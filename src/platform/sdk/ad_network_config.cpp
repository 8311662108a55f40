#include "platform/sdk/ad_network_config.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <stdexcept>

namespace engine::sdk {
namespace {

using json = nlohmann::json;

constexpr std::array<std::string_view, kNetworkCount> kNetworkNames = {"AppLovinMax", "LevelPlay"};
constexpr std::array<std::string_view, kFormatCount> kFormatNames = {"interstitial", "rewarded",
                                                                     "banner"};
constexpr std::array<std::string_view, kFailureCount> kFailureNames = {
    "no_fill",         "timeout",   "no_connection",   "internal",       "show_failed",
    "already_showing", "not_ready", "not_initialized", "invalid_ad_unit"};

template <class E, std::size_t N>
std::optional<E> FromName(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One level of the document with its key path, for messages that say where the fault is.
class Node {
 public:
  Node(const json& value, std::string path) : value_(value), path_(std::move(path)) {}

  const json& value() const { return value_; }
  [[noreturn]] void Fail(std::string_view what) const {
    throw ConfigError(fmt::format("{}: {}", path_.empty() ? "(document)" : path_, what));
  }
  Node Child(const std::string& key) const {
    return Node(value_.at(key), path_.empty() ? key : path_ + "." + key);
  }
  bool Has(const std::string& key) const { return value_.contains(key); }
  void ExpectObject(std::initializer_list<std::string_view> keys) const {
    if (!value_.is_object()) Fail("expected an object");
    for (const auto& [key, unused] : value_.items()) {
      bool known = false;
      for (std::string_view k : keys) known = known || k == key;
      if (!known) Fail(fmt::format("unknown key \"{}\"", key));
    }
  }
  double Number(double min, double max) const {
    if (!value_.is_number()) Fail("expected a number");
    const double v = value_.get<double>();
    if (!std::isfinite(v) || v < min || v > max) {
      Fail(fmt::format("expected a number from {} to {}, not {}", min, max, v));
    }
    return v;
  }
  std::string Text() const {
    if (!value_.is_string()) Fail("expected a string");
    return value_.get<std::string>();
  }
  bool Bool() const {
    if (!value_.is_boolean()) Fail("expected true or false");
    return value_.get<bool>();
  }
  const std::string& path() const { return path_; }

 private:
  const json& value_;
  std::string path_;
};

constexpr double kLongest = 3600.0;  // seconds: beyond this a latency or countdown is a typo
constexpr double kMaxRevenue = 1000.0;

void ReadFormat(const Node& node, FormatProfile& f) {
  node.ExpectObject({"fillRate", "latency", "failures", "showFailRate", "closeDelay",
                     "rewardSeconds", "revenue", "revenueJitter"});
  if (node.Has("fillRate")) f.fillRate = node.Child("fillRate").Number(0, 1);
  if (node.Has("latency")) {
    const Node latency = node.Child("latency");
    if (!latency.value().is_array() || latency.value().size() != 2) {
      latency.Fail("expected [shortest, longest] in seconds");
    }
    f.latencyMin = Node(latency.value()[0], latency.path() + "[0]").Number(0, kLongest);
    f.latencyMax = Node(latency.value()[1], latency.path() + "[1]").Number(0, kLongest);
    if (f.latencyMax < f.latencyMin) latency.Fail("the longest latency is below the shortest");
  }
  if (node.Has("failures")) {
    const Node failures = node.Child("failures");
    failures.ExpectObject({"no_fill", "timeout", "internal"});
    f.noFillWeight = failures.Has("no_fill") ? failures.Child("no_fill").Number(0, 1e6) : 0;
    f.timeoutWeight = failures.Has("timeout") ? failures.Child("timeout").Number(0, 1e6) : 0;
    f.internalWeight = failures.Has("internal") ? failures.Child("internal").Number(0, 1e6) : 0;
    if (f.noFillWeight + f.timeoutWeight + f.internalWeight <= 0) {
      failures.Fail("at least one weight must be above 0");
    }
  }
  if (node.Has("showFailRate")) f.showFailRate = node.Child("showFailRate").Number(0, 1);
  if (node.Has("closeDelay")) f.closeDelay = node.Child("closeDelay").Number(0, kLongest);
  if (node.Has("rewardSeconds")) f.rewardSeconds = node.Child("rewardSeconds").Number(0, kLongest);
  if (node.Has("revenue")) {
    const Node revenue = node.Child("revenue");
    if (!revenue.value().is_object()) revenue.Fail("expected an object of country: revenue");
    f.revenue.clear();
    for (const auto& [country, unused] : revenue.value().items()) {
      f.revenue[country] = revenue.Child(country).Number(0, kMaxRevenue);
    }
  }
  if (node.Has("revenueJitter")) f.revenueJitter = node.Child("revenueJitter").Number(0, 1);
}

void ReadNetwork(const Node& node, NetworkProfile& n) {
  node.ExpectObject(
      {"initSeconds", "timeoutSeconds", "unreachable", "waterfall", "errors", "formats"});
  if (node.Has("initSeconds")) n.initSeconds = node.Child("initSeconds").Number(0, kLongest);
  if (node.Has("timeoutSeconds")) {
    n.timeoutSeconds = node.Child("timeoutSeconds").Number(0, kLongest);
  }
  if (node.Has("unreachable")) n.unreachable = node.Child("unreachable").Bool();
  if (node.Has("waterfall")) {
    const Node waterfall = node.Child("waterfall");
    if (!waterfall.value().is_array() || waterfall.value().empty()) {
      waterfall.Fail("expected a non-empty list of network names");
    }
    n.waterfall.clear();
    for (std::size_t i = 0; i < waterfall.value().size(); ++i) {
      n.waterfall.push_back(
          Node(waterfall.value()[i], fmt::format("{}[{}]", waterfall.path(), i)).Text());
    }
  }
  if (node.Has("errors")) {
    const Node errors = node.Child("errors");
    if (!errors.value().is_object()) errors.Fail("expected an object");
    for (const auto& [name, unused] : errors.value().items()) {
      const Node e = errors.Child(name);
      const auto failure = FailureFromName(name);
      if (!failure) e.Fail("unknown failure kind");
      e.ExpectObject({"code", "message"});
      AdError& out = n.errors[static_cast<std::size_t>(*failure)];
      if (e.Has("code")) out.code = static_cast<int>(e.Child("code").Number(-1e9, 1e9));
      if (e.Has("message")) out.message = e.Child("message").Text();
    }
  }
  if (node.Has("formats")) {
    const Node formats = node.Child("formats");
    if (!formats.value().is_object()) formats.Fail("expected an object");
    for (const auto& [name, unused] : formats.value().items()) {
      const auto format = FormatFromName(name);
      if (!format) formats.Child(name).Fail("unknown ad format");
      ReadFormat(formats.Child(name), n.format(*format));
    }
  }
}

AdFault ReadFault(const Node& node) {
  node.ExpectObject({"network", "format", "failure", "count"});
  AdFault fault;
  for (const char* key : {"network", "format", "failure"}) {
    if (!node.Has(key)) node.Fail(fmt::format("\"{}\" is missing", key));
  }
  const auto network = NetworkFromName(node.Child("network").Text());
  if (!network) node.Child("network").Fail("unknown network");
  const auto format = FormatFromName(node.Child("format").Text());
  if (!format) node.Child("format").Fail("unknown ad format");
  const auto failure = FailureFromName(node.Child("failure").Text());
  if (!failure) node.Child("failure").Fail("unknown failure kind");
  fault.network = *network;
  fault.format = *format;
  fault.failure = *failure;
  if (node.Has("count")) fault.count = static_cast<int>(node.Child("count").Number(1, 1e6));
  return fault;
}

void SetErrors(NetworkProfile& n, std::initializer_list<std::pair<AdFailure, AdError>> errors) {
  for (const auto& [failure, error] : errors) n.errors[static_cast<std::size_t>(failure)] = error;
}

}  // namespace

std::string_view NetworkName(AdNetwork n) { return kNetworkNames[static_cast<std::size_t>(n)]; }
std::string_view FormatName(AdFormat f) { return kFormatNames[static_cast<std::size_t>(f)]; }
std::string_view FailureName(AdFailure f) { return kFailureNames[static_cast<std::size_t>(f)]; }
std::optional<AdNetwork> NetworkFromName(std::string_view name) {
  return FromName<AdNetwork>(kNetworkNames, name);
}
std::optional<AdFormat> FormatFromName(std::string_view name) {
  return FromName<AdFormat>(kFormatNames, name);
}
std::optional<AdFailure> FailureFromName(std::string_view name) {
  return FromName<AdFailure>(kFailureNames, name);
}

AdNetworkConfig AdNetworkConfig::Defaults() {
  AdNetworkConfig c;
  // The codes each SDK documents for these cases.
  NetworkProfile& max = c.network(AdNetwork::AppLovinMax);
  SetErrors(max, {{AdFailure::NoFill, {204, "No Fill"}},
                  {AdFailure::Timeout, {-1001, "Network Timeout"}},
                  {AdFailure::NoConnection, {-1009, "No Network"}},
                  {AdFailure::Internal, {-1, "Unspecified"}},
                  {AdFailure::ShowFailed, {-4205, "Ad Display Failed"}},
                  {AdFailure::AlreadyShowing, {-23, "Fullscreen Ad Already Showing"}},
                  {AdFailure::NotReady, {-24, "Fullscreen Ad Not Ready"}},
                  {AdFailure::NotInitialized, {-5201, "Invalid Internal State"}},
                  {AdFailure::InvalidAdUnit, {-5603, "Invalid Ad Unit ID"}}});
  max.waterfall = {"AppLovin", "Google AdMob", "Meta Audience Network", "Unity Ads"};
  NetworkProfile& lp = c.network(AdNetwork::LevelPlay);
  SetErrors(lp, {{AdFailure::NoFill, {509, "Mediation No fill"}},
                 {AdFailure::Timeout, {510, "Load Fail: Adapters loading failure (time-out)"}},
                 {AdFailure::NoConnection, {520, "No internet connection"}},
                 {AdFailure::Internal, {510, "Internal error"}},
                 {AdFailure::ShowFailed, {509, "Show Fail: No ads to show"}},
                 {AdFailure::AlreadyShowing, {630, "Show while showing"}},
                 {AdFailure::NotReady, {628, "Show before load success or expired ad"}},
                 {AdFailure::NotInitialized, {625, "Load called before init success"}},
                 {AdFailure::InvalidAdUnit, {626, "Invalid ad unit ID"}}});
  lp.waterfall = {"ironSource", "Unity Ads", "Pangle", "InMobi"};
  for (NetworkProfile* n : {&max, &lp}) {
    FormatProfile& inter = n->format(AdFormat::Interstitial);
    inter.revenue = {{"US", 0.012}, {"*", 0.004}};
    FormatProfile& rewarded = n->format(AdFormat::Rewarded);
    rewarded.closeDelay = 5.0;
    rewarded.rewardSeconds = 15.0;
    rewarded.revenue = {{"US", 0.02}, {"*", 0.006}};
    FormatProfile& banner = n->format(AdFormat::Banner);
    banner.fillRate = 0.95;
    banner.closeDelay = 0.0;
    banner.revenue = {{"US", 0.0008}, {"*", 0.0003}};
  }
  return c;
}

AdNetworkConfig AdNetworkConfig::NoFill() {
  AdNetworkConfig c = Defaults();
  for (NetworkProfile& n : c.networks) {
    for (FormatProfile& f : n.formats) {
      f.fillRate = 0.0;
      f.noFillWeight = 1.0;
      f.timeoutWeight = f.internalWeight = 0.0;
    }
  }
  return c;
}

AdNetworkConfig::Parsed AdNetworkConfig::Parse(std::string_view text) {
  Parsed out{Defaults(), {}};
  try {
    const json doc = json::parse(text);
    const Node root(doc, "");
    root.ExpectObject({"country", "networks", "faults"});
    if (root.Has("country")) out.config.country = root.Child("country").Text();
    if (root.Has("networks")) {
      const Node networks = root.Child("networks");
      if (!networks.value().is_object()) networks.Fail("expected an object");
      for (const auto& [name, unused] : networks.value().items()) {
        const auto network = NetworkFromName(name);
        if (!network) networks.Child(name).Fail("unknown network (AppLovinMax or LevelPlay)");
        ReadNetwork(networks.Child(name), out.config.network(*network));
      }
    }
    if (root.Has("faults")) {
      const Node faults = root.Child("faults");
      if (!faults.value().is_array()) faults.Fail("expected a list");
      for (std::size_t i = 0; i < faults.value().size(); ++i) {
        out.config.faults.push_back(
            ReadFault(Node(faults.value()[i], fmt::format("faults[{}]", i))));
      }
    }
  } catch (const json::exception& e) {
    return {NoFill(), fmt::format("not valid JSON: {}", e.what())};
  } catch (const ConfigError& e) {
    return {NoFill(), e.what()};
  }
  return out;
}

AdNetworkConfig::Parsed AdNetworkConfig::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {NoFill(), fmt::format("{}: cannot be read", file.string())};
  std::ostringstream text;
  text << in.rdbuf();
  Parsed parsed = Parse(text.str());
  if (!parsed.error.empty()) parsed.error = fmt::format("{}: {}", file.string(), parsed.error);
  return parsed;
}

}  // namespace engine::sdk
