// The executable as players, CI and bots run it: options, exit statuses, headless runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app/application.h"
#include "platform/app/data_folder_lock.h"
#include "support/http_server.h"
#include "support/process.h"
#include "support/world.h"

namespace {

using engine::testing::TempDir;

struct RunResult {
  int status = -1;
  std::string output;
};

RunResult RunOrchard(const std::vector<std::string>& args, const TempDir& scratch) {
  std::vector<std::string> all{std::string(ORCHARD_TEST_BINARY_DIR) + "/orchard"};
  all.insert(all.end(), args.begin(), args.end());
  const auto out = scratch.path() / "out.txt";
  RunResult r;
  r.status = engine::testing::Spawn(all, out);
  r.output = engine::testing::ReadText(out);
  return r;
}

void WriteFile(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

struct CliCase {
  std::vector<std::string> args;
  int status;
  std::string needle;
};

void PrintTo(const CliCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class OrchardCli : public ::testing::TestWithParam<CliCase> {};

TEST_P(OrchardCli, ExitStatusAndMessage) {
  TempDir scratch;
  std::vector<std::string> args = GetParam().args;
  args.push_back("--data-dir");
  args.push_back((scratch.path() / "data").string());
  const RunResult r = RunOrchard(args, scratch);
  EXPECT_EQ(r.status, GetParam().status) << r.output;
  EXPECT_NE(r.output.find(GetParam().needle), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Options, OrchardCli,
    ::testing::Values(
        CliCase{{"--help"}, 0, "--fail-on-error"}, CliCase{{"--bogus"}, 2, "--bogus"},
        CliCase{{"--seconds", "-1"}, 2, "--seconds"}, CliCase{{"--frames", "ten"}, 2, "--frames"},
        // Each of these once ran forever: NaN and huge counts cast to a frame count.
        CliCase{{"--headless", "--seconds", "nan"}, 2, "--seconds"},
        CliCase{{"--headless", "--seconds", "inf"}, 2, "--seconds"},
        CliCase{{"--headless", "--seconds", "1e300"}, 2, "--seconds"},
        CliCase{{"--seconds", "1", "--frames", "3"}, 2, "excludes"},
        CliCase{{"--log-level", "loud"}, 2, "--log-level"},
        CliCase{{"--mouse-sensitivity", "0"}, 2, "--mouse-sensitivity"},
        CliCase{{"--invert-y", "maybe"}, 2, "--invert-y"},
        CliCase{{"--server", "ftp://example.com"}, 2, "--server"},
        CliCase{{"--server", "127.0.0.1:8765"}, 2, "--server"},
        // Per-frame lines show only at debug level.
        CliCase{{"--headless", "--frames", "3", "--log-level", "debug"}, 0, "starting headless"},
        CliCase{{"--headless", "--frames", "30", "--fail-on-error"}, 0, "starting headless"},
        // A fresh start: the splash for 10 s, then the main menu, where nobody presses anything.
        // The first scene's ad settings silence the log unless a level is asked for.
        CliCase{{"--headless", "--seconds", "14", "--seed", "7", "--fail-on-error", "--log-level",
                 "info"},
                0,
                "ended after 840 frame(s) at scene 'MainMenu'"},
        CliCase{{"--headless", "--frames", "3", "--scene", "Nowhere"}, 1, "Nowhere"},
        // A minute of the clinic, as a bot would leave it running.
        CliCase{{"--headless", "--scene", "GamePlay", "--seconds", "60", "--fail-on-error"},
                0,
                "scene 'GamePlay'"},
        // On a fresh install the bot passes the splash and the menu, then follows the first-run
        // tutorial.
        CliCase{{"--headless", "--autoplay", "--seconds", "30", "--fail-on-error", "--log-level",
                 "info"},
                0,
                "the first-run tutorial has the controls; following it"}));

TEST(OrchardCliContent, BrokenContentFailsTheRunWithTheFileNamed) {
  TempDir scratch;
  const auto content = scratch.path() / "content";
  WriteFile(content / "build.json", R"({"scenes": ["Broken"]})");
  WriteFile(content / "scenes" / "Broken.scene.json",
            R"({"objects": [{"name": "A", "components": [{"type": "No::Such"}]}]})");
  const RunResult r = RunOrchard({"--headless", "--frames", "5", "--fail-on-error", "--content-dir",
                                  content.string(), "--data-dir", (scratch.path() / "d").string()},
                                 scratch);
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("Broken.scene.json: A: No::Such: unknown component type"),
            std::string::npos)
      << r.output;
}

// The ad-network set-up asked for by name: a refused file stops the run (the no-fill fallback
// would let a soak pass on no ads at all); the soak's own file is accepted.
TEST(OrchardCliContent, AnAdNetworkSetUpIsUsedOrTheRunStops) {
  struct Case {
    std::string file;  // empty: the shipped soak set-up
    std::string text;
    int status;
    std::string needle;
  };
  const std::vector<Case> cases = {
      {"", "", 0, "starting headless"},
      {"fill.json", R"({"networks": {"LevelPlay": {"formats": {"banner": {"fillRate": 2}}}}})", 1,
       "networks.LevelPlay.formats.banner.fillRate"},
      {"typo.json", R"({"netwrks": {}})", 1, "netwrks"},
      {"missing.json", "", 2, "--ad-network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir scratch;
    auto file = engine::Application::DefaultContentDir() / "sdk" / "ad_network_soak.json";
    if (!c.file.empty()) {
      file = scratch.path() / c.file;
      if (!c.text.empty()) WriteFile(file, c.text);
    }
    const RunResult r =
        RunOrchard({"--headless", "--frames", "3", "--fail-on-error", "--log-level", "info",
                    "--ad-network", file.string(), "--data-dir", (scratch.path() / "d").string()},
                   scratch);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.needle), std::string::npos) << r.output;
  }
}

TEST(OrchardCliContent, LogFileReceivesTheRun) {
  TempDir scratch;
  const auto log = scratch.path() / "run.log";
  const RunResult r = RunOrchard({"--headless", "--frames", "2", "--log-file", log.string(),
                                  "--data-dir", (scratch.path() / "d").string()},
                                 scratch);
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("[info] Orchard Infirmary"), std::string::npos) << ss.str();
}

}  // namespace

namespace {

TEST(OrchardCliSave, DumpSavePrintsTheRecordOrWhyItCannot) {
  TempDir scratch;
  const auto data = scratch.path() / "data";
  // A launch creates the save file through the first scene's data manager.
  ASSERT_EQ(
      RunOrchard({"--headless", "--frames", "3", "--data-dir", data.string()}, scratch).status, 0);
  const RunResult ok = RunOrchard({"--dump-save", (data / "TinyHeron.Data").string()}, scratch);
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("\"LevelSceneName\": \"Level10\""), std::string::npos) << ok.output;

  WriteFile(scratch.path() / "junk.Data", "not a save");
  const RunResult bad =
      RunOrchard({"--dump-save", (scratch.path() / "junk.Data").string()}, scratch);
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.output.find("cannot read the save file"), std::string::npos) << bad.output;
}

// A FIFO in the save file's place once hung the game in open() for good, deaf to SIGTERM.
TEST(OrchardCliSave, AFifoInPlaceOfTheSaveFileIsRefusedAtOnce) {
  TempDir scratch;
  const auto data = scratch.path() / "data";
  std::filesystem::create_directories(data);
  const auto pipe = data / "TinyHeron.Data";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const RunResult dump = RunOrchard({"--dump-save", pipe.string()}, scratch);
  EXPECT_EQ(dump.status, 1) << dump.output;
  EXPECT_NE(dump.output.find("is not a regular file (a FIFO)"), std::string::npos) << dump.output;

  const RunResult run =
      RunOrchard({"--headless", "--frames", "3", "--data-dir", data.string()}, scratch);
  EXPECT_NE(run.output.find("is not a regular file (a FIFO)"), std::string::npos) << run.output;
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// Four instances on one fresh folder once lost settings to "database is locked".
TEST(OrchardCliDataFolder, ASecondInstanceOnTheSameFolderIsRefused) {
  TempDir scratch;
  const auto data = scratch.path() / "data";
  std::filesystem::create_directories(data);
  {
    auto running = engine::DataFolderLock::Acquire(data);
    ASSERT_TRUE(running.lock) << running.error;
    const RunResult r =
        RunOrchard({"--headless", "--frames", "3", "--data-dir", data.string()}, scratch);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("is running on the data folder " + data.string()), std::string::npos)
        << r.output;
    EXPECT_FALSE(std::filesystem::exists(data / "TinyHeron.Data")) << "the refused run wrote";
  }
  const RunResult after =
      RunOrchard({"--headless", "--frames", "3", "--data-dir", data.string()}, scratch);
  EXPECT_EQ(after.status, 0) << after.output;
}

TEST(OrchardCliScreenshot, WritesAPngWithoutADisplay) {
  TempDir scratch;
  const auto shot = scratch.path() / "shot.png";
  const RunResult r = RunOrchard({"--screenshot", shot.string(), "--scene", "RenderCheck",
                                  "--frames", "3", "--data-dir", (scratch.path() / "d").string()},
                                 scratch);
  if (r.status == 1 && r.output.find("no OpenGL context") != std::string::npos) {
    GTEST_SKIP() << "no OpenGL context on this machine: " << r.output;
  }
  ASSERT_EQ(r.status, 0) << r.output;
  std::ifstream in(shot, std::ios::binary);
  char magic[8] = {};
  in.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace

namespace {

// The game pointed at a server says so, without the credentials, and says whether it answers.
TEST(OrchardCliServer, ServerOptionIsTakenAndTheServerIsReached) {
  TempDir scratch, served;
  engine::testing::HttpServer server(served.path());
  ASSERT_TRUE(server.running());
  const std::string base = "http://tester:hunter2@127.0.0.1:" + std::to_string(server.port());
  const RunResult up = RunOrchard({"--headless", "--frames", "300", "--fail-on-error", "--server",
                                   base, "--data-dir", (scratch.path() / "d").string()},
                                  scratch);
  EXPECT_EQ(up.status, 0) << up.output;
  EXPECT_NE(up.output.find("net: server base URL " + server.BaseUrl()), std::string::npos)
      << up.output;
  EXPECT_NE(up.output.find("net: server " + server.BaseUrl() + " reachable (HTTP 200)"),
            std::string::npos)
      << up.output;
  EXPECT_EQ(up.output.find("hunter2"), std::string::npos) << up.output;
  EXPECT_EQ(server.RequestCount("/"), 1);

  const int port = server.port();
  server.Stop();
  const RunResult down = RunOrchard(
      {"--headless", "--frames", "300", "--fail-on-error", "--server",
       "http://127.0.0.1:" + std::to_string(port), "--data-dir", (scratch.path() / "d").string()},
      scratch);
  EXPECT_EQ(down.status, 0) << down.output;  // a warning, not an error: the game plays on
  EXPECT_NE(down.output.find("not reachable"), std::string::npos) << down.output;
}

}  // namespace
