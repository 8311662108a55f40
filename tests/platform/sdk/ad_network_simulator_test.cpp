/*
 * Configures a simulated ad network with a seed, draws loads and shows from it, and checks the
 * outcomes against the configuration. The simulator is one shared object, so each test that draws
 * from it first configures it, which restarts its random streams. Statistical tests use fixed
 * seeds and tolerances, while the sequence tests compare draws exactly. The configuration tests
 * parse JSON text directly and check that a bad file yields an error naming the key and a
 * configuration that fills nothing.
 */
#include "platform/sdk/ad_network_simulator.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "support/world.h"

namespace engine::sdk {
namespace {

using engine::testing::SourceDir;
using engine::testing::TempDir;
using engine::testing::WorldTest;

constexpr AdNetwork kMax = AdNetwork::AppLovinMax;
constexpr AdNetwork kLevelPlay = AdNetwork::LevelPlay;

// The parts of a load outcome that two runs are compared on. The defaulted equality compares the
// doubles exactly, so a sequence matches only if each draw was repeated, not merely came close.
struct Draw {
  bool filled;
  double latency;
  int code;
  std::string servedBy;
  double revenue;
  friend bool operator==(const Draw&, const Draw&) = default;
};

// Draws `count` loads in order. This advances the simulator's stream for that network and format,
// so a second call continues where the first stopped.
std::vector<Draw> Loads(AdNetworkSimulator& sim, AdNetwork n, AdFormat f, int count) {
  std::vector<Draw> out;
  for (int i = 0; i < count; ++i) {
    const LoadOutcome o = sim.NextLoad(n, f);
    out.push_back({o.filled, o.latency, o.error.code, o.servedBy, o.revenue});
  }
  return out;
}

class SimulatorTest : public WorldTest {
 protected:
  // Looks for a part of the text in error lines only; the same words at a lower level do not
  // count.
  bool LoggedError(std::string_view part) const {
    for (const auto& line : world.logs()) {
      if (line.level == LogLevel::Error && line.text.find(part) != std::string::npos) return true;
    }
    return false;
  }
  AdNetworkSimulator& sim = AdNetworkSimulator::Get();
};

TEST_F(SimulatorTest, FillRatesHoldOverManySeededLoads) {
  for (const double rate : {0.3, 0.75}) {
    AdNetworkConfig config = AdNetworkConfig::Defaults();
    config.network(kMax).format(AdFormat::Interstitial).fillRate = rate;
    sim.Configure(config, 7);
    int fills = 0;
    // A bool adds as 0 or 1. With 2000 loads the standard deviation of the share is about 0.01, so
    // 0.03 is roughly three of them, and the fixed seed keeps the result the same on each run.
    for (const Draw& d : Loads(sim, kMax, AdFormat::Interstitial, 2000)) fills += d.filled;
    EXPECT_NEAR(fills / 2000.0, rate, 0.03) << "fill rate " << rate;
  }
}

TEST_F(SimulatorTest, LatencyErrorCodesAndRevenueFollowTheConfiguration) {
  struct Case {
    AdNetwork network;
    int noFill, timeout, internal;
  };
  // The codes each SDK documents.
  for (const Case c : {Case{kMax, 204, -1001, -1}, Case{kLevelPlay, 509, 510, 510}}) {
    // The defaults are the base; the fields set below are the ones the checks depend on.
    AdNetworkConfig config = AdNetworkConfig::Defaults();
    config.country = "DE";
    NetworkProfile& net = config.network(c.network);
    net.timeoutSeconds = 7.5;
    FormatProfile& f = net.format(AdFormat::Rewarded);
    f.fillRate = 0.5;
    f.latencyMin = 0.25;
    f.latencyMax = 2.0;
    f.noFillWeight = 1, f.timeoutWeight = 1, f.internalWeight = 2;
    // The country picks the entry: "DE" gives 0.01, not the 0.02 of "US" or the fallback "*". A
    // jitter of 0.1 then allows 10 percent either way, hence 0.009 to 0.011 below.
    f.revenue = {{"US", 0.02}, {"DE", 0.01}, {"*", 0.001}};
    f.revenueJitter = 0.1;
    sim.Configure(config, 3);
    std::map<int, int> codes;
    for (int i = 0; i < 2000; ++i) {
      const LoadOutcome o = sim.NextLoad(c.network, AdFormat::Rewarded);
      if (o.filled) {
        EXPECT_GE(o.latency, 0.25);
        EXPECT_LE(o.latency, 2.0);
        EXPECT_GE(o.revenue, 0.009);
        EXPECT_LE(o.revenue, 0.011);
        EXPECT_FALSE(o.servedBy.empty());
        continue;
      }
      ++codes[o.error.code];
      if (o.failure == AdFailure::Timeout) {
        // A timeout takes exactly the network's timeout, outside the latency range; the other
        // failures answer within that range like a fill.
        EXPECT_EQ(o.latency, 7.5);
      } else {
        EXPECT_GE(o.latency, 0.25);
        EXPECT_LE(o.latency, 2.0);
      }
    }
    EXPECT_EQ(c.noFill, net.error(AdFailure::NoFill).code);
    // LevelPlay uses 510 for both timeouts and internal errors, so the map cannot tell them apart.
    // Their weights add up to 3 of 4, which is 750 of about 1000 failures.
    if (c.timeout != c.internal) {
      // Weights 1:1:2 of the ~1000 failed loads.
      EXPECT_NEAR(codes[c.noFill], 250, 60);
      EXPECT_NEAR(codes[c.timeout], 250, 60);
      EXPECT_NEAR(codes[c.internal], 500, 70);
    } else {
      EXPECT_NEAR(codes[c.timeout], 750, 80);
    }
  }
}

TEST_F(SimulatorTest, TheSameSeedGivesTheSameSequenceWhateverElseIsAsked) {
  AdNetworkConfig config = AdNetworkConfig::Defaults();
  config.network(kMax).format(AdFormat::Interstitial).fillRate = 0.5;
  config.network(kMax).format(AdFormat::Interstitial).revenueJitter = 0.3;
  sim.Configure(config, 42);
  const std::vector<Draw> alone = Loads(sim, kMax, AdFormat::Interstitial, 50);

  // Configuring again with the same seed rewinds the streams; without it the second run would
  // continue after the first 50 draws.
  sim.Configure(config, 42);
  std::vector<Draw> interleaved;
  for (int i = 0; i < 50; ++i) {
    // Other formats, networks and shows draw from their own streams.
    sim.NextLoad(kMax, AdFormat::Banner);
    sim.NextLoad(kLevelPlay, AdFormat::Interstitial);
    sim.NextShow(kMax, AdFormat::Interstitial);
    // Only this load is recorded. If the calls above took numbers from its stream, the sequence
    // would drift from the first round on.
    const std::vector<Draw> one = Loads(sim, kMax, AdFormat::Interstitial, 1);
    interleaved.push_back(one.front());
  }
  EXPECT_EQ(alone, interleaved);

  // Another seed must give another sequence, or the equality above would also hold for a simulator
  // that ignores its seed.
  sim.Configure(config, 43);
  EXPECT_NE(alone, Loads(sim, kMax, AdFormat::Interstitial, 50));
}

TEST_F(SimulatorTest, FaultsOnDemandReplaceOutcomesWithoutShiftingTheStream) {
  AdNetworkConfig config = AdNetworkConfig::Defaults();
  // At a fill rate of 1 a load that does not fill can only come from a forced fault.
  config.network(kLevelPlay).format(AdFormat::Banner).fillRate = 1.0;
  sim.Configure(config, 5);
  const std::vector<Draw> plain = Loads(sim, kLevelPlay, AdFormat::Banner, 6);

  sim.Configure(config, 5);
  sim.FailNextLoads(kLevelPlay, AdFormat::Banner, AdFailure::Internal, 2);
  const std::vector<Draw> faulted = Loads(sim, kLevelPlay, AdFormat::Banner, 6);
  EXPECT_FALSE(faulted[0].filled);
  EXPECT_EQ(faulted[0].code, 510);
  EXPECT_FALSE(faulted[1].filled);
  // The forced failures still use up their draws. If they did not, the third load here would
  // repeat the first plain one instead of matching the third.
  EXPECT_EQ(std::vector<Draw>(faulted.begin() + 2, faulted.end()),
            std::vector<Draw>(plain.begin() + 2, plain.end()));

  sim.SetUnreachable(kMax, true);
  // Being unreachable overrides the fill rate and has its own error code, apart from no fill,
  // timeout and internal errors.
  const LoadOutcome offline = sim.NextLoad(kMax, AdFormat::Interstitial);
  EXPECT_FALSE(offline.filled);
  EXPECT_EQ(offline.error.code, -1009);
  sim.SetUnreachable(kMax, false);

  sim.FailNextShows(kMax, AdFormat::Rewarded);
  // Without a count one show fails, so the second call already succeeds.
  EXPECT_EQ(sim.NextShow(kMax, AdFormat::Rewarded).error.code, -4205);
  EXPECT_FALSE(sim.NextShow(kMax, AdFormat::Rewarded).failed);

  // Faults named in the file apply from the start of each seeding.
  config.faults.push_back({kMax, AdFormat::Banner, AdFailure::Timeout, 1});
  sim.Configure(config, 5);
  EXPECT_EQ(sim.NextLoad(kMax, AdFormat::Banner).error.code, -1001);
}

// `where` is looked for inside the error text, so a case can name the full key path or just the
// telling part of the message.
TEST(AdNetworkConfigTest, BadFilesAreRefusedWithTheKeyPathAndFallBackToNoFill) {
  struct Case {
    const char* json;
    const char* where;
  };
  const Case cases[] = {
      {"{", "invalid JSON"},
      {R"({"colour": "US"})", "colour: unknown key"},
      {R"({"networks": {"AdMob": {}}})", "networks.AdMob"},
      {R"({"networks": {"LevelPlay": {"formats": {"banner": {"fillRate": 1.5}}}}})",
       "networks.LevelPlay.formats.banner.fillRate"},
      {R"({"networks": {"AppLovinMax": {"formats": {"rewarded": {"latency": [3, 1]}}}}})",
       "networks.AppLovinMax.formats.rewarded.latency"},
      {R"({"networks": {"AppLovinMax": {"formats": {"native": {}}}}})", "native"},
      {R"({"networks": {"AppLovinMax": {"errors": {"no_fil": {"code": 1}}}}})", "no_fil"},
      {R"({"networks": {"AppLovinMax": {"formats": {"banner": {"failures": {"no_fill": 0}}}}}})",
       "at least one weight"},
      {R"({"faults": [{"network": "LevelPlay", "format": "banner"}]})", "faults[0]"},
      {R"({"networks": {"LevelPlay": {"timeoutSeconds": "10"}}})", "expected a number"},
  };
  for (const Case& c : cases) {
    const AdNetworkConfig::Parsed parsed = AdNetworkConfig::Parse(c.json);
    EXPECT_NE(parsed.error.find(c.where), std::string::npos) << c.json << " -> " << parsed.error;
    // One bad key discards the whole file: each format of both networks drops to a fill rate of 0,
    // including those the file never mentioned.
    for (const NetworkProfile& n : parsed.config.networks) {
      for (const FormatProfile& f : n.formats) EXPECT_EQ(f.fillRate, 0.0) << c.json;
    }
  }
}

TEST(AdNetworkConfigTest, APartialFileKeepsTheDefaultsAndTheShippedFileIsValid) {
  // Only the given keys are replaced, down to single fields: no_fill gets the code 606 but keeps
  // its default message, and the other network is untouched.
  const auto parsed = AdNetworkConfig::Parse(R"({"country": "IN", "networks": {"LevelPlay":
      {"errors": {"no_fill": {"code": 606}}, "formats": {"banner": {"fillRate": 0.25}}}}})");
  ASSERT_EQ(parsed.error, "");
  const AdNetworkConfig defaults = AdNetworkConfig::Defaults();
  EXPECT_EQ(parsed.config.country, "IN");
  EXPECT_EQ(parsed.config.network(kLevelPlay).format(AdFormat::Banner).fillRate, 0.25);
  EXPECT_EQ(parsed.config.network(kLevelPlay).error(AdFailure::NoFill).code, 606);
  EXPECT_EQ(parsed.config.network(kLevelPlay).error(AdFailure::NoFill).message,
            defaults.network(kLevelPlay).error(AdFailure::NoFill).message);
  EXPECT_EQ(parsed.config.network(kMax).format(AdFormat::Banner).fillRate,
            defaults.network(kMax).format(AdFormat::Banner).fillRate);

  // Loads the real content file, so an edit that breaks its format fails here.
  const auto shipped = AdNetworkConfig::Load(SourceDir() / "content/sdk/ad_network.json");
  EXPECT_EQ(shipped.error, "");
  EXPECT_EQ(shipped.config.network(kMax).format(AdFormat::Rewarded).rewardSeconds, 15.0);
}

TEST_F(SimulatorTest, AnUnusableFileIsLoggedAndNothingFills) {
  TempDir dir;
  const auto file = dir.path() / "ad_network.json";
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before it is read below.
  std::ofstream(file)
      << R"({"networks": {"LevelPlay": {"formats": {"banner": {"fillRate": -1}}}}})";
  EXPECT_FALSE(sim.ConfigureFromFile(file, 1));
  EXPECT_TRUE(LoggedError("networks.LevelPlay.formats.banner.fillRate"));
  // The mistake is in the banner format, yet interstitial loads fail too, with LevelPlay's no-fill
  // code.
  for (const Draw& d : Loads(sim, kLevelPlay, AdFormat::Interstitial, 20)) {
    EXPECT_FALSE(d.filled);
    EXPECT_EQ(d.code, 509);
  }
  // A missing file is handled like a malformed one: false is returned and an error names the file.
  EXPECT_FALSE(sim.ConfigureFromFile(dir.path() / "missing.json", 1));
  EXPECT_TRUE(LoggedError("missing.json: cannot be read"));
}

}  // namespace
}  // namespace engine::sdk
