/*
 * Builds the ad simulator's configuration from JSON text laid over built-in defaults. Parse starts
 * from Defaults and hands each section to a reader that overwrites just what the text gives,
 * checking keys, types and ranges on the way. A failed check throws, and Parse answers with the
 * NoFill configuration and the error text instead of a half-applied result. Load adds file reading
 * and puts the path in front of the error. The name tables at the top serve both directions, enum
 * to text and text to enum.
 */
#include "platform/sdk/ad_network_config.h"

#include <fmt/format.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <sstream>

#include "platform/content/json_reader.h"

namespace engine::sdk {
namespace {

// The tables are indexed by enum value, so their order must follow the enum declarations. The same
// strings are the spellings accepted in the JSON, so changing one also changes the file format.
constexpr std::array<std::string_view, kNetworkCount> kNetworkNames = {"AppLovinMax", "LevelPlay"};
constexpr std::array<std::string_view, kFormatCount> kFormatNames = {"interstitial", "rewarded",
                                                                     "banner"};
constexpr std::array<std::string_view, kFailureCount> kFailureNames = {
    "no_fill",         "timeout",   "no_connection",   "internal",       "show_failed",
    "already_showing", "not_ready", "not_initialized", "invalid_ad_unit"};

// The position found becomes the enum value, which needs enums that count from 0 without gaps. The
// match is exact, including case: "Banner" is not found, "banner" gives index 2.
template <class E, std::size_t N>
std::optional<E> FromName(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

using json_reader::At;
using json_reader::CheckKeys;
using json_reader::CheckList;
using json_reader::CheckObject;
using json_reader::Fail;
using json_reader::Json;
using json_reader::Optional;

constexpr double kLongest = 3600.0;  // seconds: beyond this a latency or countdown is a typo
// Upper bound for a single country's revenue entry.
constexpr double kMaxRevenue = 1000.0;

// Doubles, not the toolkit's floats: rates and revenues keep their digits.
double Number(const Json& v, const std::string& place, double min, double max) {
  if (!v.is_number()) Fail(place, "expected a number");
  const double d = v.get<double>();
  // The finite test is needed because NaN compares false with both bounds and would otherwise
  // pass. Both ends of the range are allowed.
  if (!std::isfinite(d) || d < min || d > max) {
    Fail(place, fmt::format("expected a number from {} to {}, not {}", min, max, d));
  }
  return d;
}

// Reads `key` of `obj` into `out` when present.
void Read(const Json& obj, const std::string& place, std::string_view key, double& out, double min,
          double max) {
  // An absent key leaves out untouched, which is how the defaults survive a partial file.
  if (const Json* v = Optional(obj, key)) out = Number(*v, At(place, key), min, max);
}

// Turns a failed name lookup into an error that carries its place in the document. The dereference
// relies on Fail throwing and not returning.
template <class E>
E Choice(std::optional<E> value, const std::string& place, std::string_view what) {
  if (!value) Fail(place, fmt::format("unknown {}", what));
  return *value;
}

// Single values override the profile one by one, but "failures" and "revenue" replace their whole
// group when present. A key outside the list is an error, so a misspelt setting does not pass
// silently.
void ReadFormat(const Json& node, const std::string& place, FormatProfile& f) {
  CheckKeys(node, place,
            {"fillRate", "latency", "failures", "showFailRate", "closeDelay", "rewardSeconds",
             "revenue", "revenueJitter"});
  Read(node, place, "fillRate", f.fillRate, 0, 1);
  if (const Json* latency = Optional(node, "latency")) {
    const std::string at = At(place, "latency");
    // The size is checked before the two elements are indexed. Equal ends are accepted, so [2, 2]
    // is valid while [3, 2] is refused.
    if (!latency->is_array() || latency->size() != 2) {
      Fail(at, "expected [shortest, longest] in seconds");
    }
    f.latencyMin = Number((*latency)[0], At(at, 0), 0, kLongest);
    f.latencyMax = Number((*latency)[1], At(at, 1), 0, kLongest);
    if (f.latencyMax < f.latencyMin) Fail(at, "the longest latency is below the shortest");
  }
  if (const Json* failures = Optional(node, "failures")) {
    const std::string at = At(place, "failures");
    CheckKeys(*failures, at, {"no_fill", "timeout", "internal"});
    // Zeroed first so that the object describes the complete mix: {"timeout": 3} gives weights 0,
    // 3 and 0 and does not add to the defaults.
    f.noFillWeight = f.timeoutWeight = f.internalWeight = 0;
    Read(*failures, at, "no_fill", f.noFillWeight, 0, 1e6);
    Read(*failures, at, "timeout", f.timeoutWeight, 0, 1e6);
    Read(*failures, at, "internal", f.internalWeight, 0, 1e6);
    // The weights are relative and need not add up to 1, but with a sum of 0 no failure kind would
    // have a share. An empty object ends here too.
    if (f.noFillWeight + f.timeoutWeight + f.internalWeight <= 0) {
      Fail(at, "at least one weight must be above 0");
    }
  }
  Read(node, place, "showFailRate", f.showFailRate, 0, 1);
  Read(node, place, "closeDelay", f.closeDelay, 0, kLongest);
  Read(node, place, "rewardSeconds", f.rewardSeconds, 0, kLongest);
  if (const Json* revenue = Optional(node, "revenue")) {
    const std::string at = At(place, "revenue");
    CheckObject(*revenue, at);
    // The default countries go as well: {"DE": 0.01} leaves DE as the only entry, without "US" or
    // "*". An empty object leaves no entries.
    f.revenue.clear();
    for (const auto& [country, value] : revenue->items()) {
      f.revenue[country] = Number(value, At(at, country), 0, kMaxRevenue);
    }
  }
  Read(node, place, "revenueJitter", f.revenueJitter, 0, 1);
}

// Reads one network over the values already in n. The waterfall is replaced as a whole, while
// errors and formats are merged entry by entry.
void ReadNetwork(const Json& node, const std::string& place, NetworkProfile& n) {
  CheckKeys(node, place,
            {"initSeconds", "timeoutSeconds", "unreachable", "waterfall", "errors", "formats"});
  Read(node, place, "initSeconds", n.initSeconds, 0, kLongest);
  Read(node, place, "timeoutSeconds", n.timeoutSeconds, 0, kLongest);
  if (const Json* v = Optional(node, "unreachable")) {
    n.unreachable = json_reader::ToBool(*v, At(place, "unreachable"));
  }
  if (const Json* waterfall = Optional(node, "waterfall")) {
    const std::string at = At(place, "waterfall");
    CheckList(*waterfall, at);
    // Tested before the old list is cleared, so a waterfall that was read has at least one name.
    if (waterfall->empty()) Fail(at, "expected a non-empty list of network names");
    n.waterfall.clear();
    for (std::size_t i = 0; i < waterfall->size(); ++i) {
      n.waterfall.push_back(json_reader::ToString((*waterfall)[i], At(at, i)));
    }
  }
  if (const Json* errors = Optional(node, "errors")) {
    const std::string at = At(place, "errors");
    CheckObject(*errors, at);
    for (const auto& [name, e] : errors->items()) {
      const std::string where = At(at, name);
      const AdFailure failure = Choice(FailureFromName(name), where, "failure kind");
      CheckKeys(e, where, {"code", "message"});
      // A reference into the existing table, so code and message can be overridden separately: for
      // AppLovinMax, {"no_fill": {"code": 7}} gives code 7 and keeps "No Fill".
      AdError& out = n.errors[static_cast<std::size_t>(failure)];
      if (const Json* code = Optional(e, "code")) {
        // The bounds of plus and minus one billion fit a 32-bit int, so the cast loses nothing.
        out.code = static_cast<int>(
            json_reader::ToInteger(*code, At(where, "code"), -1000000000, 1000000000));
      }
      if (const Json* message = Optional(e, "message")) {
        out.message = json_reader::ToString(*message, At(where, "message"));
      }
    }
  }
  if (const Json* formats = Optional(node, "formats")) {
    const std::string at = At(place, "formats");
    CheckObject(*formats, at);
    for (const auto& [name, f] : formats->items()) {
      const std::string where = At(at, name);
      // Each named format is edited in place inside n; formats the file leaves out keep their
      // defaults.
      ReadFormat(f, where, n.format(Choice(FormatFromName(name), where, "ad format")));
    }
  }
}

// Network, format and failure must be present, unlike most settings here. Without "count" the
// fault keeps the default of AdFault.
AdFault ReadFault(const Json& node, const std::string& place) {
  CheckKeys(node, place, {"network", "format", "failure", "count"});
  const auto text = [&](std::string_view key) {
    return json_reader::ToString(json_reader::Required(node, key, place), At(place, key));
  };
  AdFault fault;
  fault.network = Choice(NetworkFromName(text("network")), At(place, "network"), "network");
  fault.format = Choice(FormatFromName(text("format")), At(place, "format"), "ad format");
  fault.failure = Choice(FailureFromName(text("failure")), At(place, "failure"), "failure kind");
  if (const Json* count = Optional(node, "count")) {
    // A count starts at 1, so 0 is an error and not a way to switch a fault off.
    fault.count = static_cast<int>(json_reader::ToInteger(*count, At(place, "count"), 1, 1000000));
  }
  return fault;
}

// Writes each pair into the slot of its failure kind; kinds that are not listed keep what they
// had.
void SetErrors(NetworkProfile& n, std::initializer_list<std::pair<AdFailure, AdError>> errors) {
  for (const auto& [failure, error] : errors) n.errors[static_cast<std::size_t>(failure)] = error;
}

}  // namespace

// The index is not checked, so the value must be one of the enum's own entries; the same holds for
// the two functions below.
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

// The baseline that Parse edits and NoFill adapts. Fields not set here keep the initial values of
// their structs.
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
  // Codes repeat in this table: 509 stands for both NoFill and ShowFailed, 510 for both Timeout
  // and Internal. Code that must tell them apart needs the message or the failure kind.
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
  // Both networks get the same format values, so a change here affects the two alike.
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

// Also the result when a configuration cannot be read. It keeps the default error codes and
// messages, sets every fill rate to 0 and gives no-fill the whole failure weight, 1 out of 1.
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

// All or nothing: sections are applied to out as they are read, but an error in a late one, such
// as the third fault, discards the earlier ones too. An empty error string means success.
AdNetworkConfig::Parsed AdNetworkConfig::Parse(std::string_view text) {
  Parsed out{Defaults(), {}};
  try {
    const Json doc = json_reader::ParseJson(text);
    CheckKeys(doc, "", {"country", "networks", "faults"});
    if (const Json* country = Optional(doc, "country")) {
      out.config.country = json_reader::ToString(*country, "country");
    }
    if (const Json* networks = Optional(doc, "networks")) {
      CheckObject(*networks, "networks");
      for (const auto& [name, node] : networks->items()) {
        const std::string at = At("networks", name);
        const AdNetwork network =
            Choice(NetworkFromName(name), at, "network (AppLovinMax or LevelPlay)");
        ReadNetwork(node, at, out.config.network(network));
      }
    }
    if (const Json* faults = Optional(doc, "faults")) {
      CheckList(*faults, "faults");
      for (std::size_t i = 0; i < faults->size(); ++i) {
        // Faults are appended in the order of the file.
        out.config.faults.push_back(ReadFault((*faults)[i], At("faults", i)));
      }
    }
  } catch (const json_reader::JsonError& e) {
    return {NoFill(), e.what()};
  } catch (const Json::exception& e) {
    // Exceptions from the JSON library itself are treated like a failed check, so neither kind
    // leaves Parse.
    return {NoFill(), e.what()};
  }
  return out;
}

// An unreadable file yields NoFill with an error, not Defaults, so a caller that ignores the error
// gets no ads instead of plausible ones.
AdNetworkConfig::Parsed AdNetworkConfig::Load(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {NoFill(), fmt::format("{}: cannot be read", file.string())};
  std::ostringstream text;
  text << in.rdbuf();
  Parsed parsed = Parse(text.str());
  // Parse knows only places inside the document, so the path is added here. The test keeps the
  // error empty on success.
  if (!parsed.error.empty()) parsed.error = fmt::format("{}: {}", file.string(), parsed.error);
  return parsed;
}

}  // namespace engine::sdk
