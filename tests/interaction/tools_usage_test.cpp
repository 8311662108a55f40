#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "interaction/tool_usage_tracker.h"
#include "support/world.h"

namespace {

class ToolUsageTest : public engine::testing::WorldTest {
 protected:
  ToolUsageTracker* tracker = world.Add<ToolUsageTracker>("Tracker");
  int adsBefore = AdsManager::InterstitialRequests();
  int Ads() const { return AdsManager::InterstitialRequests() - adsBefore; }
};

TEST_F(ToolUsageTest, EveryThirdTakingOfTheSameInstrumentRequestsOneInterstitial) {
  tracker->UseTool("scalp");
  tracker->UseTool("scalp");
  EXPECT_TRUE(world.Logged("scalp used 1 time(s)"));
  EXPECT_TRUE(world.Logged("scalp used 2 time(s)"));
  EXPECT_EQ(Ads(), 0);
  tracker->UseTool("scalp");
  EXPECT_TRUE(world.Logged("scalp 3 tries complete"));
  EXPECT_EQ(Ads(), 1);
  EXPECT_EQ(tracker->toolUsage["scalp"], 0);

  world.ClearLogs();
  tracker->UseTool("scalp");
  EXPECT_TRUE(world.Logged("scalp used 1 time(s)"));
  EXPECT_EQ(Ads(), 1);
}

TEST_F(ToolUsageTest, CountsAreIndependentPerKey) {
  tracker->UseTool("tweezer");
  tracker->UseTool("tweezer");
  tracker->UseTool("scalp");
  EXPECT_EQ(Ads(), 0);
  EXPECT_EQ(tracker->toolUsage["tweezer"], 2);
  EXPECT_EQ(tracker->toolUsage["scalp"], 1);
}

TEST_F(ToolUsageTest, EachKeyReachesItsOwnThird) {
  for (std::string key : {"scalp", "tweezer", "scanner", "staple", "washgun"}) {
    SCOPED_TRACE(key);
    int before = Ads();
    for (int i = 0; i < 3; ++i) tracker->UseTool(key);
    EXPECT_TRUE(world.Logged(key + " 3 tries complete"));
    EXPECT_EQ(Ads(), before + 1);
  }
}

TEST_F(ToolUsageTest, UnknownKeyIsReportedAndNotCounted) {
  for (int i = 0; i < 3; ++i) tracker->UseTool("hammer");
  EXPECT_EQ(world.CountLogged("Invalid tool type: hammer"), 3);
  EXPECT_EQ(tracker->toolUsage.count("hammer"), 0u);
  EXPECT_EQ(Ads(), 0);
}

}  // namespace
