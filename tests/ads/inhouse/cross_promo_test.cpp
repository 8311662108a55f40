/*
 * Drives in-house promotion slots against a local HTTP server and checks what each slot keeps,
 * shows, stores and refuses. The fixture builds a slot under a manually clocked world, writes its
 * catalogue into the served folder, starts a fetch and waits on the server's request counters,
 * which add up over a whole test. Assertions then read the slot's fields, the log, and the
 * catalogue and picture files in the data folder. Two closing tests need no server: one sorts
 * screens into phones and tablets, the other checks store page addresses and picture paths.
 */
#include "ads/inhouse/cross_promo_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/inhouse/device_type_checker.h"
#include "ads/inhouse/in_house_videos.h"
#include "ads/inhouse/utils.h"
#include "platform/app/application.h"
#include "platform/media/video_player.h"
#include "platform/net/game_server.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "support/http_server.h"
#include "support/world.h"

using namespace engine;
using engine::testing::HttpFault;
using engine::testing::HttpServer;
using engine::testing::TempDir;
using engine::testing::World;
namespace fs = std::filesystem;

namespace {

// A video list that a test fills by hand. The getters return references to its own members, so the
// object has to stay alive for as long as it is registered.
struct Videos : IInHouseVideoList {
  std::vector<AppItem> apps;
  std::vector<std::string> files;
  const std::vector<AppItem>& VideoApps() const override { return apps; }
  const std::vector<std::string>& VideoFiles() const override { return files; }
};

const fs::path kPictures = Application::DefaultContentDir() / "dev-server" / "pictures";

void WriteText(const fs::path& path, std::string_view text) {
  // The temporary stream closes at the end of this statement, so the bytes are on disk when the
  // function returns. Existing content is replaced, which lets one test serve several catalogues
  // under the same name.
  std::ofstream(path, std::ios::binary) << text;
}

bool LoggedPart(const World& world, std::string_view part) {
  // A substring match, for messages that also carry details such as an entry's id or an address.
  for (const auto& l : world.logs())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, not as an error.
  return {std::istreambuf_iterator<char>(in), {}};
}

// Every file under `root`, relative to it.
std::set<std::string> Tree(const fs::path& root) {
  // Directories are listed as well as files, so a new empty folder shows up too. The set makes two
  // listings comparable whatever order the directory is walked in.
  std::set<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    files.insert(fs::relative(e.path(), root).generic_string());
  return files;
}

// A slot as the scenes build it: a panel holding the picture (whose first child is the video
// surface) and the tap target; a test server serving catalogues and the dev server's pictures.
class CrossPromoTest : public ::testing::Test {
 protected:
  CrossPromoTest() : server(served.path()) {
    // EXPECT rather than ASSERT: the fatal form returns from the function, which GoogleTest does
    // not allow in a constructor.
    EXPECT_TRUE(GameServer::SetBaseUrl(server.BaseUrl()).ok());
    // Frames on the manual clock take no time: give the loopback server a moment each frame.
    HttpClient::Get().SetPollWait(20);
    // The pictures are copied because tests write their own catalogue and a broken picture next to
    // them, which must not land in the dev server's content.
    for (const auto& e : fs::directory_iterator(kPictures))
      fs::copy_file(e.path(), served.path() / e.path().filename());
    // The name ends in .png and the server delivers it like the others, so only a look at the
    // bytes can tell that it is no picture.
    WriteText(served.path() / "not_a_picture.png", "<html>not a picture</html>");
  }

  // Builds one catalogue entry as JSON text. Entry("com.example.one") has the title "App
  // com.example.one", that Id, and an IconUrl ending in /tile_apple.png on the test server. The id
  // is pasted in unescaped, so it must not contain quotes.
  std::string Entry(const std::string& id, const std::string& picture = "tile_apple.png") {
    return R"({"AppTitle": "App )" + id + R"(", "IconUrl": ")" + server.Url("/" + picture) +
           R"(", "Id": ")" + id + R"("})";
  }
  // Joins ready-made JSON entries with commas, without checking them, so a test can pass in
  // malformed ones. No entries gives an empty array.
  std::string Catalogue(const std::vector<std::string>& entries) {
    std::string list;
    for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
    return R"({"AppsList-Android": [)" + list + "]}";
  }

  // Builds a slot and steps the world once before returning it. Whatever must be in place on the
  // slot's first frame has to be a parameter here, as oldFile is; fields set by the caller
  // afterwards are seen only from the next frame on.
  CrossPromoController* Slot(InHouse kind, const std::string& catalogue, bool oldFile = false) {
    WriteText(served.path() / "catalogue.json", catalogue);
    GameObject* root = world.Create("Slot");
    GameObject* window = world.Create("Window", root->transform());
    auto* image = world.Add<ui::Image>("Picture", window->transform());
    // The video surface has to be the picture's first child: the video test looks it up with
    // GetChild(0).
    GameObject* surface = world.Create("Video", image->transform());
    surface->AddComponent<VideoPlayer>();
    surface->AddComponent<ui::RawImage>();
    auto* button = world.Add<ui::Button>("Play", window->transform());
    auto* slot = root->AddComponent<CrossPromoController>();
    slot->inHouse = kind;
    slot->DescriptorUrl = server.Url("/catalogue.json");
    slot->PromoWindow = window;
    slot->PromoImage = image;
    slot->PlayBtn = button;
    slot->LogOn = true;
    slot->UseOldFile = oldFile;
    world.Step();
    return slot;
  }

  // Fetches and waits for every picture download to settle.
  void Fetch(CrossPromoController* slot, int requests) {
    // `requests` is the total of picture requests since the test began, not those of this fetch,
    // so a test that fetches for several slots passes a growing number. A failed wait ends only
    // this helper; the calling test carries on.
    slot->FetchInhouseData();
    ASSERT_TRUE(world.RunUntil(
        [&] {
          // The negations turn both sides into plain truth values: a slot with ShowAdOnStart must
          // be showing, and any other must not be.
          return server.RequestCount("/catalogue.json") > 0 && Requests() >= requests &&
                 !slot->IsShowing == !slot->ShowAdOnStart;
        },
        60.0));
    // The server counts a request when it arrives, before the slot has dealt with the reply. The
    // extra half second lets the last picture be stored or refused.
    world.RunFor(0.5);
  }
  // Adds up the requests for the picture files alone; a request for a catalogue does not count.
  // Failed pictures count too, since it is the request that is counted.
  int Requests() const {
    int n = 0;
    for (const char* p : {"/tile_apple.png", "/tile_pear.jpg", "/tile_plum.png", "/tile_berry.jpg",
                          "/not_a_picture.png"})
      n += server.RequestCount(p);
    return n;
  }

  // Declaration order matters: the server is constructed from this folder's path, so the folder
  // must come first. Destruction runs the other way, so the world goes before the server its slots
  // talk to.
  TempDir served;
  HttpServer server;
  World world;
};

TEST_F(CrossPromoTest, InstalledAppsAreDroppedAndTheOthersRotate) {
  WriteText(Application::installedAppsFile(), "com.example.two\n");
  // Three entries with three different pictures. The fetch below waits for three picture requests,
  // although only two apps remain afterwards.
  auto* slot = Slot(InHouse::Big,
                    Catalogue({Entry("com.example.one"), Entry("com.example.two", "tile_pear.jpg"),
                               Entry("com.example.three", "tile_plum.png")}));
  slot->ShowAdOnStart = true;
  slot->RefreshTime = 2.f;
  Fetch(slot, 3);

  ASSERT_EQ(slot->Apps.size(), 2u);
  EXPECT_EQ(slot->Apps[0].Id, "com.example.one");
  EXPECT_EQ(slot->Apps[1].Id, "com.example.three");
  EXPECT_TRUE(slot->IsShowing);
  EXPECT_TRUE(slot->PromoWindow->activeSelf());
  ASSERT_NE(slot->PromoImage->sprite, nullptr);

  // Every rotation shows the other app: never the same twice in a row, never the installed one.
  std::vector<int> shown{slot->LastIndex};
  // Each wait is slightly longer than the 2 second refresh, so it takes in one rotation. With two
  // apps left, a wait spanning two rotations would come back to the same index and fail the
  // comparison below.
  for (int i = 0; i < 4; ++i) {
    world.RunFor(2.1);
    shown.push_back(slot->LastIndex);
  }
  for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_NE(shown[i], shown[i - 1]) << i;

  // The tap reports the click and opens the shown app's store page.
  const std::string id = slot->Apps[slot->LastIndex].Id;
  // No video list is registered in this test, so the click is reported under the "Image" wording
  // with the slot's kind in it.
  slot->PlayBtn->onClick.Invoke();
  EXPECT_EQ(AdsManager::AnalyticsReports("Image Big Inhouse Clicked"), 1);
  ASSERT_FALSE(Application::openedUrls().empty());
  EXPECT_EQ(Application::openedUrls().back(),
            "https://play.google.com/store/apps/details?id=" + id);

  slot->HideInhouseAd();
  EXPECT_FALSE(slot->IsShowing);
  EXPECT_FALSE(slot->PromoWindow->activeSelf());
  // Longer than the 2 second refresh, so a rotation still pending from before the hide would have
  // fired by now.
  world.RunFor(3.0);
  EXPECT_FALSE(slot->IsShowing) << "a hidden slot must not rotate back in";
}

TEST_F(CrossPromoTest, AFailedPictureDropsItsApp) {
  // Two different failures: com.example.two gets an HTTP 500, while com.example.three downloads
  // normally and is refused for its content. Each logs the load failure once, hence the count of 2
  // below.
  server.SetFault("/tile_pear.jpg", *HttpFault::Parse("status:500"));
  auto* slot = Slot(InHouse::Big,
                    Catalogue({Entry("com.example.one"), Entry("com.example.two", "tile_pear.jpg"),
                               Entry("com.example.three", "not_a_picture.png")}));
  Fetch(slot, 3);
  ASSERT_EQ(slot->Apps.size(), 1u);
  EXPECT_EQ(slot->Apps[0].Id, "com.example.one");
  EXPECT_EQ(world.CountLogged("CrossPromo: Failded to load image"), 2);
  EXPECT_TRUE(LoggedPart(world, "CrossPromo: WWW error: "));
  EXPECT_TRUE(LoggedPart(world, "picture of com.example.three refused"));
  EXPECT_FALSE(fs::exists(Utils::GetImagePath(InHouse::Big, "com.example.three")))
      << "bytes that are not a picture are never kept";
}

TEST_F(CrossPromoTest, CataloguesOfIconAndLevelCardsAreCachedAndPicturesGoAtQuit) {
  struct Case {
    InHouse kind;
    const char* catalogueFile;  // empty: not cached
    const char* pictureFile;
  };
  const Case cases[] = {
      {InHouse::Icon, "Icon_MoreApps.json", "IconImagecom.example.one.png"},
      {InHouse::LevelAd, "LevelAd_MoreApps.json", "LevelAdImagecom.example.one.png"},
      {InHouse::Big, "", "BigImagecom.example.one.png"},
  };
  const std::string catalogue = Catalogue({Entry("com.example.one")});
  int requests = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(InHouseName(c.kind));
    auto* slot = Slot(c.kind, catalogue);
    // The counters run on from slot to slot, so each case waits for one more picture request than
    // the case before.
    Fetch(slot, ++requests);
    const fs::path data = Application::persistentDataPath();
    EXPECT_EQ(Utils::GetImagePath(c.kind, "com.example.one"), data / c.pictureFile);
    EXPECT_TRUE(fs::exists(data / c.pictureFile));
    if (*c.catalogueFile) {
      EXPECT_EQ(Utils::GetSettingsFilePath(c.kind), data / c.catalogueFile);
      // The stored catalogue is compared with the served text byte for byte: it is kept as
      // received, not written out again from the parsed entries.
      EXPECT_EQ(ReadText(data / c.catalogueFile), catalogue);
    } else {
      EXPECT_FALSE(Utils::ConfigFileExists(c.kind));
    }
  }
  // The slots of all three cases are still alive, so this one quit message reaches each of them.
  // Pictures go, while the catalogues of the icon and level card slots stay.
  world.engine().SendApplicationQuit();
  for (const Case& c : cases) {
    EXPECT_FALSE(fs::exists(Application::persistentDataPath() / c.pictureFile));
    if (*c.catalogueFile) {
      EXPECT_TRUE(fs::exists(Application::persistentDataPath() / c.catalogueFile));
    }
  }
}

TEST_F(CrossPromoTest, AnOldCatalogueFileStartsTheSlotWithoutDownloads) {
  // The entry's IconUrl still points at the test server. Had the slot downloaded its picture
  // instead of reading the stored file, the request count at the end would not be zero.
  WriteText(Utils::GetSettingsFilePath(InHouse::Icon), Catalogue({Entry("com.example.one")}));
  WriteText(Utils::GetImagePath(InHouse::Icon, "com.example.one"),
            ReadText(kPictures / "tile_apple.png"));
  // Built by hand because Slot() steps the world before returning, which is too early here:
  // ShowAdOnStart has to be set before the first frame.
  GameObject* root = world.Create("Slot");
  GameObject* window = world.Create("Window", root->transform());
  auto* image = world.Add<ui::Image>("Picture", window->transform());
  auto* slot = root->AddComponent<CrossPromoController>();
  slot->inHouse = InHouse::Icon;
  slot->UseOldFile = true;
  slot->ShowAdOnStart = true;
  slot->PromoWindow = window;
  slot->PromoImage = image;
  world.RunFor(0.2);
  EXPECT_TRUE(slot->IsShowing);
  EXPECT_EQ(Requests(), 0);
}

// A slot downloads one catalogue at a time: a fetch asked for while its own download runs (the
// cached start falling back to a download, or an earlier fetch) adds nothing; once it has ended
// a fetch downloads again.
TEST_F(CrossPromoTest, AFetchWhileTheSlotsDownloadRunsStartsNoSecondOne) {
  for (const bool oldFile : {true, false}) {
    SCOPED_TRACE(oldFile ? "cached start without a cache" : "fetched");
    // The server's counters are not reset between the two passes, so each pass measures against
    // its own starting values.
    const int catalogues = server.RequestCount("/catalogue.json");
    const int pictures = Requests();
    const std::string catalogue = Catalogue({Entry("com.example.one"), Entry("com.example.two")});
    CrossPromoController* slot = Slot(InHouse::Icon, catalogue, oldFile);
    if (!oldFile) slot->FetchInhouseData();
    // With oldFile the download already began during the step inside Slot(); without it, the call
    // just above began it. Either way this call, and the one after the next frame, must add
    // nothing.
    slot->FetchInhouseData();
    world.Step();
    slot->FetchInhouseData();
    // Both entries use the same picture file, yet each app makes its own request, so one catalogue
    // accounts for two.
    ASSERT_TRUE(world.RunUntil([&] { return Requests() == pictures + 2; }, 60.0));
    world.RunFor(0.5);
    EXPECT_EQ(server.RequestCount("/catalogue.json"), catalogues + 1);
    ASSERT_EQ(slot->Apps.size(), 2u);
    EXPECT_NE(slot->Apps[0].Id, slot->Apps[1].Id);

    slot->FetchInhouseData();
    ASSERT_TRUE(world.RunUntil([&] { return Requests() == pictures + 4; }, 60.0));
    world.RunFor(0.5);
    EXPECT_EQ(server.RequestCount("/catalogue.json"), catalogues + 2);
    // A later fetch appends to Apps instead of replacing them: 2 from the first download and 2
    // from the second.
    EXPECT_EQ(slot->Apps.size(), 4u);
    // Destroyed at once so that this slot cannot add requests to the next pass. The catalogue an
    // icon slot stores is removed too, so the next pass also begins without a cache.
    engine::DestroyImmediate(slot->gameObject());
    fs::remove(Utils::GetSettingsFilePath(InHouse::Icon));
  }
}

TEST_F(CrossPromoTest, VideoIsPreferredWhenTheListHoldsOneExceptOnBanners) {
  const fs::path video =
      Application::DefaultContentDir() / "dev-server" / "videos" / "promo_garden.mp4";
  fs::copy_file(video, Application::persistentDataPath() / "tempVideo0.mp4");
  // The video list as its download would leave it: one entry, its video stored.
  Videos videos;
  videos.apps.push_back({"Garden", "http://127.0.0.1/v.mp4", "com.example.one"});
  videos.files.push_back((Application::persistentDataPath() / "tempVideo0.mp4").string());
  // Registered by address, so the list must be unregistered before this local goes out of scope.
  InHouseVideos::Register(&videos);

  struct Case {
    InHouse kind;
    bool video;
  };
  int requests = 0;
  for (const Case c : {Case{InHouse::Big, true}, Case{InHouse::Native, true},
                       Case{InHouse::TopBanner, false}, Case{InHouse::SmartBanner, false}}) {
    SCOPED_TRACE(InHouseName(c.kind));
    auto* slot = Slot(c.kind, Catalogue({Entry("com.example.one")}));
    Fetch(slot, ++requests);
    EXPECT_EQ(slot->CanShowVideoAd(), c.video);
    slot->ShowAd();
    // Gives the player a few frames to start and produce the texture compared below.
    world.RunFor(0.3);
    EXPECT_TRUE(slot->IsShowing);
    GameObject* surface = slot->PromoImage->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(surface->activeSelf(), c.video);
    if (c.video) {
      ASSERT_NE(slot->m_VideoPlayer, nullptr);
      EXPECT_EQ(slot->m_VideoPlayer->url, videos.files[0]);
      EXPECT_TRUE(slot->m_VideoPlayer->isPlaying());
      ASSERT_NE(surface->GetComponent<ui::RawImage>()->texture, nullptr) << "the video is drawn";
      // The surface must show the player's own texture; merely having some texture would not prove
      // that the video is what is drawn.
      EXPECT_EQ(surface->GetComponent<ui::RawImage>()->texture, slot->m_VideoPlayer->texture());
      EXPECT_EQ(slot->ClickEventText(),
                "Video " + std::string(InHouseName(c.kind)) + " Inhouse Clicked");
    } else {
      EXPECT_EQ(slot->ClickEventText(),
                "Image " + std::string(InHouseName(c.kind)) + " Inhouse Clicked");
    }
    slot->HideInhouseAd();
  }
  InHouseVideos::Unregister(&videos);
}

// Outside input: every hostile catalogue is refused or trimmed with a message, and no download
// writes (or could delete) anything outside the data folder.
TEST_F(CrossPromoTest, HostileCataloguesAreRefusedOrTrimmed) {
  std::string many;
  // All 10,000 ids are well formed, so the limit on the number of entries is the only reason left
  // to drop any.
  for (int i = 0; i < 10000; ++i)
    many += std::string(many.empty() ? "" : ",") + Entry("com.example.a" + std::to_string(i));
  std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // `message` is a part of the expected log line and `kept` is how many entries survive. Where
  // several entries are bad, as in "wrong types", only the message for the first is looked for,
  // but the count covers them all.
  struct Case {
    const char* name;
    std::string document;
    const char* message;
    std::size_t kept;
  };
  const Case cases[] = {
      {"traversal", Catalogue({Entry("../../escaped"), Entry("com.example.one")}),
       "entry 0 dropped: Id is not a package identifier", 1},
      {"absolute", Catalogue({Entry("/tmp/escaped"), Entry("com.example.one")}),
       "entry 0 dropped: Id is not a package identifier", 1},
      {"nul",
       Catalogue({R"({"AppTitle": "x", "IconUrl": ")" + server.Url("/tile_apple.png") +
                  R"(", "Id": "com.example\u0000.png"})"}),
       "entry 0 dropped: Id is not a package identifier", 0},
      {"file url", Catalogue({R"({"Id": "com.example.one", "IconUrl": "file:///etc/passwd"})"}),
       "IconUrl is not an http(s) address", 0},
      {"wrong types",
       R"({"AppsList-Android": [42, {"Id": 7}, {"Id": "com.example.one", "IconUrl": ")" +
           server.Url("/tile_apple.png") + R"(", "AppTitle": ["x"]}]})",
       "entry 0 dropped: not an object of texts", 0},
      {"list not an array", R"({"AppsList-Android": {"Id": "com.example.one"}})", "is not an array",
       0},
      {"not json", "{\"AppsList-Android\": [", "is not a JSON object", 0},
      {"deep nesting", R"({"AppsList-Android": )" + deep + "}", "nested deeper than", 0},
      {"10 000 entries", R"({"AppsList-Android": [)" + many + "]}", "trimmed to the first",
       CrossPromoDescriptor::kMaxApps},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Several cases expect the same message, so lines left from an earlier case would satisfy a
    // later one.
    world.ClearLogs();
    const CrossPromoDescriptor d = CrossPromoDescriptor::Parse(c.document, "test");
    EXPECT_EQ(d.Items.size(), c.kept);
    EXPECT_EQ(d.AppsCount, static_cast<int>(c.kept));
    EXPECT_TRUE(LoggedPart(world, c.message));
  }

  // The same through a slot, end to end, with a 50 MB document and the traversal ids.
  // The data folder inside a sandbox of its own, so the sandbox's tree shows any escape.
  TempDir sandbox;
  Application::SetPersistentDataPath(sandbox.path() / "data");
  const fs::path root = sandbox.path();
  // Taken before any slot exists, so everything that differs later was written by the two slots
  // below.
  const std::set<std::string> before = Tree(root);
  // 52428800 bytes is 50 * 1024 * 1024.
  server.SetFault("/huge.json", *HttpFault::Parse("filler:52428800"));
  auto* huge = Slot(InHouse::Icon, "{}");
  huge->DescriptorUrl = server.Url("/huge.json");
  // Called directly because the Fetch helper waits for a request to /catalogue.json, and this slot
  // has been pointed elsewhere.
  huge->FetchInhouseData();
  world.RunFor(1.0);
  ASSERT_TRUE(world.RunUntil([&] { return LoggedPart(world, "catalogue refused"); }, 60.0));
  EXPECT_TRUE(huge->Apps.empty());

  // Uses the first row of the table, the one with the "../../escaped" id, so that row has to stay
  // first. One valid entry remains, hence one picture request.
  auto* slot = Slot(InHouse::Big, cases[0].document);
  Fetch(slot, 1);
  ASSERT_EQ(slot->Apps.size(), 1u);
  const std::set<std::string> after = Tree(root);
  const std::string data = fs::relative(Application::persistentDataPath(), root).generic_string();
  // Without at least one new file, the loop below would have nothing to check and would pass for
  // the wrong reason.
  EXPECT_NE(after, before) << "the picture was written";
  for (const std::string& file : after) {
    if (!before.contains(file)) {
      // rfind with position 0 tests for a prefix: every new path must begin with the data folder's
      // own name.
      EXPECT_EQ(file.rfind(data + "/", 0), 0u) << file;
    }
  }
}

TEST(DeviceTypeCheckerTest, PhoneOrTabletByRatioAndDiagonal) {
  World world;
  struct Case {
    DisplayMetrics screen;
    ENUM_Device_Type type;
  };
  // The first two screens have nearly the same diagonal, 7.8 and 8 inches, but come out
  // differently, so size alone does not decide; their ratios are 2:1 and 4:3.
  const Case cases[] = {
      {{1400, 700, 200.f}, ENUM_Device_Type::Phone},    // 2:1 at about 7.8 in
      {{1600, 1200, 250.f}, ENUM_Device_Type::Tablet},  // 4:3, 8 in
      {{1920, 1080, 480.f}, ENUM_Device_Type::Phone},   // 16:9, 4.6 in
      {{2560, 1600, 160.f}, ENUM_Device_Type::Tablet},  // 16:10, 18.9 in
  };
  for (const Case& c : cases) {
    Application::SetDeviceDisplay(c.screen);
    EXPECT_EQ(DeviceTypeChecker::GetDeviceType(), c.type)
        << c.screen.width << "x" << c.screen.height;
  }
  Application::SetDeviceDisplay(DisplayMetrics{1600, 1200, 250.f});
  // 1600 by 1200 pixels has a diagonal of exactly 2000 pixels, and 2000 / 250 dots per inch gives
  // 8.
  EXPECT_FLOAT_EQ(DeviceTypeChecker::DeviceDiagonalSizeInInches(), 8.f);
}

TEST(CrossPromoUrls, StorePagesAreEncodedAndOnlyForPackageNames) {
  World world;
  EXPECT_EQ(CrossPromoController::StorePageUrl("com.example.one"),
            "https://play.google.com/store/apps/details?id=com.example.one");
  // An & would end the id parameter and start another one. Such an id yields an empty address
  // instead of an encoded one.
  EXPECT_EQ(CrossPromoController::StorePageUrl("x&y=1"), "");
  // The id becomes part of the file name, as in BigImagecom.example.one.png, so one with path
  // separators gets an empty path.
  EXPECT_EQ(Utils::GetImagePath(InHouse::Big, "../evil"), fs::path());
}

}  // namespace
