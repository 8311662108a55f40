#include "ads/vireo_analytics.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "ads/ads_manager.h"
#include "ads/analytics_events.h"
#include "support/world.h"

using namespace engine;
using namespace engine::testing;

namespace {

class RecordingBackend final : public AnalyticsBackend {
 public:
  void CheckAndFixDependencies(std::function<void(bool, std::string)> done) override {
    pending = std::move(done);
  }
  void FetchDefaultApp() override { ++fetched; }
  void SetDebugLogLevel() override { debugLevel = true; }
  void LogEvent(std::string_view name) override { events.emplace_back(name); }

  std::function<void(bool, std::string)> pending;
  int fetched = 0;
  bool debugLevel = false;
  std::vector<std::string> events;
};

class VireoAnalyticsTest : public WorldTest {
 protected:
  VireoAnalyticsTest() { VireoAnalytics::SetBackend(backend); }
  ~VireoAnalyticsTest() override { VireoAnalytics::SetBackend(nullptr); }

  std::shared_ptr<RecordingBackend> backend = std::make_shared<RecordingBackend>();
};

TEST(VireoAnalyticsFilter, CleansNamesIntoTheBackEndsCharacterSet) {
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

TEST_F(VireoAnalyticsTest, FirstActivationBringsTheSdkUpAndEventsDoNotWaitForIt) {
  auto* facade = world.Add<VireoAnalytics>("Analytics");
  EXPECT_EQ(VireoAnalytics::Instance(), facade);
  AdsManager::Analytics("Play");  // before the SDK is up: handed over all the same
  EXPECT_FALSE(backend->pending);
  world.Step();
  ASSERT_TRUE(backend->pending);
  EXPECT_TRUE(backend->debugLevel);
  EXPECT_EQ(backend->fetched, 0);

  // The check's answer may come on the SDK's worker thread.
  std::thread worker([done = backend->pending] { done(true, "Available"); });
  worker.join();
  EXPECT_EQ(backend->fetched, 1);

  AdsManager::Analytics(AnalyticsEvents::BannerType(2));
  EXPECT_EQ(backend->events, (std::vector<std::string>{"Play", "BannerType_2"}));
  EXPECT_TRUE(world.Logged("BannerType_2"));
}

TEST_F(VireoAnalyticsTest, AFailedDependencyCheckLogsItsStatusAndEventsStillFlow) {
  world.Add<VireoAnalytics>("Analytics");
  world.Step();
  ASSERT_TRUE(backend->pending);
  backend->pending(false, "UnavailableMissing");
  EXPECT_TRUE(world.Logged("Could not resolve all Firebase dependencies: UnavailableMissing"));
  EXPECT_EQ(backend->fetched, 0);
  AdsManager::Analytics("GamePaused");
  EXPECT_EQ(backend->events, std::vector<std::string>{"GamePaused"});
}

TEST_F(VireoAnalyticsTest, WithoutAFacadeTheEventIsLostAndTheCallerGoesOn) {
  EXPECT_THROW(VireoAnalytics::Send("Play"), std::logic_error);
  EXPECT_NO_THROW(AdsManager::Analytics("Play"));
  EXPECT_TRUE(backend->events.empty());
}

TEST_F(VireoAnalyticsTest, ASecondFacadeStaysAliveButUnused) {
  auto* first = world.Add<VireoAnalytics>("First");
  auto* second = world.Add<VireoAnalytics>("Second");
  world.Step();
  EXPECT_EQ(VireoAnalytics::Instance(), first);
  EXPECT_NE(GameObject::Find("Second"), nullptr);
  (void)second;
  Destroy(first->gameObject());
  world.Step();
  EXPECT_EQ(VireoAnalytics::Instance(), nullptr);  // never replaced
}

}  // namespace
