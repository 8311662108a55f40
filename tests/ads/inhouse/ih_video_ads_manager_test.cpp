/*
 * Fetches video lists from a local HTTP server and checks which entries are kept, which videos
 * reach the data folder and which messages are logged. Fetch() serves a document, starts the
 * manager by hand and runs the world until Done() sees, from the log and the stored files, that
 * every entry is settled. The tests then compare the manager's lists with the files on disk.
 * Because Done() counts log lines, a test that fetches more than once must clear the log in
 * between.
 */
#include "ads/inhouse/ih_video_ads_manager.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "ads/add_ids.h"
#include "ads/ads_provider.h"
#include "platform/net/http.h"
#include "platform/scene/destroy.h"
#include "support/http_server.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;
namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

/// Every file below `root`, relative to it.
std::set<std::string> FilesUnder(const fs::path& root) {
  // Paths come back relative and with forward slashes on every platform, so a test can spot a file
  // in a subfolder by looking for '/'.
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.insert(fs::relative(e.path(), root).generic_string());
  }
  return files;
}

// The video list on a real local server, with the dev server's two promotional videos served.
class VideoListTest : public ::testing::Test {
 protected:
  VideoListTest() {
    HttpClient::Get().SetPollWait(20);
    // The start-up decision waits for a configuration that never arrives: these tests fetch by
    // hand.
    AdsProvider::ResetStatics();
    // A non-empty link keeps the start-up decision waiting on the configuration, so no fetch of
    // its own disturbs the counts.
    AddIds::JsonLink = "/never.json";
    const fs::path videos = Application::DefaultContentDir() / "dev-server" / "videos";
    fs::copy_file(videos / "promo_orchard.mp4", served.path() / "orchard.mp4");
    fs::copy_file(videos / "promo_garden.mp4", served.path() / "garden.mp4");
    // Served successfully although it holds text, so it gets past the download and has to be
    // refused for its content.
    Serve("notvideo.mp4", "<html>this is an error page, not a video</html>");
  }
  ~VideoListTest() override {
    AddIds::Reset();
    AdsProvider::ResetStatics();
  }

  // Matches anywhere within a line, for messages whose remainder varies, such as an error with its
  // cause.
  bool LoggedPart(std::string_view part) const {
    for (const auto& line : world.logs()) {
      if (line.text.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // Replaces a file of the same name, which lets list.json change from one case to the next.
  void Serve(const std::string& name, std::string_view body) {
    std::ofstream(served.path() / name, std::ios::binary) << body;
  }
  // The id is used twice, so "com.a.b" gets the title "App com.a.b"; the doubled braces are fmt's
  // escape for literal ones.
  std::string Entry(std::string_view id, std::string_view file) {
    return fmt::format(R"({{"AppTitle": "App {0}", "IconUrl": "{1}", "Id": "{0}"}})", id,
                       server.Url("/" + std::string(file)));
  }
  /// A catalogue served as list.json, fetched until every video has had its turn.
  IH_VideoAdsManager* Fetch(const std::string& document) {
    Serve("list.json", document);
    IH_VideoAdsManager* list = world.Add<IH_VideoAdsManager>("VideoAds");
    list->DescriptorUrl = server.Url("/list.json");
    list->FetchVideos();
    // The wait's result is not checked here: a list that has not settled by the limit is returned
    // as it stands, and the caller's counts show it.
    world.RunUntil([&] { return Done(*list); }, 60);
    return list;
  }
  /// The list failed, or every entry's video is stored or has failed.
  bool Done(const IH_VideoAdsManager& list) const {
    if (LoggedPart("CrossPromo: WWW error: ")) return true;
    if (!world.Logged("CrossPromo: Descriptor downloaded")) return false;
    // With three entries, one failure and two stored files make 3 and end the wait. An empty list
    // is settled as soon as its descriptor is in, since 0 >= 0.
    const std::size_t settled =
        static_cast<std::size_t>(world.CountLogged("CrossPromo: Failded to load Video")) +
        list.downloadedFiles.size();
    return settled >= list.Apps.size();
  }

  // Order matters: the server needs the folder's path, and in reverse destruction the world goes
  // first, while the server is still there.
  TempDir served;
  HttpServer server{served.path()};
  World world;
};

// The middle video is missing, so the third must keep index 2 and not move up into the free place.
TEST_F(VideoListTest, EachVideoIsStoredUnderItsIndexAndAFailedOneIsSkipped) {
  IH_VideoAdsManager* videos =
      Fetch(fmt::format(R"({{"AppsList-Android": [{}, {}, {}], "Other": 1}})",
                        Entry("com.tinyheron.orchardrush", "orchard.mp4"),
                        Entry("com.tinyheron.missing", "missing.mp4"),
                        Entry("com.tinyheron.gardendoctor", "garden.mp4")));
  ASSERT_EQ(videos->Apps.size(), 3u);
  EXPECT_EQ(videos->Apps[2].AppTitle, "App com.tinyheron.gardendoctor");
  EXPECT_EQ(videos->Apps[2].Id, "com.tinyheron.gardendoctor");
  const fs::path first = IH_VideoAdsManager::VideoPath(0);
  const fs::path third = IH_VideoAdsManager::VideoPath(2);
  EXPECT_EQ(first, world.dataDir() / "tempVideo0.mp4");
  EXPECT_EQ(videos->downloadedFiles, (std::vector<std::string>{first.string(), third.string()}));
  EXPECT_EQ(ReadAll(first), ReadAll(served.path() / "orchard.mp4"));
  EXPECT_EQ(ReadAll(third), ReadAll(served.path() / "garden.mp4"));
  EXPECT_FALSE(fs::exists(IH_VideoAdsManager::VideoPath(1)));
  EXPECT_EQ(world.CountLogged("CrossPromo: Failded to load Video"), 1);
  EXPECT_TRUE(world.Logged("HTTP 404 Not Found"));
  EXPECT_FALSE(videos->parsedjson.empty());

  // Files of this run go at quit; a file of the same name from an earlier run is not ours.
  world.engine().SendApplicationQuit();
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(third));
}

// Nothing is served under absent.json, so the request fails, and the logged error is the sign that
// the fetch has ended.
TEST_F(VideoListTest, AnUnreachableListLeavesTheVideosAsTheyWere) {
  IH_VideoAdsManager* videos = world.Add<IH_VideoAdsManager>("VideoAds");
  videos->DescriptorUrl = server.Url("/absent.json");
  videos->FetchVideos();
  ASSERT_TRUE(world.RunUntil([&] { return LoggedPart("CrossPromo: WWW error: "); }, 30));
  EXPECT_TRUE(videos->Apps.empty());
  EXPECT_TRUE(videos->downloadedFiles.empty());
}

// Outside input: whatever the list holds, only well-formed entries are kept, only videos are
// stored, and nothing is written anywhere but tempVideo files in the data folder.
TEST_F(VideoListTest, HostileListsAreRefusedOrTrimmedWithAMessage) {
  // `apps` is how many entries survive parsing and `stored` how many videos reach the disk;
  // `message` need only be part of a logged line.
  struct Case {
    const char* name;
    std::string document;
    std::size_t apps;
    std::size_t stored;
    const char* message;
  };
  std::string many;
  for (int i = 0; i < 10000; ++i) {
    // Short entries, so that the document stays under the size cap and the count cap is the one
    // that bites.
    many += fmt::format(R"({}{{"Id":"com.m.a{}","IconUrl":"{}"}})", i ? "," : "", i,
                        server.Url(i < 2 ? "/orchard.mp4" : "/n"));
  }
  // Several lists mix bad entries with one good one, whose survival shows that entries are judged
  // singly: four ids, three of them paths, leave one app. The oversized document is valid JSON,
  // but its padding alone equals the cap, so the text around it exceeds it.
  const Case cases[] = {
      {"traversal ids",
       fmt::format(R"({{"AppsList-Android": [{}, {}, {}, {}]}})",
                   Entry("../../evil", "orchard.mp4"), Entry("/etc/cron.d/x", "orchard.mp4"),
                   Entry("com.a.b/../../c", "orchard.mp4"),
                   Entry("com.tinyheron.ok", "garden.mp4")),
       1, 1, "Id is not a package identifier"},
      {"ten thousand entries", fmt::format(R"({{"AppsList-Android": [{}]}})", many),
       CrossPromoDescriptor::kMaxApps, 2, "entries trimmed to the first 64"},
      {"list of the wrong type", R"({"AppsList-Android": "com.a.b"})", 0, 0, "is not an array"},
      {"entries of the wrong type",
       fmt::format(R"({{"AppsList-Android": [7, "x", null, {{"Id": 5, "IconUrl": "{}"}}, {}]}})",
                   server.Url("/orchard.mp4"), Entry("com.tinyheron.ok", "orchard.mp4")),
       1, 1, "not an object of texts"},
      {"addresses that are not http",
       R"({"AppsList-Android": [{"Id": "com.a.b", "IconUrl": "file:///etc/passwd"},
                                {"Id": "com.a.c", "IconUrl": "ftp://127.0.0.1/v.mp4"}]})",
       0, 0, "IconUrl is not an http(s) address"},
      {"catalogue is not a JSON object", "{\"AppsList-Android\": [", 0, 0,
       "catalogue is not a JSON object"},
      {"oversized document",
       fmt::format(R"({{"AppsList-Android": [], "pad": "{}"}})",
                   std::string(IH_VideoAdsManager::kMaxDocumentBytes, 'x')),
       0, 0, "CrossPromo: WWW error: "},
      {"a video that is not a video",
       fmt::format(R"({{"AppsList-Android": [{}]}})", Entry("com.tinyheron.fake", "notvideo.mp4")),
       1, 0, "is not a usable video"},
  };
  const fs::path outside = world.dataDir().parent_path();
  // Created before the snapshot because Fetch() writes this file; otherwise it would look like a
  // new one in the comparison.
  Serve("list.json", "");
  const std::set<std::string> outsideBefore = FilesUnder(served.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An error line left from the previous case would make Done() return true before this case's
    // list had been fetched.
    world.ClearLogs();
    // The folder is emptied so that the file count below belongs to this case alone.
    for (const auto& e : fs::directory_iterator(world.dataDir())) fs::remove_all(e.path());
    IH_VideoAdsManager* videos = Fetch(c.document);
    EXPECT_EQ(videos->Apps.size(), c.apps);
    EXPECT_EQ(videos->downloadedFiles.size(), c.stored);
    EXPECT_TRUE(LoggedPart(c.message));
    for (const std::string& f : FilesUnder(world.dataDir())) {
      EXPECT_TRUE(f.starts_with("tempVideo") && f.ends_with(".mp4") &&
                  f.find('/') == std::string::npos)
          << f;
    }
    EXPECT_EQ(FilesUnder(world.dataDir()).size(), c.stored);
    EXPECT_EQ(FilesUnder(served.path()), outsideBefore);
    EXPECT_FALSE(fs::exists(outside / "evil"));
    // Removed at once, so that no earlier manager is still active when the next case adds its own.
    DestroyImmediate(videos->gameObject());
  }
}

}  // namespace
