/*
 * Checks how a remote ad configuration reaches the ad ids and settings, and what happens when it
 * cannot. Launch puts Adds and AdsProvider on a new object with the given link; a test either
 * serves a body over local HTTP and waits for Is_JsonLoaded, or uses Apply to hand the body
 * straight to ApplyDocument. Requests to reload adapters, set the timer or hide ads arrive through
 * AdHooks and are counted or kept in the fixture. The provider's flags are static, so the fixture
 * resets them around each test, and loops reset them again before every launch.
 */
#include "ads/ads_provider.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <utility>

#include "ads/ad_hooks.h"
#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "platform/net/http.h"
#include "support/http_server.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;

namespace {

bool LoggedPart(const World& world, std::string_view part) {
  for (const auto& line : world.logs()) {
    if (line.text.find(part) != std::string::npos) return true;
  }
  return false;
}

// The same four values are written out in kFullEntry and in the ids text of the document table,
// and the id check passes only while they agree. Change them together.
constexpr const char* kBanner = "4f1c2b9a7d3e6a10";
constexpr const char* kInterstitial = "c3e8a1f05b7d2e96";
constexpr const char* kRewarded = "5b8ce595bbadab61";
constexpr const char* kLevelPlay = "1a2b3c4d5";

// Built-in ids in place before each launch; hooks record what the provider asks of the
// orchestration and the adapters.
class AdsProviderTest : public ::testing::Test {
 protected:
  AdsProviderTest() {
    AdSettings::Reset();
    AdSettings::EnsureLoaded();  // the shipped settings first; the test's values over them
    AdsProvider::ResetStatics();
    AdHooks::Reset();
    Adds::KeepLogOn(true);
    AddIds::AppLovinBannerId = kBanner;
    // Not among the ids that are checked: a document may bring another second banner and still
    // match. It shows whether a document was applied, staying 1234 after a failed download.
    AddIds::AppLovinBanner2Id = "1234";
    AddIds::AppLovinInterstitialId = kInterstitial;
    AddIds::AppLovinRVId = kRewarded;
    AddIds::LevelPlayAppkey = kLevelPlay;
    AdHooks::ReloadAdapters = [this] { ++reloads; };
    AdHooks::TimerFromJson = [this](float t, float c) { timer = {t, c}; };
    AdHooks::HideAllAds = [this] { ++hidden; };
    HttpClient::Get().SetPollWait(20);
  }
  // The body runs before any member is destroyed. The hooks hold this and write to timer, which
  // goes before world, so they must be gone by the time the world takes its objects down.
  ~AdsProviderTest() override {
    AdHooks::Reset();
    AdSettings::Reset();
    AdsProvider::ResetStatics();
    Adds::KeepLogOn(false);
  }

  /// A launch: the first scene's ad object comes up with the link given.
  AdsProvider* Launch(std::string link, float downloadTimeout = 15.f) {
    AddIds::JsonLink = std::move(link);
    GameObject* go = world.Create("Ads");
    adds = go->AddComponent<Adds>();
    AdsProvider* provider = go->AddComponent<AdsProvider>();
    provider->downloadTimeout = downloadTimeout;
    // Scene-set settings to see what the document changes.
    adds->smartType = Adds::SmartType::Single;
    world.Step();
    return provider;
  }

  /// The document applied as the download's body would be.
  AdsProvider* Apply(std::string_view body) {
    // A launch without a link switches in-house ads off by itself. The next lines undo that and
    // empty the collected ids, so that what a test sees afterwards comes from the document.
    AdsProvider* provider = Launch("");
    provider->AddidsFromjson.clear();
    adds->DisableInhouse = Adds::Status::No;
    provider->ApplyDocument(body);
    return provider;
  }

  void Serve(const std::string& name, std::string_view body) {
    std::ofstream(served.path() / name, std::ios::binary) << body;
  }

  // Declared ahead of server, which takes its path. Members are destroyed in reverse order, so the
  // folder outlives the server and the server outlives the world.
  TempDir served;
  HttpServer server{served.path()};
  World world;
  Adds* adds = nullptr;
  int reloads = 0;
  int hidden = 0;
  std::optional<std::pair<float, float>> timer;
};

// Mixes numbers with texts, such as 45.5 beside "10", so one document covers both ways of reading
// a value. The iOS entry carries a banner id that is not built in; taking it up would make the id
// check fail.
constexpr const char* kFullEntry = R"({"Android": [{
  "AppLovinBannerId": "4f1c2b9a7d3e6a10", "AppLovinBanner2Id": "8a2d5c7e1b3f9a04",
  "AppLovinInterstitialId": "c3e8a1f05b7d2e96", "AppLovinRVId": "5b8ce595bbadab61",
  "AppLovinNativeBannerId": "e7ba1b30bf188c9e", "IronSourceAppKey": "1a2b3c4d5",
  "ad_miss_count": 3, "Ads_Percentage": 50, "ad_provider": "MAX", "ad_provider_Banner": "applovin",
  "smart_type": "50", "Disable_Inhouse_Ads": "YES", "Disable_Ads": "no",
  "TimeInSec": 45.5, "CoolDownTime": "10"}],
  "iOS": [{"AppLovinBannerId": "0d6e3a9c2f71b845"}]})";

TEST_F(AdsProviderTest, TheDownloadedDocumentReplacesIdsAndPreferences) {
  Serve("config.json", kFullEntry);
  const std::string native = AddIds::AppLovinNativeBannerId = "0000000000000000";
  Launch(server.Url("/config.json"));
  EXPECT_FALSE(AdsProvider::Is_JsonLoaded);
  ASSERT_TRUE(world.RunUntil([] { return AdsProvider::Is_JsonLoaded; }, 60));

  EXPECT_EQ(AddIds::AppLovinBanner2Id, "8a2d5c7e1b3f9a04");
  EXPECT_EQ(AddIds::AppLovinNativeBannerId, native);  // read, never applied
  EXPECT_EQ(AddIds::AdsMissCount, 3);
  EXPECT_EQ(adds->Ads, Adds::AdsPercentage::P50);  // the number 50 reads as "50"
  EXPECT_EQ(adds->PrefKey, Adds::AdPrefKey::Max);
  EXPECT_EQ(adds->BannerPrefKey, Adds::AdPrefKey::Max);
  EXPECT_EQ(adds->smartType, Adds::SmartType::Hybrid);
  EXPECT_EQ(adds->DisableInhouse, Adds::Status::Yes);
  EXPECT_EQ(adds->DisableAds, Adds::Status::No);
  EXPECT_EQ(timer, std::make_pair(45.5f, 10.f));
  EXPECT_TRUE(AdsProvider::IdsMatched);
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(hidden, 0);
  EXPECT_TRUE(world.Logged("Matched True"));
  // Ids, keys and the address stay out of the log.
  for (const auto& line : world.logs()) {
    EXPECT_EQ(line.text.find("8a2d5c7e"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find(kLevelPlay), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("/config.json"), std::string::npos) << line.text;
  }
}

// Every way the download can fail ends the attempt the same way: built-in ids, no in-house ads.
TEST_F(AdsProviderTest, AFailedDownloadKeepsTheBuiltInIdsAndSwitchesInHouseOff) {
  Serve("config.json", kFullEntry);
  const std::pair<const char*, const char*> faults[] = {
      {"missing", nullptr},  // 404
      {"status", "status:503"},
      {"hang", "hang"},
      {"reset", "reset"},
      {"50 MB", "filler:52428800"},
      {"50 MB chunked", "filler-chunked:52428800"},
  };
  for (const auto& [what, fault] : faults) {
    SCOPED_TRACE(what);
    AdsProvider::ResetStatics();
    server.ClearFaults();
    const std::string path = fault ? "/config.json" : "/nowhere.json";
    if (fault) server.SetFault(path, *HttpFault::Parse(fault));
    Launch(server.Url(path), 0.3f);
    // The flag means that the attempt is over, not that a document was applied, so it goes up
    // after a failure as well.
    ASSERT_TRUE(world.RunUntil([] { return AdsProvider::Is_JsonLoaded; }, 60));
    EXPECT_EQ(adds->DisableInhouse, Adds::Status::Yes);
    EXPECT_EQ(adds->Ads, Adds::AdsPercentage::P100);
    EXPECT_EQ(AddIds::AppLovinBanner2Id, "1234");
    EXPECT_EQ(AddIds::AdsMissCount, 1);
    EXPECT_FALSE(AdsProvider::IdsMatched);
    EXPECT_FALSE(timer);
    // IdsMatched is false here too, yet no reload is asked for, unlike after a garbage reply.
    EXPECT_EQ(reloads, 0);
    EXPECT_TRUE(LoggedPart(world, "Remote ad configuration not loaded"));
    EXPECT_FALSE(LoggedPart(world, ":" + std::to_string(server.port())));
    EXPECT_FALSE(LoggedPart(world, " port " + std::to_string(server.port())));
    Destroy(adds->gameObject());
    world.Step();
  }
}

// The transfer itself succeeds and only the text is useless. No remote ids can be collected from
// it, so the check fails and one reload is asked for, while in-house ads stay as they were.
TEST_F(AdsProviderTest, GarbageFromTheServerAppliesNothingAndFailsTheIdCheck) {
  Serve("config.json", "<html>503 Service Unavailable</html>");
  Launch(server.Url("/config.json"));
  ASSERT_TRUE(world.RunUntil([] { return AdsProvider::Is_JsonLoaded; }, 60));
  EXPECT_FALSE(AdsProvider::IdsMatched);
  EXPECT_EQ(reloads, 1);
  EXPECT_EQ(adds->DisableInhouse, Adds::Status::No);  // only a failed download switches it off
  EXPECT_TRUE(world.Logged("Matched False"));
}

// Code that waits for Is_JsonLoaded alone would wait for good on such a launch.
TEST_F(AdsProviderTest, NoLinkSwitchesInHouseOffAndNeverCountsAsLoaded) {
  AdsProvider* provider = Launch("");
  world.RunFor(5);
  EXPECT_EQ(adds->DisableInhouse, Adds::Status::Yes);
  EXPECT_FALSE(AdsProvider::Is_JsonLoaded);
  EXPECT_EQ(provider->AddidsFromScript,
            (std::vector<std::string>{kBanner, kInterstitial, kRewarded, kLevelPlay}));
}

TEST_F(AdsProviderTest, TheDocumentIsFetchedOncePerLaunch) {
  Serve("config.json", kFullEntry);
  Launch(server.Url("/config.json"));
  ASSERT_TRUE(world.RunUntil([] { return AdsProvider::Is_JsonLoaded; }, 60));
  // The first scene again (a second ad object): no second request.
  world.Create("Ads again")->AddComponent<AdsProvider>();
  world.RunFor(1);
  EXPECT_EQ(server.RequestCount("/config.json"), 1);
}

// Expected result for the document at the same index in the documents array. matched also fixes
// the expected number of reloads: none when true, one when false.
struct DocumentCase {
  const char* what;
  const char* body;
  bool matched;
  Adds::AdsPercentage ads;
  Adds::AdPrefKey pref;
  int missCount;
  // A negative first value means the timer hook must not be called; {0, 0} means it is called with
  // zeros.
  std::pair<float, float> timer;
  const char* logged;
};

TEST_F(AdsProviderTest, DocumentsApplyEntryByEntryAndTheIdCheckIsMembership) {
  using P = Adds::AdsPercentage;
  using K = Adds::AdPrefKey;
  const std::string ids = R"("AppLovinBannerId": "4f1c2b9a7d3e6a10",
      "AppLovinInterstitialId": "c3e8a1f05b7d2e96", "AppLovinRVId": "5b8ce595bbadab61",
      "IronSourceAppKey": "1a2b3c4d5")";
  const std::string b = R"({"Android": [{)" + ids;
  // b leaves its entry open, so each text built on it adds members and closes it. Where an empty
  // AppLovinBannerId is added, the key occurs twice and the later value counts. One text swaps the
  // banner and rewarded ids and still passes, because a remote id only has to be found somewhere
  // in the built-in list.
  const std::string documents[] = {
      b + R"(, "Ads_Percentage": " 50"}]})",
      b + R"(, "Ads_Percentage": "50", "ad_provider": "admob", "TimeInSec": 0}]})",
      b + R"(, "TimeInSec": "-5", "CoolDownTime": "abc", "ad_miss_count": "2.5"}]})",
      R"({"Android": [{"AppLovinBannerId": "5b9d3f7a1c2e8d40",
          "AppLovinInterstitialId": "c3e8a1f05b7d2e96", "AppLovinRVId": "4f1c2b9a7d3e6a10",
          "IronSourceAppKey": "1a2b3c4d5", "ad_miss_count": "4"}]})",
      b + R"(}, {"AppLovinBannerId": "ffffffffffffffff", "Ads_Percentage": 50,
          "ad_provider": "max", "TimeInSec": "30", "CoolDownTime": 2.5}]})",
      R"({"Android": [{"AppLovinBannerId": "ffffffffffffffff"}, {)" + ids + "}]}",
      R"({"Android": [{"AppLovinInterstitialId": "c3e8a1f05b7d2e96",
          "AppLovinRVId": "5b8ce595bbadab61", "IronSourceAppKey": "1a2b3c4d5"}]})",
      b + R"(, "AppLovinBannerId": ""}]})",
      "not json at all",
      R"({"iOS": [{}]})",
      R"({"Android": {"AppLovinBannerId": "4f1c2b9a7d3e6a10"}})",
      R"([1, 2])",
  };
  // An entry without ad_miss_count sets the count to 0, and "2.5" does too, whereas a document
  // with no usable Android list leaves the 1 set before the case and does not call the timer hook.
  // With two entries the settings of the second win, here 50 percent, Max and {30, 2.5}, but the
  // ids for the check come from the first.
  const DocumentCase cases[] = {
      {"a text with a space is not 50",
       nullptr,
       true,
       P::P100,
       K::IronSource,
       0,
       {0, 0},
       "Matched True"},
      {"an unknown network keeps the old one",
       nullptr,
       true,
       P::P50,
       K::IronSource,
       0,
       {0, 0},
       "NO AD PREF KEY FOUND"},
      {"unreadable numbers read 0", nullptr, true, P::P100, K::IronSource, 0, {0, 0}, nullptr},
      {"a remote banner id equal to the built-in rewarded id matches",
       nullptr,
       true,
       P::P100,
       K::IronSource,
       4,
       {0, 0},
       nullptr},
      {"settings from the second entry, the check from the first",
       nullptr,
       true,
       P::P50,
       K::Max,
       0,
       {30, 2.5f},
       nullptr},
      {"an unknown id in the first entry fails though the second is right",
       nullptr,
       false,
       P::P100,
       K::IronSource,
       0,
       {0, 0},
       "Matched False"},
      {"a missing id fails the check", nullptr, false, P::P100, K::IronSource, 0, {0, 0}, nullptr},
      {"an empty id replaces the built-in one and fails the check",
       nullptr,
       false,
       P::P100,
       K::IronSource,
       0,
       {0, 0},
       nullptr},
      {"not JSON", nullptr, false, P::P100, K::IronSource, 1, {-1, -1}, "not JSON"},
      {"no Android member",
       nullptr,
       false,
       P::P100,
       K::IronSource,
       1,
       {-1, -1},
       "no \"Android\" list"},
      {"Android not a list", nullptr, false, P::P100, K::IronSource, 1, {-1, -1}, nullptr},
      {"a root that is not an object",
       nullptr,
       false,
       P::P100,
       K::IronSource,
       1,
       {-1, -1},
       nullptr},
  };
  // The arrays are paired by index alone, so a text added to one without a result in the other
  // stops the build.
  static_assert(std::size(cases) == std::size(documents));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const DocumentCase& c = cases[i];
    SCOPED_TRACE(c.what);
    AdsProvider::ResetStatics();
    AddIds::AppLovinBannerId = kBanner;
    AddIds::AppLovinInterstitialId = kInterstitial;
    AddIds::AppLovinRVId = kRewarded;
    AddIds::LevelPlayAppkey = kLevelPlay;
    // Neither 0 nor 4, so an untouched count can be told from one that the document set.
    AddIds::AdsMissCount = 1;
    timer.reset();
    reloads = 0;
    world.ClearLogs();
    Apply(documents[i]);
    EXPECT_TRUE(AdsProvider::Is_JsonLoaded);
    EXPECT_EQ(AdsProvider::IdsMatched, c.matched);
    EXPECT_EQ(reloads, c.matched ? 0 : 1);
    EXPECT_EQ(adds->Ads, c.ads);
    EXPECT_EQ(adds->PrefKey, c.pref);
    EXPECT_EQ(AddIds::AdsMissCount, c.missCount);
    if (c.timer.first < 0) {
      EXPECT_FALSE(timer);
    } else {
      // An empty optional never equals a pair, so this also proves that the hook was called.
      EXPECT_EQ(timer, c.timer);
    }
    if (c.logged) {
      EXPECT_TRUE(LoggedPart(world, c.logged));
    }
    Destroy(adds->gameObject());
    world.Step();
  }
}

// The hide request is made while the document is applied: it is there when Apply returns, with no
// further step. An entry without any ids is enough for it.
TEST_F(AdsProviderTest, DisableAdsInTheDocumentHidesTheAdsAtOnce) {
  Apply(R"({"Android": [{"Disable_Ads": "Yes", "Disable_Inhouse_Ads": "no"}]})");
  EXPECT_EQ(adds->DisableAds, Adds::Status::Yes);
  EXPECT_EQ(adds->DisableInhouse, Adds::Status::No);
  EXPECT_EQ(hidden, 1);
}

}  // namespace
