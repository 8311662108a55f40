/*
 * Covers how event names are cleaned and how events travel from the game to the analytics SDK.
 * Filter is checked directly against tables of names. The other tests build a world with or
 * without the component, send through AdsManager::Analytics and read back what the SDK recorded.
 * Steps matter there, because the SDK's dependency check is asked for in one frame and answered in
 * a later one.
 */
#include "ads/vireo_analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "ads/ads_manager.h"
#include "ads/analytics_events.h"
#include "platform/scene/destroy.h"
#include "platform/sdk/analytics_sdk.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;

namespace {

// Names in the order the SDK received them, after cleaning.
std::vector<std::string> SentNames() {
  std::vector<std::string> names;
  for (const auto& event : sdk::AnalyticsSdk::Get().events()) names.push_back(event.name);
  return names;
}

// A file that cannot be opened yields an empty string, so the search in it fails instead of
// throwing.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(VireoAnalyticsFilter, CleansNamesIntoTheBackEndsCharacterSet) {
  // Leading digits, spaces and periods are dropped; later, each run of other characters becomes
  // one underscore. So ". 12.x 3.y" first loses ". 12.", and the space and period left in "x 3.y"
  // become underscores. A leading Ü is not dropped: its two UTF-8 bytes form one run and give one
  // underscore.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"ad_impression", "ad_impression"},
      {"BannerType 2", "BannerType_2"},
      {"Image TopBanner Inhouse Clicked", "Image_TopBanner_Inhouse_Clicked"},
      {"3 tries", "tries"},
      {". 12.x 3.y", "x_3_y"},  // only the leading run goes
      {"a--b", "a_b"},
      {"a - b", "a___b"},  // spaces turn into underscores before the runs collapse
      {"Ünïcode!", "_n_code_"},
      {"", ""},
      {"2024 12", ""},
      {"CaSe_Kept", "CaSe_Kept"},
  };
  for (const auto& [raw, clean] : cases) {
    EXPECT_EQ(VireoAnalytics::Filter(raw), clean) << raw;
  }
}

TEST(VireoAnalyticsFilter, EveryEventOfTheTableReachesTheBackEndAsNamed) {
  // The fixed names must already be clean, so a new one with a space or a leading digit fails
  // here. The composed names below are expected to change, their spaces becoming underscores.
  for (std::string_view name : AnalyticsEvents::kFixed) {
    EXPECT_EQ(VireoAnalytics::Filter(name), name);
  }
  EXPECT_EQ(VireoAnalytics::Filter(AnalyticsEvents::BannerType(1)), "BannerType_1");
  for (std::string_view slot : AnalyticsEvents::kInhouseSlots) {
    EXPECT_EQ(VireoAnalytics::Filter(AnalyticsEvents::InhouseClicked(true, slot)),
              "Video_" + std::string(slot) + "_Inhouse_Clicked");
    EXPECT_EQ(VireoAnalytics::Filter(AnalyticsEvents::InhouseClicked(false, slot)),
              "Image_" + std::string(slot) + "_Inhouse_Clicked");
  }
}

TEST_F(WorldTest, FirstActivationBringsTheSdkUpAndEventsDoNotWaitForIt) {
  auto* facade = world.Add<VireoAnalytics>("Analytics");
  EXPECT_EQ(VireoAnalytics::Instance(), facade);
  AdsManager::Analytics("Play");  // before the SDK is up: handed over all the same
  world.Step();                   // first activation asks for the check
  EXPECT_EQ(sdk::AnalyticsSdk::Get().logLevel(), sdk::AnalyticsLogLevel::Debug);
  world.Step();  // the check answers
  EXPECT_TRUE(sdk::AnalyticsSdk::Get().IsUp());

  AdsManager::Analytics(AnalyticsEvents::BannerType(2));
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"Play", "BannerType_2"}));
  EXPECT_TRUE(world.Logged("BannerType_2"));
  // The events land in the SDK's JSON-lines file under their cleaned names.
  const std::string file = ReadAll(sdk::AnalyticsSdk::EventsFile());
  EXPECT_NE(file.find(R"("name":"BannerType_2")"), std::string::npos) << file;
  EXPECT_EQ(file.find("BannerType 2"), std::string::npos) << file;
}

TEST_F(WorldTest, AFailedDependencyCheckLogsItsStatusAndEventsStillFlow) {
  // Set before the component exists, because its first activation is what asks for the check.
  sdk::AnalyticsSdk::Get().SetDependencyStatus(sdk::AnalyticsDependencyStatus::UnavailableMissing);
  world.Add<VireoAnalytics>("Analytics");
  world.RunFor(0.5);
  const std::string status(
      sdk::AnalyticsDependencyStatusName(sdk::AnalyticsDependencyStatus::UnavailableMissing));
  EXPECT_TRUE(world.Logged("Could not resolve all Firebase dependencies: " + status));
  EXPECT_FALSE(sdk::AnalyticsSdk::Get().IsUp());
  // The event is recorded although the SDK never came up, so delivery does not depend on the
  // check.
  AdsManager::Analytics("GamePaused");
  EXPECT_EQ(SentNames(), std::vector<std::string>{"GamePaused"});
}

TEST_F(WorldTest, WithoutAFacadeTheEventIsLostAndTheCallerGoesOn) {
  // The facade's own Send reports the missing instance by throwing; AdsManager::Analytics absorbs
  // that, so callers in the game need no guard.
  EXPECT_THROW(VireoAnalytics::Send("Play"), std::logic_error);
  EXPECT_NO_THROW(AdsManager::Analytics("Play"));
  EXPECT_TRUE(SentNames().empty());
}

TEST_F(WorldTest, ASecondFacadeStaysAliveButUnused) {
  auto* first = world.Add<VireoAnalytics>("First");
  // The second component neither takes over the instance nor has its object destroyed.
  world.Add<VireoAnalytics>("Second");
  world.Step();
  EXPECT_EQ(VireoAnalytics::Instance(), first);
  EXPECT_NE(GameObject::Find("Second"), nullptr);
  Destroy(first->gameObject());
  world.Step();
  EXPECT_EQ(VireoAnalytics::Instance(), nullptr);  // never replaced
}

}  // namespace
