// Control (by handle, target and id), destroyed targets, and callbacks that kill or create
// tweens while the update runs.

#include <gtest/gtest.h>

#include <vector>

#include "platform/scene/destroy.h"
#include "tween_fixture.h"

namespace {

namespace tw = engine::tween;
using engine::Vec3;
using tween_test::Gauge;
using tween_test::TweenTest;

TEST_F(TweenTest, PauseRestartCompleteAndKillOnAHandle) {
  engine::Transform& t = Target({0, 0, 0});
  int completed = 0;
  tw::Tween m =
      tw::Move(t, {1, 0, 0}, 1.f).SetEase(tw::Ease::Linear).OnComplete([&] { ++completed; });
  // At 60 frames a second 30 frames are half of the 1 s linear move, so x is 0.5. The paused
  // frames that follow must add nothing, and 15 more after Play give 0.75.
  Frames(30);
  m.Pause();
  Frames(30);
  EXPECT_NEAR(t.position().x, 0.5f, 1e-4f);
  m.Play();
  Frames(15);
  EXPECT_NEAR(t.position().x, 0.75f, 1e-4f);
  m.Restart();  // back at the start at once, counting again from the next frame
  EXPECT_EQ(t.position().x, 0.f);
  Frames(30);
  EXPECT_NEAR(t.position().x, 0.5f, 1e-4f);
  m.Complete();
  EXPECT_EQ(t.position().x, 1.f);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(m.IsActive());  // auto-killed

  tw::Tween k = tw::Move(t, {5, 0, 0}, 1.f).OnComplete([&] { ++completed; });
  Frames(10);
  // A plain Kill drops the tween without its completion callback, while Kill(true) below first
  // moves the target to the end value and runs the callback.
  k.Kill();
  EXPECT_FALSE(k.IsActive());
  EXPECT_EQ(completed, 1);
  tw::Tween kc = tw::Move(t, {7, 0, 0}, 1.f).OnComplete([&] { ++completed; });
  kc.Kill(true);
  EXPECT_EQ(completed, 2);
  EXPECT_EQ(t.position().x, 7.f);
  // Every call on a dead handle does nothing.
  kc.Play();
  kc.Restart();
  // Chaining on a dead handle must still work as an expression, yet the callback must not be
  // attached: completed stays at 2.
  kc.SetEase(tw::Ease::InBack).OnComplete([&] { ++completed; });
  // A full second, long enough for a wrongly revived tween to finish and show up in the count.
  Frames(60);
  EXPECT_EQ(completed, 2);
}

TEST_F(TweenTest, ControlByTargetAndById) {
  engine::Transform& a = Target();
  engine::Transform& b = Target();
  int completed = 0;
  // The four tweens cross the two groupings: "door" spans both targets, and a also has a scale
  // without an id. That lets the counts below tell selection by id from selection by target.
  tw::Move(a, {1, 0, 0}, 1.f).SetId("door");
  tw::Scale(a, 2.f, 1.f);
  tw::Move(b, {1, 0, 0}, 1.f).SetId("door").OnComplete([&] { ++completed; });
  tw::Move(b, {0, 1, 0}, 1.f).SetId("other");
  EXPECT_TRUE(tw::IsTweening(a));
  EXPECT_EQ(tw::PauseById("door"), 2);
  Frames(30);
  EXPECT_EQ(a.position().x, 0.f);
  EXPECT_GT(a.localScale().x, 1.f);
  EXPECT_EQ(tw::PlayById("door"), 2);
  // Takes a's move and its scale, whatever their ids, which leaves b's move as the only "door"
  // tween.
  EXPECT_EQ(tw::Kill(a), 2);
  EXPECT_FALSE(tw::IsTweening(a));
  EXPECT_EQ(tw::CompleteById("door"), 1);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(b.position().x, 1.f);
  EXPECT_EQ(tw::KillById("other", true), 1);
  // Both of b's moves write the position; completing "other" last leaves its end value, x back at
  // 0 included.
  EXPECT_EQ(b.position(), Vec3(0, 1, 0));
  EXPECT_EQ(tw::ActiveCount(), 0);
  EXPECT_EQ(tw::KillById("door"), 0);
}

TEST_F(TweenTest, RestartAndPlayBackwardsById) {
  engine::Transform& a = Target();
  engine::Transform& b = Target();
  // Finished tweens must stay alive here, or PlayBackwardsById would find nothing to reverse.
  tw::Move(a, {2, 0, 0}, 0.5f).SetId("flap").SetAutoKill(false);
  tw::Move(b, {0, 2, 0}, 0.5f).SetId("flap").SetAutoKill(false);
  Frames(30);
  EXPECT_EQ(tw::PlayBackwardsById("flap"), 2);
  Frames(30);
  EXPECT_EQ(a.position(), Vec3(0, 0, 0));
  EXPECT_EQ(b.position(), Vec3(0, 0, 0));
  EXPECT_EQ(tw::RestartById("flap"), 2);
  Frames(30);
  EXPECT_EQ(a.position(), Vec3(2, 0, 0));
  EXPECT_EQ(b.position(), Vec3(0, 2, 0));
}

struct DestroyCase {
  const char* name;
  bool immediate;
  bool destroyComponent;
};

class DestroyedTargetTest : public TweenTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyedTargetTest, TweenIsKilledSilently) {
  const DestroyCase& k = GetParam();
  Gauge& g = *world.Add<Gauge>("Gauge");
  engine::Transform& t = *g.transform();
  int updates = 0, completed = 0, fillCompleted = 0;
  const tw::Tween move =
      tw::Move(t, {1, 0, 0}, 1.f).OnUpdate([&] { ++updates; }).OnComplete([&] { ++completed; });
  // This tween targets the Gauge component while the two moves target the Transform, so destroying
  // only the component should end just this one.
  const tw::Tween fill = tw::Fill(g, 1.f, 1.f).OnComplete([&] { ++fillCompleted; });
  const tw::Tween paused = tw::Move(t, {0, 1, 0}, 1.f).OnComplete([&] { ++completed; });
  paused.Pause();
  Frames(20);
  // Both arms are cast to the common base because the conditional operator needs one type for its
  // two results.
  engine::Object* victim = k.destroyComponent ? static_cast<engine::Object*>(&g)
                                              : static_cast<engine::Object*>(g.gameObject());
  if (k.immediate) {
    engine::DestroyImmediate(victim);
  } else {
    engine::Destroy(victim);
  }
  // Gives a deferred destroy a frame to take effect before the update count is noted. From then on
  // the count must not change if the object is gone.
  Frames(1);
  const int seen = updates;
  // Together with the 21 frames before, this runs past the move's 60 frames, so a move that is
  // still alive has completed by now.
  Frames(60);
  EXPECT_FALSE(fill.IsActive()) << k.name;
  EXPECT_EQ(fillCompleted, 0) << k.name;
  if (k.destroyComponent) {
    // The transform lives on: its move completes, the paused one waits.
    EXPECT_EQ(completed, 1) << k.name;
    EXPECT_TRUE(paused.IsActive()) << k.name;
  } else {
    EXPECT_EQ(completed, 0) << k.name;
    EXPECT_FALSE(move.IsActive()) << k.name;
    EXPECT_FALSE(paused.IsActive()) << k.name;
    EXPECT_EQ(updates, seen) << k.name;
    EXPECT_EQ(tw::ActiveCount(), 0) << k.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, DestroyedTargetTest,
                         ::testing::Values(DestroyCase{"deferred object", false, false},
                                           DestroyCase{"immediate object", true, false},
                                           DestroyCase{"immediate component", true, true}),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so the name field with its spaces cannot be used, and each
                           // name has to be unique.
                           return std::string(info.param.immediate ? "Immediate" : "Deferred") +
                                  (info.param.destroyComponent ? "Component" : "Object");
                         });

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensDuringTheUpdate) {
  engine::Transform& t = Target();
  std::vector<tw::Tween> made;
  int laterUpdates = 0, selfKilledCompletes = 0;
  float sink = 0.f;
  // Made first, so it runs first each frame: it kills the one after it and spawns enough tweens
  // to move the record storage while the walk is on.
  tw::Tween later;
  tw::Tween first = tw::To([] { return 0.f; }, [](float) {}, 1.f, 1.f);
  // later is declared before first and captured by reference below, so the callback sees this
  // assignment. It must be killed before its own first update, hence the expected count of 0.
  later = tw::Move(t, {1, 0, 0}, 1.f).OnUpdate([&] { ++laterUpdates; });
  first.OnUpdate([&] {
    later.Kill();
    // 500 tweens are added in each of the first four updates, then the size check stops it at
    // 2000.
    if (made.size() < 2000) {
      for (int i = 0; i < 500; ++i) {
        made.push_back(tw::To([] { return 0.f; }, [&sink](float v) { sink = v; }, 1.f, 0.1f));
      }
    }
  });
  // One that kills itself from its own callbacks, and one that kills everything on a target.
  tw::Tween self;
  // self is assigned only after the lambda is built, so it has to be captured by reference.
  // Kill(true) completes the tween from inside its own update, and its completion callback must
  // still run exactly once.
  self = tw::Scale(t, 2.f, 0.5f).OnUpdate([&] { self.Kill(true); }).OnComplete([&] {
    ++selfKilledCompletes;
  });
  tw::To([] { return 0.f; }, [](float) {}, 1.f, 0.2f).OnComplete([&] { tw::Kill(t); });
  Frames(30);
  EXPECT_EQ(laterUpdates, 0);
  EXPECT_EQ(selfKilledCompletes, 1);
  EXPECT_FALSE(tw::IsTweening(t));
  EXPECT_EQ(made.size(), 2000u);
  // Brings the total to 90 frames, enough for the 1 s first tween and the 0.1 s spawned ones to
  // finish and leave nothing active.
  Frames(60);
  EXPECT_EQ(sink, 1.f);
  EXPECT_EQ(tw::ActiveCount(), 0);
}

TEST_F(TweenTest, KillFromACallbackWhileControlling) {
  // Completing by id runs callbacks that kill other members of the same group.
  engine::Transform& t = Target();
  int completes = 0;
  // Declared before the first move because that move's callback captures it, and assigned further
  // down.
  tw::Tween second;
  tw::Move(t, {1, 0, 0}, 1.f).SetId("g").OnComplete([&] {
    ++completes;
    second.Kill();
  });
  second = tw::Move(t, {2, 0, 0}, 1.f).SetId("g").OnComplete([&] { ++completes; });
  // The first completion kills the second tween before its turn, so the count covers only the one
  // that was completed.
  EXPECT_EQ(tw::CompleteById("g"), 1);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tw::ActiveCount(), 0);
}

TEST_F(TweenTest, HandlesOfFreedSlotsStayDeadAfterReuse) {
  engine::Transform& t = Target();
  const tw::Tween old = tw::Move(t, {1, 0, 0}, 1.f);
  old.Kill();
  const tw::Tween fresh = tw::Move(t, {2, 0, 0}, 1.f);
  // The new tween takes over the freed slot, so the slot number alone cannot tell the two handles
  // apart.
  EXPECT_EQ(fresh.slot(), old.slot());
  EXPECT_FALSE(old.IsActive());
  // Killing through the stale handle must not reach the tween that now occupies its slot.
  old.Kill();
  EXPECT_TRUE(fresh.IsActive());
  EXPECT_FALSE(tw::Tween().IsActive());
}

}  // namespace
