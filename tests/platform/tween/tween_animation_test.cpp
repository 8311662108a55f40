// TweenAnimation: tweens described in scene data, and groups controlled by id.

#include <gtest/gtest.h>

#include <string>

#include "platform/content/content.h"
#include "platform/scene/scene.h"
#include "platform/tween/tween_animation.h"
#include "tween_fixture.h"

namespace {

namespace tw = engine::tween;
using engine::TweenAnimation;
using engine::Vec3;
using tween_test::Gauge;
using tween_test::TweenTest;

// Both doors share the id "door" and turn autoPlay and autoKill off, so they wait for a call and
// stay available for replay. Their end values are relative: DoorR starts at x = 2 and ends at 3.
// Pulse leaves both flags out and gets the defaults.
constexpr const char* kScene = R"({"objects": [
  {"id": "l", "name": "DoorL", "transform": {"position": [0, 0, 0]},
   "components": [{"type": "TweenAnimation", "fields": {"id": "door", "animationType": "Move",
     "endValueV3": [-1, 0, 0], "duration": 0.5, "easeType": "Linear", "isRelative": true,
     "autoPlay": false, "autoKill": false}}]},
  {"id": "r", "name": "DoorR", "transform": {"position": [2, 0, 0]},
   "components": [{"type": "TweenAnimation", "fields": {"id": "door", "animationType": "Move",
     "endValueV3": [1, 0, 0], "duration": 0.5, "easeType": "Linear", "isRelative": true,
     "autoPlay": false, "autoKill": false}}]},
  {"id": "p", "name": "Pulse",
   "components": [{"type": "TweenAnimation", "fields": {"id": "pulse", "animationType": "Scale",
     "endValueV3": [2, 2, 2], "duration": 0.25, "loops": 4, "loopType": "Yoyo",
     "delay": 0.5, "easeType": "InOutSine"}}]}]})";

class TweenAnimationTest : public TweenTest {
 protected:
  // Loads the scene text into the active scene before each test of this fixture. A failed load is
  // fatal here, so the test body does not run on missing objects.
  void SetUp() override {
    auto loaded = engine::Content::LoadSceneText(kScene, "doors.scene.json",
                                                 *engine::SceneManager::GetActiveScene());
    ASSERT_TRUE(loaded) << loaded.error().message;
  }
  // The result of Find is dereferenced unchecked, so the name must be one from kScene.
  static engine::Transform& Named(const char* name) {
    return *engine::GameObject::Find(name)->transform();
  }
};

TEST_F(TweenAnimationTest, FieldsComeFromSceneData) {
  const auto* a = engine::GameObject::Find("Pulse")->GetComponent<TweenAnimation>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->animationType, engine::TweenAnimationType::Scale);
  EXPECT_EQ(a->loopType, tw::LoopType::Yoyo);
  EXPECT_EQ(a->easeType, tw::Ease::InOutSine);
  EXPECT_EQ(a->loops, 4);
  EXPECT_FLOAT_EQ(a->delay, 0.5f);
  // Pulse's scene data has no autoPlay field, so this checks the default.
  EXPECT_TRUE(a->autoPlay);
}

TEST_F(TweenAnimationTest, AutoPlayRunsWithDelayAndLoopsThenKillsItself) {
  engine::Transform& pulse = Named("Pulse");
  Frames(1);        // Start builds the tween; it counts from the next frame
  // The 0.5 s delay takes 30 frames and one 0.25 s loop takes 15, which puts the yoyo at its far
  // end, scale 2.
  Frames(30 + 15);  // the delay, then the first loop
  EXPECT_EQ(pulse.localScale(), Vec3(2));
  // Three loops remain, down, up and down again, so the scale ends at 1.
  Frames(45);
  EXPECT_EQ(pulse.localScale(), Vec3(1));
  EXPECT_FALSE(engine::GameObject::Find("Pulse")->GetComponent<TweenAnimation>()->GetTween());
}

TEST_F(TweenAnimationTest, GroupSharingAnIdRestartsAndPlaysBackwardsTogether) {
  engine::Transform& l = Named("DoorL");
  engine::Transform& r = Named("DoorR");
  Frames(60);  // not auto-played
  EXPECT_EQ(l.position(), Vec3(0, 0, 0));
  // The return value is the number of components reached: both doors, and not Pulse.
  EXPECT_EQ(TweenAnimation::RestartById("door"), 2);
  Frames(30);
  EXPECT_EQ(l.position(), Vec3(-1, 0, 0));
  EXPECT_EQ(r.position(), Vec3(3, 0, 0));
  EXPECT_EQ(TweenAnimation::PlayBackwardsById("door"), 2);
  // Half of the 0.5 s is played back, leaving DoorL at -0.5. PlayForwardById then continues from
  // there, so 15 more frames are enough to reach the end.
  Frames(15);
  EXPECT_NEAR(l.position().x, -0.5f, 1e-4f);
  EXPECT_EQ(TweenAnimation::PlayForwardById("door"), 2);
  Frames(15);
  EXPECT_EQ(r.position(), Vec3(3, 0, 0));
  EXPECT_EQ(TweenAnimation::PlayBackwardsById("door"), 2);
  Frames(30);
  EXPECT_EQ(l.position(), Vec3(0, 0, 0));
  EXPECT_EQ(r.position(), Vec3(2, 0, 0));
  EXPECT_EQ(TweenAnimation::RestartById("nobody"), 0);
}

TEST_F(TweenAnimationTest, DestroyedComponentTakesItsTweenAlong) {
  TweenAnimation* a = engine::GameObject::Find("DoorL")->GetComponent<TweenAnimation>();
  // No frame has been stepped in this test yet, so DORestart itself must leave a live tween
  // behind.
  a->DORestart();
  // The handle is copied out because the component it came from is destroyed below.
  const tw::Tween t = a->GetTween();
  EXPECT_TRUE(t.IsActive());
  engine::DestroyImmediate(a);
  EXPECT_FALSE(t.IsActive());
  // Only DoorR is left to answer to the id.
  EXPECT_EQ(TweenAnimation::RestartById("door"), 1);
}

// Uses the plain fixture, so the door scene is not loaded. The component gets no explicit target
// and has to find the Gauge on its own object; its fields are set before the first frame, in which
// Start runs.
TEST_F(TweenTest, TweenAnimationFillsAFloatTargetOnItsObject) {
  Gauge& g = *world.Add<Gauge>("Bar");
  auto& a = *g.gameObject()->AddComponent<TweenAnimation>();
  a.animationType = engine::TweenAnimationType::Fill;
  a.endValueFloat = 1.f;
  a.duration = 0.5f;
  int done = 0;
  a.onComplete.AddListener([&] { ++done; });
  Frames(1 + 30);  // Start runs in the first frame; the tween counts from the next
  EXPECT_EQ(g.value, 1.f);
  EXPECT_EQ(done, 1);
}

}  // namespace
