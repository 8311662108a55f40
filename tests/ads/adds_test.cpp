/*
 * Checks how the ad settings are read from text and how the Adds component behaves in a running
 * world. Text reaches it through setters that map it to enum values, and through AdSettings, which
 * fills static fields such as those of AddIds. Because hooks, settings and the log switch are
 * static, the fixture resets them around each test. Activation happens on the first world step, so
 * a test can still change the log choice or install hooks before it.
 */
#include "ads/adds.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "ads/ad_hooks.h"
#include "ads/ad_settings.h"
#include "ads/add_ids.h"
#include "ads/sdk_key_manager.h"
#include "platform/net/game_server.h"
#include "platform/runtime/log.h"
#include "platform/view/screen.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;

namespace {

// Keeps the log on by default, because the first activation would otherwise silence it and the
// tests that look for log messages would find none.
class AddsTest : public WorldTest {
 protected:
  AddsTest() {
    AdHooks::Reset();
    Adds::KeepLogOn(true);
  }
  ~AddsTest() override {
    // Installed hooks hold references to locals of a test body that has already ended, so they are
    // dropped before the base class takes the world down.
    AdHooks::Reset();
    AdSettings::Reset();
    Adds::KeepLogOn(false);
  }
  // Member initializers run before the constructor body, so this object exists before KeepLogOn is
  // called. That is early enough, since the choice is read at the first step.
  Adds* adds = world.Add<Adds>("Adds");
};

struct ProviderCase {
  const char* text;
  Adds::AdPrefKey from;
  Adds::AdPrefKey expected;
  bool error;
};

TEST_F(AddsTest, ProviderNamesInAnyCaseSelectTheNetworkAndUnknownOnesKeepTheOldOne) {
  using K = Adds::AdPrefKey;
  // Known names match in any case but aren't trimmed, so " max" is unknown. An empty text keeps
  // the old network silently; an unknown one keeps it and logs an error.
  const ProviderCase cases[] = {
      {"ironsource", K::Max, K::IronSource, false},
      {"IS", K::Max, K::IronSource, false},
      {"MAX", K::IronSource, K::Max, false},
      {"AppLovin", K::IronSource, K::Max, false},
      {"", K::Max, K::Max, false},
      {"admob", K::Max, K::Max, true},
      {" max", K::IronSource, K::IronSource, true},
  };
  for (const ProviderCase& c : cases) {
    SCOPED_TRACE(c.text);
    adds->PrefKey = c.from;
    adds->BannerPrefKey = c.from;
    // Drops the previous row's messages, which would otherwise count as an error of this one.
    world.ClearLogs();
    adds->SetPreference(c.text);
    adds->SetBannerPreference(c.text);
    EXPECT_EQ(adds->PrefKey, c.expected);
    EXPECT_EQ(adds->BannerPrefKey, c.expected);
    EXPECT_EQ(world.Logged("NO AD PREF KEY FOUND"), c.error);
    EXPECT_EQ(world.Logged("NO AD PREF KEY FOUND FOR RUSSIA"), c.error);
  }
}

TEST_F(AddsTest, SwitchesPercentageAndSmartTypeReadTheirExactTexts) {
  // Only "yes", in any case, switches on. A trailing space or a "1" counts as no.
  for (const auto& [text, yes] : {std::pair{"yes", true},
                                  {"YeS", true},
                                  {"", false},
                                  {"no", false},
                                  {"yes ", false},
                                  {"1", false}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Adds::CheckStatus(text), yes);
    adds->SetInhouseAdsStatus(text);
    EXPECT_EQ(adds->DisableInhouse, yes ? Adds::Status::Yes : Adds::Status::No);
  }
  // Only the exact text "50" selects P50; the other texts here give P100, even "50.0".
  for (const auto& [text, p50] :
       {std::pair{"50", true}, {"100", false}, {" 50", false}, {"50.0", false}, {"", false}}) {
    SCOPED_TRACE(text);
    adds->SetAdsPercentage(text);
    EXPECT_EQ(adds->Ads, p50 ? Adds::AdsPercentage::P50 : Adds::AdsPercentage::P100);
  }
  using S = Adds::SmartType;
  // Unlisted texts don't share one result: "7" and the empty text give Dual, while "hybrid" gives
  // Single.
  for (const auto& [text, expected] : {std::pair{"2", S::Dual},
                                       {"7", S::Dual},
                                       {"", S::Dual},
                                       {"50", S::Hybrid},
                                       {"1", S::Single},
                                       {"hybrid", S::Single}}) {
    SCOPED_TRACE(text);
    adds->SetSmartTypePreference(text);
    EXPECT_EQ(adds->smartType, expected);
  }
}

TEST_F(AddsTest, TheAdsDisabledSwitchHidesEveryAdAtOnceOnlyWhenItTurnsOn) {
  int hidden = 0;
  AdHooks::HideAllAds = [&] { ++hidden; };
  adds->SetAdsStatus("No");
  EXPECT_EQ(adds->DisableAds, Adds::Status::No);
  EXPECT_EQ(hidden, 0);
  adds->SetAdsStatus("Yes");
  EXPECT_EQ(adds->DisableAds, Adds::Status::Yes);
  EXPECT_EQ(hidden, 1);
}

TEST_F(AddsTest, MemoryClassGivesItsThreshold) {
  using M = Adds::Memory;
  // Each class asks for 500 more than its number of thousands, so _2GB needs 2500; None asks for
  // 0.
  for (const auto& [memory, needed] : {std::pair{M::None, 0},
                                       {M::_1GB, 1500},
                                       {M::_2GB, 2500},
                                       {M::_3GB, 3500},
                                       {M::_4GB, 4500}}) {
    adds->LowMemoryDevice = memory;
    adds->GetMemory();
    EXPECT_EQ(adds->deviceMemNeeded, needed);
  }
  EXPECT_GT(adds->deviceMem, 0);
}

TEST_F(AddsTest, ASecondAddsIsDestroyedAndTheFirstStaysTheInstance) {
  // Lets the first Adds become the instance before its rival appears.
  world.Step();
  Adds* second = world.Add<Adds>("Adds (2)");
  EXPECT_EQ(Adds::Instance(), adds);
  world.Step();
  EXPECT_EQ(Adds::Instance(), adds);
  // Looked up by name because the step has destroyed the object, so the second pointer must not be
  // used any more.
  EXPECT_EQ(GameObject::Find("Adds (2)"), nullptr);
  (void)second;
}

TEST_F(AddsTest, FirstActivationSilencesTheLogUnlessAskedAndShowsTheBanner7sLater) {
  int banners = 0;
  AdHooks::ShowBanner = [&] { ++banners; };
  // Undoes the fixture's choice while there is still time, before the step that activates the
  // component.
  Adds::KeepLogOn(false);
  world.Step();
  EXPECT_FALSE(Log::Enabled());
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
  EXPECT_EQ(adds->gameObject()->scene()->name(), kPersistentSceneName);
  // Silenced errors still count for --fail-on-error.
  const auto errors = Log::ErrorCount();
  Log::Error("after the switch");
  EXPECT_EQ(Log::ErrorCount(), errors + 1);
  EXPECT_FALSE(world.Logged("after the switch"));

  // 6.9 s is still too early for the banner, and 7.1 s is past its 7 s delay.
  world.RunFor(6.9);
  EXPECT_EQ(banners, 0);
  world.RunFor(0.2);
  EXPECT_EQ(banners, 1);
  // The log switch outlasts the test and the destructor doesn't turn it on again, so it is done
  // here.
  Log::SetEnabled(true);
}

TEST_F(AddsTest, ALogLevelFromTheCommandLineKeepsTheLogOn) {
  Adds::KeepLogOn(true);
  world.Step();
  EXPECT_TRUE(Log::Enabled());
}

// The shipped settings: the forms the ad code expects, and development addresses on the game's
// own server.
TEST_F(AddsTest, ShippedSettingsHaveTheExpectedFormsAndPointAtTheGameServer) {
  // Discards settings that an earlier test may have applied, so the checks read the shipped ones.
  AdSettings::Reset();
  AdSettings::EnsureLoaded();
  const std::regex hex16("[0-9a-f]{16}");
  EXPECT_TRUE(std::regex_match(AddIds::AppLovinBannerId, hex16));
  EXPECT_TRUE(std::regex_match(AddIds::AppLovinInterstitialId, hex16));
  EXPECT_TRUE(std::regex_match(AddIds::AppLovinRVId, hex16));
  EXPECT_TRUE(std::regex_match(AddIds::AppLovinNativeBannerId, hex16));
  EXPECT_TRUE(std::regex_match(AddIds::AppLovinBanner2Id, std::regex("[0-9]{4}")));
  EXPECT_TRUE(std::regex_match(AddIds::LevelPlayAppkey, std::regex("[0-9a-f]{9}")));
  EXPECT_EQ(AddIds::AdmobAppId.size(), 38u);
  EXPECT_EQ(Adds::AdmobAppId, AddIds::AdmobAppId);
  EXPECT_EQ(AddIds::AdsMissCount, 1);
  EXPECT_EQ(AddIds::Address(AddIds::JsonLink), GameServer::BaseUrl() + "/ads/remote_config.json");
  EXPECT_EQ(AddIds::Address(AdSettings::IpEchoUrl), GameServer::BaseUrl() + "/ads/ip.txt");
  EXPECT_TRUE(AdSettings::GeoLocationUrl.ends_with('/'));
  EXPECT_EQ(SdkKeyManager::Sdk_Keys.size(), 4u);

  auto asset = SdkKeyManager::GetSdkObject();
  ASSERT_TRUE(asset) << asset.error().message;
  EXPECT_TRUE(SdkKeyManager::IsSdkKey(asset.value()->ApplovinSdkKey));
  // One lookup takes either a key or an account name: going from key to name and back must end at
  // the same key.
  const auto byKey = SdkKeyManager::GetSDKProperty(asset.value()->ApplovinSdkKey);
  ASSERT_TRUE(byKey);
  const auto byName = SdkKeyManager::GetSDKProperty(byKey->AccountName);
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->sdkKey, byKey->sdkKey);
  EXPECT_FALSE(SdkKeyManager::GetSDKProperty("nobody"));
  // The key must not have reached the log during the lookups.
  EXPECT_FALSE(world.Logged(asset.value()->ApplovinSdkKey));
}

TEST_F(AddsTest, ABadSettingsDocumentChangesNothing) {
  AdSettings::Reset();
  // A known good state to compare with: after each rejected document the link and the count of 3
  // must still be there.
  ASSERT_TRUE(AdSettings::Apply(R"({"JsonLink": "/ads/a.json", "AdsMissCount": 3})", "good"));
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"{", "bad: invalid JSON"},
      {R"({"JsonLink": "file:///etc/passwd"})", "bad: JsonLink: expected a path"},
      {R"({"AdsMissCount": -1})", "bad: AdsMissCount"},
      {R"({"Sdk_Keys": [{"AccountName": "a", "sdkKey": "short"}]})", "bad: Sdk_Keys[0].sdkKey"},
      {R"({"GeoLocationUrl": "/ads/geo"})", "bad: GeoLocationUrl"},
      {R"({"JsonLnk": ""})", "bad: JsonLnk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The second argument is the label that starts each error message. A misspelled field such as
    // JsonLnk is an error too and isn't skipped.
    const auto applied = AdSettings::Apply(c.text, "bad");
    ASSERT_FALSE(applied);
    EXPECT_TRUE(applied.error().message.starts_with(c.error)) << applied.error().message;
    EXPECT_EQ(AddIds::JsonLink, "/ads/a.json");
    EXPECT_EQ(AddIds::AdsMissCount, 3);
  }
}

TEST(AddIdsTest, SecretsShowOnlyAShortPrefix) {
  EXPECT_EQ(AddIds::Shown("4f1c2b9a7d3e6a10"), "4f1c...");
  // Four characters would be shown whole by a four-character prefix, so a text this short is
  // masked completely.
  EXPECT_EQ(AddIds::Shown("1234"), "****");
  EXPECT_EQ(AddIds::Shown(""), "(empty)");
}

}  // namespace
