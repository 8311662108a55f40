// The analytics SDK stand-in: the dependency check, bringing the SDK up, and the events file.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <vector>

#include "platform/sdk/analytics_sdk.h"
#include "support/world.h"

namespace engine::testing {
namespace {

using namespace engine::sdk;

using nlohmann::json;

// Reads in binary, so bytes such as a stray carriage return stay visible to the tests. A final
// newline adds no empty element: "a\nb\n" gives two lines. A file that can't be opened gives an
// empty vector, which the size assertions of the callers catch.
std::vector<std::string> FileLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Both cases share one engine, and the refusing one runs first: IsUp() is expected to be false
// there, which can only be checked before any BringUp() has succeeded.
TEST_F(WorldTest, TheDependencyCheckAnswersInALaterFrameAndGatesBringingTheSdkUp) {
  struct Case {
    AnalyticsDependencyStatus status;
    const char* name;
    bool up;
  };
  for (const Case c :
       {Case{AnalyticsDependencyStatus::UnavailableMissing, "UnavailableMissing", false},
        Case{AnalyticsDependencyStatus::Available, "Available", true}}) {
    SCOPED_TRACE(c.name);
    AnalyticsSdk& sdk = AnalyticsSdk::Get();
    sdk.SetDependencyStatus(c.status);
    std::vector<std::string> answers;
    // The callback holds references to locals of this loop pass, so its answer has to arrive in a
    // Step() of the same pass.
    sdk.CheckAndFixDependencies([&](AnalyticsDependencyStatus s) {
      answers.emplace_back(AnalyticsDependencyStatusName(s));
      // BringUp() is called from inside the answer, so the reported status must already count by
      // the time the callback runs.
      EXPECT_EQ(sdk.BringUp(), c.up);
    });
    EXPECT_TRUE(answers.empty()) << "never inside the call";
    world.Step();
    EXPECT_EQ(answers, std::vector<std::string>{c.name});
    EXPECT_EQ(sdk.IsUp(), c.up);
    world.Step();
    EXPECT_EQ(answers.size(), 1u) << "answered once";
  }
}

// A check that was started but has not answered is not enough. The null callback shows that the
// gate depends on the answer itself and not on somebody listening to it.
TEST_F(WorldTest, BringingTheSdkUpBeforeTheCheckAnswersIsRefused) {
  AnalyticsSdk& sdk = AnalyticsSdk::Get();
  sdk.CheckAndFixDependencies(nullptr);
  EXPECT_FALSE(sdk.BringUp());
  EXPECT_FALSE(sdk.IsUp());
  EXPECT_TRUE(
      world.Logged("Analytics: the default app needs a dependency check that reported Available"));
  // No status was set in this test, so the default answer is Available and one frame opens the
  // gate.
  world.Step();
  EXPECT_TRUE(sdk.BringUp());
}

TEST_F(WorldTest, EveryEventIsAFlushedJsonLineInOrderWithItsNameParametersAndTime) {
  const auto file = world.dataDir() / "analytics_events.jsonl";
  // The temporary stream closes at the end of the statement, so this line is on disk before the
  // first event is appended.
  std::ofstream(file) << R"({"name":"from an earlier run"})" << '\n';
  AnalyticsSdk& sdk = AnalyticsSdk::Get();
  EXPECT_EQ(AnalyticsSdk::EventsFile(), file);
  sdk.LogEvent("Play");  // before the SDK is up: handed over all the same
  world.RunFor(0.5);
  sdk.LogEvent("ad_impression",
               {{"slot", std::string("Big")}, {"count", std::int64_t{3}}, {"revenue", 0.25}});
  world.Step(0.25);
  sdk.LogEvent("");

  // Read while the engine runs: each line is on disk as soon as it is logged.
  const std::vector<std::string> lines = FileLines(file);
  // One line from the earlier run plus the three events logged above; the event with the empty
  // name counts too.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(json::parse(lines[0])["name"], "from an earlier run") << "the file is appended to";
  struct Expected {
    const char* name;
    json params;
    double time;
    std::int64_t frame;
  };
  // RunFor(0.5) takes 30 frames of a sixtieth of a second, and Step(0.25) is a single long frame:
  // 0.5 + 0.25 gives time 0.75 at frame 31.
  const Expected expected[] = {
      {"Play", json::object(), 0.0, 0},
      {"ad_impression", {{"slot", "Big"}, {"count", 3}, {"revenue", 0.25}}, 0.5, 30},
      {"", json::object(), 0.75, 31},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(expected[i].name);
    const json line = json::parse(lines[i + 1]);
    EXPECT_EQ(line["name"], expected[i].name);
    EXPECT_EQ(line["params"], expected[i].params);
    EXPECT_EQ(line["time"].get<double>(), expected[i].time) << "whole milliseconds";
    EXPECT_EQ(line["frame"], expected[i].frame);
    // Only the length is compared, 24 characters with milliseconds and the Z, so the test does not
    // depend on the clock.
    EXPECT_EQ(line["utc"].get<std::string>().size(),
              std::string("2026-12-26T03:10:00.123Z").size());
    ASSERT_GT(sdk.events().size(), i);
    EXPECT_EQ(sdk.events()[i].name, expected[i].name);
  }
  // Compared as raw text, because a parsed json object sorts its keys: "count" would come before
  // "slot" and the written order would be lost.
  EXPECT_TRUE(lines[2].starts_with(R"({"name":"ad_impression","params":{"slot":"Big")"))
      << "the name leads each line, the parameters keep their order";
}

TEST_F(WorldTest, NamesTheBackEndWouldRefuseAreKeptWrittenSafelyAndWarnedOnce) {
  AnalyticsSdk& sdk = AnalyticsSdk::Get();
  // A quote, a line break, a brace and a byte that is not valid UTF-8. Written raw, the break
  // would split each event over two lines and the count of five below would fail.
  const std::string hostile = "bad\"name\n{\xff}";
  for (int i = 0; i < 3; ++i) sdk.LogEvent(hostile);
  sdk.LogEvent("firebase_open");
  sdk.LogEvent("Video_TopBanner_Inhouse_Clicked");
  const std::vector<std::string> lines = FileLines(AnalyticsSdk::EventsFile());
  ASSERT_EQ(lines.size(), 5u) << "one line per event, whatever the name holds";
  // The invalid byte comes back as U+FFFD, which is EF BF BD in UTF-8; the quote and the line
  // break survive the round trip.
  EXPECT_EQ(json::parse(lines[0])["name"], "bad\"name\n{\xEF\xBF\xBD}");
  EXPECT_EQ(sdk.events().size(), 5u);
  int warnings = 0;
  for (const LogLine& l : world.logs())
    warnings += l.text.starts_with("Analytics: the back end would refuse") ? 1 : 0;
  EXPECT_EQ(warnings, 2) << "once for the hostile name, once for the reserved prefix";
  EXPECT_TRUE(
      world.Logged(R"(Analytics: the back end would refuse the event name "bad\"name\n{\ufffd}")"))
      << "the name is quoted and escaped in the log";
}

TEST_F(WorldTest, AnEventsFileThatCannotBeWrittenIsReportedOnceAndTheGameGoesOn) {
  // A folder in the file's place: no write gets through, whoever runs the test.
  std::filesystem::create_directory(AnalyticsSdk::EventsFile());
  AnalyticsSdk& sdk = AnalyticsSdk::Get();
  // The frames between the events matter: a warning limited to once per frame would show up here
  // as five.
  for (int i = 0; i < 5; ++i) {
    sdk.LogEvent("GamePaused");
    world.Step();
  }
  EXPECT_EQ(sdk.events().size(), 5u);
  int warnings = 0;
  for (const LogLine& l : world.logs())
    warnings += l.text.find("events are kept in memory only") != std::string::npos ? 1 : 0;
  EXPECT_EQ(warnings, 1);
}

// A plain TEST, because the case needs two engines one after the other and has to end the first
// itself, by leaving the inner block.
TEST(AnalyticsSdkEngines, ANewEngineStartsWithNoEventsAndTheSdkDown) {
  {
    World world;
    AnalyticsSdk& sdk = AnalyticsSdk::Get();
    sdk.CheckAndFixDependencies(nullptr);
    world.Step();
    ASSERT_TRUE(sdk.BringUp());
    sdk.LogEvent("Play");
  }
  World world;
  EXPECT_TRUE(AnalyticsSdk::Get().events().empty());
  EXPECT_FALSE(AnalyticsSdk::Get().IsUp());
  // The Available answer given to the first engine does not carry over: the new one needs its own
  // check.
  EXPECT_FALSE(AnalyticsSdk::Get().BringUp());
}

}  // namespace
}  // namespace engine::testing
