// The first scene's ad objects against the development server's own documents: the shipped
// settings, the scene and content/dev-server/ have to agree.

#include <gtest/gtest.h>

#include "ads/ad_hooks.h"
#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/ads_provider.h"
#include "ads/get_region.h"
#include "ads/vireo_analytics.h"
#include "platform/app/application.h"
#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/log.h"
#include "platform/scene/scene.h"
#include "shell/settings_keys.h"
#include "support/http_server.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;

namespace {

// Fixture that runs the real splash scene against an in-process server. Everything it resets is
// static state shared by the whole test binary, so it is cleared on the way in and again on the
// way out.
class FirstSceneAdsTest : public ::testing::Test {
 protected:
  FirstSceneAdsTest() {
    AdSettings::Reset();
    AdsProvider::ResetStatics();
    AdHooks::Reset();
    // The members already exist when this body runs, so the server's address is known and is set
    // before a test loads a scene.
    EXPECT_TRUE(GameServer::SetBaseUrl(server.BaseUrl()));
    HttpClient::Get().SetPollWait(20);
  }
  // This body runs before the members are destroyed. The log switch is put back here because one
  // test turns it on.
  ~FirstSceneAdsTest() override {
    GameServer::Reset();
    AdSettings::Reset();
    AdsProvider::ResetStatics();
    Adds::KeepLogOn(false);
  }

  // Declared before the world, so it is destroyed after it and still answers while the world is
  // torn down.
  HttpServer server{Application::DefaultContentDir() / "dev-server"};
  World world;
};

TEST_F(FirstSceneAdsTest, TheSplashFetchesTheDevServersConfigurationAndCountry) {
  Adds::KeepLogOn(true);
  int reloads = 0;
  // The hook is replaced by a counter, which lets the test see that matching ids ask for no
  // adapter reload.
  AdHooks::ReloadAdapters = [&] { ++reloads; };
  ASSERT_TRUE(world.LoadScene("Splash"));
  Adds* adds = Adds::Instance();
  ASSERT_NE(adds, nullptr);
  ASSERT_NE(VireoAnalytics::Instance(), nullptr);
  EXPECT_EQ(adds->Banner, Adds::BannerType::TopBanner);

  ASSERT_TRUE(world.RunUntil([] { return AdsProvider::Is_JsonLoaded; }, 30));
  EXPECT_TRUE(AdsProvider::IdsMatched);  // the built-in ids are the served ones
  EXPECT_EQ(reloads, 0);
  EXPECT_EQ(adds->PrefKey, Adds::AdPrefKey::Max);
  EXPECT_EQ(adds->DisableInhouse, Adds::Status::No);
  EXPECT_EQ(server.RequestCount("/ads/remote_config.json"), 1);

  // Waits for the key to exist, not for a value, because the expected answer, 0, is itself a
  // stored result.
  ASSERT_TRUE(world.RunUntil([] { return Prefs::HasKey(SettingsKeys::kIsRussia.name); }, 30));
  EXPECT_EQ(SettingsKeys::kIsRussia.Get(), 0);
  EXPECT_FALSE(world.Logged(GetRegion::kIpError));
  EXPECT_FALSE(world.Logged(GetRegion::kCountryError));

  // Past the splash the ad objects live on.
  ASSERT_TRUE(
      world.RunUntil([] { return SceneManager::GetActiveScene()->name() == "MainMenu"; }, 15));
  EXPECT_EQ(Adds::Instance(), adds);
  EXPECT_NE(VireoAnalytics::Instance(), nullptr);
}

TEST_F(FirstSceneAdsTest, TheFirstSceneSilencesTheLogButErrorsStillCount) {
  ASSERT_TRUE(world.LoadScene("Splash"));
  world.Step();
  EXPECT_FALSE(Log::Enabled());
  world.ClearLogs();
  // The count is compared as a difference, since earlier errors may already be in it; the cleared
  // world log shows that the message itself was held back.
  const auto errors = Log::ErrorCount();
  Log::Error("an error after the switch");
  EXPECT_EQ(Log::ErrorCount(), errors + 1);
  EXPECT_TRUE(world.logs().empty());
}

}  // namespace
