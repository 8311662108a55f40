/*
 * Tests the countdown to a timed interstitial: tempTime runs down over game time, the ad event
 * fires, and a cool-down holds the next round until the ad has closed and its reload has finished.
 * Most checks run the world to just before a deadline and then just past it, so the margins of a
 * few tenths of a second are deliberate.
 */
#include "ads/vireo_timer.h"

#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/runtime/time.h"

namespace ads_test {
namespace {

using engine::Time;

class VireoTimerTest : public AdsTest {
 protected:
  void SetUp() override {
    AdsTest::SetUp();
    // TimeToEnd is the length of a round and tempTime what is left of the current one; both are
    // set so that the first round has the same length as later ones.
    timer->TimeToEnd = timer->tempTime = 20.f;
    timer->CoolDownTime = 2.f;
  }
};

TEST_F(VireoTimerTest, FiresAfterItsSecondsOfPlayThenCoolsDownUntilTheAdHasGone) {
  StartAdapters(1.0, 1.0);
  // Initialising and loading take 2 × 0.5 s, which are part of the 20 s. The run stops 0.3 s short
  // of the deadline, and the next one reaches it.
  world.RunFor(20.0 - 2 * kLoadSeconds - 0.3);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 0);
  EXPECT_FALSE(prompt->IsShowing());
  world.RunFor(0.3);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 1);
  EXPECT_TRUE(timer->IsInCoolDown);
  EXPECT_TRUE(prompt->IsShowing()) << "the timer's ad comes behind the loading prompt";

  // Any other interstitial request meanwhile is skipped and reported.
  AdsManager::Interstitial_Ad();
  EXPECT_EQ(events[AddsCalling::kSkippedByTimerEvent], 1);

  world.RunFor(VireoAds::VireoTimer::kTimerAdLoadingSeconds);
  EXPECT_FALSE(prompt->IsShowing());
  ASSERT_EQ(ShownNetwork(), "LevelPlay");
  EXPECT_TRUE(timer->IsAdPlaying);

  // The ad stays up well past the 3.1 s hold: the cool-down waits for it to close.
  world.RunFor(kCloseDelay + 1.0);
  EXPECT_TRUE(timer->IsInCoolDown);
  ASSERT_TRUE(ShownAd()->Close());
  // The reload takes 0.5 s and the cool-down 2 s more, 2.5 s in all. This stops at 2.4 s; the next
  // run ends at 2.6 s.
  world.RunFor(kReloadSeconds + 1.9);
  EXPECT_TRUE(timer->IsInCoolDown) << "CoolDownTime more seconds of play after the reload";
  world.RunFor(0.2);
  EXPECT_FALSE(timer->IsInCoolDown);
  EXPECT_NEAR(timer->tempTime, 20.f, 0.1f);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 1);

  // The new round is already about 0.1 s old, so this reaches roughly 19.9 s and the next run 20.2
  // s.
  world.RunFor(19.8);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 1);
  world.RunFor(0.3);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 2);
}

TEST_F(VireoTimerTest, CountsGameTimeOnly) {
  Time::timeScale = 0.5f;
  // At half speed 39.8 s of running is 19.9 s of game time; 0.3 s more makes 20.05 s and passes
  // the 20 s mark.
  world.RunFor(39.8);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 0);
  world.RunFor(0.3);
  EXPECT_EQ(events[VireoAds::VireoTimer::kTimerAdEvent], 1);
}

TEST_F(VireoTimerTest, HoldsWhereverItMustNotCount) {
  struct Case {
    const char* name;
    std::function<void()> hold;
    bool counts;
  };
  // The first case holds nothing and must count, which shows that the stillness in the others
  // comes from their hold.
  const Case cases[] = {
      {"running", [] {}, true},
      {"stopped", [this] { timer->StopTimer(); }, false},
      {"remote time 0", [this] { timer->getTimeFromJson(0.f, 1.f); }, false},
      {"every second ad", [this] { adds->Ads = Adds::AdsPercentage::P50; }, false},
      {"ad playing", [this] { timer->IsAdPlaying = true; }, false},
      {"out of focus", [this] { world.engine().SendApplicationFocus(false); }, false},
      {"clock stopped", [] { Time::timeScale = 0.f; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 5 s, a run of 1 s cannot reach the end, so no ad fires and disturbs the
    // comparison.
    timer->tempTime = 5.f;
    c.hold();
    world.RunFor(1.0);
    EXPECT_EQ(timer->tempTime < 5.f, c.counts);
    // Back to counting for the next case.
    timer->ResumeTimer();
    adds->Ads = Adds::AdsPercentage::P100;
    timer->IsAdPlaying = false;
    world.engine().SendApplicationFocus(true);
    Time::timeScale = 1.f;
  }
}

TEST_F(VireoTimerTest, StaysStillInTheFirstSceneUnlessDebugging) {
  ASSERT_TRUE(world.LoadScene("Splash"));
  timer->tempTime = 5.f;
  world.RunFor(1.0);
  EXPECT_FLOAT_EQ(timer->tempTime, 5.f);
  // Debug lifts the first-scene hold without leaving the scene, so the same one-second run now
  // counts down.
  timer->Debug();
  world.RunFor(1.0);
  EXPECT_LT(timer->tempTime, 5.f);
}

TEST_F(VireoTimerTest, RemoteTimesReplaceTheLengthAndTheCoolDown) {
  timer->getTimeFromJson(45.f, 4.f);
  // The remaining time is replaced along with the length, so the new round starts at once.
  EXPECT_FLOAT_EQ(timer->TimeToEnd, 45.f);
  EXPECT_FLOAT_EQ(timer->tempTime, 45.f);
  EXPECT_FLOAT_EQ(timer->CoolDownTime, 4.f);
  EXPECT_FALSE(timer->Stop);
  timer->getTimeFromJson(-3.f, 0.f);
  EXPECT_TRUE(timer->Stop) << "a negative length would fire every frame";
}

}  // namespace
}  // namespace ads_test
