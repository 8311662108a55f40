// The debug log: exact lines per level, the global switch, the level filter, error counting and
// the file sink.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/runtime/log.h"
#include "support/world.h"

namespace {

using engine::Log;
using engine::LogLevel;

// Log tests work by comparing whole lists of these lines, level and text, against what a capturing
// sink received. The fixture resets the global log, adds its sink and keeps the token for removing
// it; each test then logs and looks at the sink, the error count or a file. Further sinks are
// added where a test needs a second listener, one that logs back, or a file.
struct Line {
  LogLevel level;
  std::string text;
  bool operator==(const Line&) const = default;
};
using Lines = std::vector<Line>;

struct Capture : engine::LogSink {
  Lines lines;
  void Write(LogLevel level, std::string_view text) override {
    // The view is only lent for the call, so the text is copied before it is stored.
    lines.push_back({level, std::string(text)});
  }
};

// The log is global: start each test from the start-up state and leave it there.
class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Reset();
    token_ = Log::AddSink(sink);
  }
  void TearDown() override { Log::Reset(); }
  std::shared_ptr<Capture> sink = std::make_shared<Capture>();
  int token_ = 0;
};

TEST_F(LogTest, EachLevelDeliversItsExactText) {
  Log::Info("plain");
  Log::Warning("{} of {}", 2, "three");
  // With arguments the text is a format string, where doubled braces stand for single ones.
  Log::Error("braces {{}} and {}", 1.5);
  Log::Error("raw {} stays");  // no arguments: not a format string
  EXPECT_EQ(sink->lines, Lines({{LogLevel::Info, "plain"},
                                {LogLevel::Warning, "2 of three"},
                                {LogLevel::Error, "braces {} and 1.5"},
                                {LogLevel::Error, "raw {} stays"}}));
  EXPECT_EQ(Log::ErrorCount(), 2u);
}

TEST_F(LogTest, DisabledLogSilencesEverySinkButStillCountsErrors) {
  auto second = std::make_shared<Capture>();
  Log::AddSink(second);
  Log::SetEnabled(false);
  EXPECT_FALSE(Log::Enabled());
  Log::Info("a");
  Log::Warning("b {}", 1);
  Log::Error("c");
  Log::Error("d {}", 2);
  EXPECT_TRUE(sink->lines.empty());
  EXPECT_TRUE(second->lines.empty());
  // Errors are counted before the switch is looked at, with or without arguments.
  EXPECT_EQ(Log::ErrorCount(), 2u);

  Log::SetEnabled(true);
  Log::Info("back");
  // Messages logged while the log was off are gone, not kept back and delivered later.
  EXPECT_EQ(sink->lines, Lines({{LogLevel::Info, "back"}}));
  EXPECT_EQ(second->lines, Lines({{LogLevel::Info, "back"}}));
}

TEST_F(LogTest, MinLevelDropsLowerLevelsOnly) {
  Log::SetMinLevel(LogLevel::Warning);
  Log::Info("dropped");
  Log::Info("dropped {}", 1);
  Log::Warning("kept");
  Log::Error("kept too");
  EXPECT_EQ(sink->lines, Lines({{LogLevel::Warning, "kept"}, {LogLevel::Error, "kept too"}}));
  // The filter can be changed at any point and applies to the messages that follow; the two lines
  // already captured stay.
  Log::SetMinLevel(LogLevel::Error);
  Log::Warning("dropped");
  EXPECT_EQ(sink->lines.size(), 2u);
  EXPECT_FALSE(Log::WouldShow(LogLevel::Warning));
  EXPECT_TRUE(Log::WouldShow(LogLevel::Error));
}

TEST_F(LogTest, RemovedSinkGetsNothingMore) {
  Log::Info("one");
  Log::RemoveSink(token_);
  Log::Info("two");
  EXPECT_EQ(sink->lines, Lines({{LogLevel::Info, "one"}}));
}

// A sink that logs while writing must not recurse into itself.
struct Echo : engine::LogSink {
  int writes = 0;
  void Write(LogLevel, std::string_view) override {
    ++writes;
    Log::Warning("echo");
  }
};

TEST_F(LogTest, SinkThatLogsDoesNotRecurse) {
  auto echo = std::make_shared<Echo>();
  Log::AddSink(echo);
  Log::Info("once");
  EXPECT_EQ(echo->writes, 1);
  // The nested warning is dropped for the other sinks as well, not just for the one that sent it.
  EXPECT_EQ(sink->lines, Lines({{LogLevel::Info, "once"}}));
}

TEST_F(LogTest, ResetRestoresTheStartUpState) {
  Log::SetEnabled(false);
  Log::SetMinLevel(LogLevel::Error);
  Log::Error("x");
  Log::Reset();
  EXPECT_TRUE(Log::Enabled());
  EXPECT_EQ(Log::MinLevel(), LogLevel::Info);
  EXPECT_EQ(Log::ErrorCount(), 0u);
  // The fixture's sink went with the reset, so this message no longer reaches it.
  Log::Info("after reset");
  EXPECT_TRUE(sink->lines.empty()) << "added sinks are removed";
}

TEST_F(LogTest, FileSinkAppendsOneLinePerMessage) {
  engine::testing::TempDir dir;
  const std::string path = (dir.path() / "game.log").string();
  {
    // The temporary stream closes at the end of the statement, so this line is on disk before the
    // sink opens the file. It must survive, which shows that the sink appends.
    std::ofstream(path) << "earlier\n";
    // No other pointer to the sink is kept here, so removing it by token lets it go, and its file
    // is closed before being read back.
    const int token = Log::AddSink(std::make_shared<engine::FileLogSink>(path));
    Log::Info("hello");
    Log::Warning("careful {}", 3);
    Log::Error("broken");
    Log::RemoveSink(token);
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "earlier\n[info] hello\n[warning] careful 3\n[error] broken\n");
}

TEST_F(LogTest, FileSinkOnAnUnwritablePathIsClosedAndHarmless) {
  engine::testing::TempDir dir;
  // The folder "missing" is not created, so opening fails. The constructor reports that through
  // IsOpen() and does not throw, and a later Write does nothing.
  engine::FileLogSink bad((dir.path() / "missing" / "game.log").string());
  EXPECT_FALSE(bad.IsOpen());
  bad.Write(LogLevel::Error, "nowhere");
}

}  // namespace
