// Sequences: placement of items, chained start values, nested eases, callbacks, loops, control.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tween_fixture.h"

namespace {

namespace tw = engine::tween;
using engine::Vec3;
using tween_test::TweenTest;

// Each pass adds a 1 s move and a 0.2 s interval, so the trailing interval counts too and the
// total is 4 * 1.2 = 4.8 s.
TEST_F(TweenTest, FourMovesWithIntervalsCompleteAtTheirSum) {
  engine::Transform& t = Target({0, 0, 0});
  int completed = 0;
  std::vector<int> moveDoneFrame;
  int frame = 0;
  tw::Sequence s = tw::NewSequence();
  for (int i = 1; i <= 4; ++i) {
    s.Append(tw::Move(t, {static_cast<float>(i), 0, 0}, 1.f).OnComplete([&] {
      moveDoneFrame.push_back(frame);
    }));
    s.AppendInterval(0.2f);
  }
  s.OnComplete([&] { ++completed; });
  EXPECT_FLOAT_EQ(s.Duration(), 4.8f);
  // The loop reuses the outer frame variable because the move callbacks captured it by reference
  // and record its current value.
  for (frame = 1; frame <= 287; ++frame) world.Step();
  EXPECT_EQ(completed, 0);
  world.Step();  // frame 288: 4.8 s
  EXPECT_EQ(completed, 1);
  // The moves end at 1, 2.2, 3.4 and 4.6 s, which at 60 frames a second are these frames.
  EXPECT_EQ(moveDoneFrame, (std::vector<int>{60, 132, 204, 276}));
  EXPECT_EQ(t.position(), Vec3(4, 0, 0));
  EXPECT_EQ(tw::ActiveCount(), 0);
}

TEST_F(TweenTest, NestedTweensKeepTheirEasesAndStartWhereThePreviousEnded) {
  engine::Transform& t = Target({0, 0, 0});
  // The joined scale begins with the move appended just before it, at 1 s, and ends at 1.5 s.
  tw::NewSequence()
      .Append(tw::Move(t, {1, 0, 0}, 1.f).SetEase(tw::Ease::Linear))
      .Append(tw::Move(t, {1, 2, 0}, 1.f).SetEase(tw::Ease::InCubic))
      .Join(tw::Scale(t, 3.f, 0.5f).SetEase(tw::Ease::OutBack));
  Frames(30);
  EXPECT_NEAR(t.position().x, 0.5f, 1e-4f);
  EXPECT_EQ(t.localScale(), Vec3(1));  // the joined scale has not begun
  Frames(45);                          // 1.25 s
  // The second move is 0.25 s into its 1 s, so InCubic gives 0.015625 and y is 0.03125. The scale
  // is halfway through its 0.5 s.
  EXPECT_NEAR(t.position().y, 2.f * tw::Evaluate(tw::Ease::InCubic, 0.25f), 1e-4f);
  EXPECT_NEAR(t.localScale().x, 1.f + 2.f * tw::Evaluate(tw::Ease::OutBack, 0.5f), 1e-4f);
  Frames(45);
  EXPECT_EQ(t.position(), Vec3(1, 2, 0));
  EXPECT_EQ(t.localScale(), Vec3(3));
}

TEST_F(TweenTest, CallbacksAndInsertedItemsRunAtTheirTimesInOrder) {
  engine::Transform& t = Target();
  std::vector<std::string> log;
  // On the timeline the move fills 0 to 0.5 s and the inserted scale 0.25 to 0.75 s, so the scale
  // sets the total length. Insert places items by absolute time, whatever the order of the calls.
  tw::NewSequence()
      .AppendCallback([&] { log.push_back("start"); })
      .Append(tw::Move(t, {1, 0, 0}, 0.5f).OnComplete([&] { log.push_back("move"); }))
      .AppendCallback([&] { log.push_back("after move"); })
      .Insert(0.25f, tw::Scale(t, 2.f, 0.5f).OnComplete([&] { log.push_back("scale"); }))
      .InsertCallback(0.6f, [&] { log.push_back("0.6"); })
      .OnComplete([&] { log.push_back("done"); });
  Frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));
  // At frame 30 the move's own callback must come before the sequence callback placed at the same
  // 0.5 s.
  Frames(29);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "move", "after move"}));
  Frames(15);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "move", "after move", "0.6", "scale", "done"}));
}

TEST_F(TweenTest, ALargeStepRunsEveryItemPassedInOrder) {
  engine::Transform& t = Target();
  std::vector<std::string> log;
  tw::NewSequence()
      .Append(tw::Move(t, {1, 0, 0}, 0.1f).OnComplete([&] { log.push_back("a"); }))
      .Append(tw::Move(t, {1, 1, 0}, 0.1f).OnComplete([&] { log.push_back("b"); }))
      .AppendCallback([&] { log.push_back("c"); })
      .Append(tw::Move(t, {1, 1, 1}, 0.1f));
  // One step of 0.25 s passes the items ending at 0.1 and 0.2 s and lands halfway through the last
  // move. That move sets no ease, and the check below expects OutQuad, 0.75 at the halfway point.
  Frames(1, 0.25);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_NEAR(t.position().z, tw::Evaluate(tw::Ease::OutQuad, 0.5f), 1e-4f);
  EXPECT_EQ(t.position().y, 1.f);
}

TEST_F(TweenTest, YoyoSequenceReturnsAndRestartLoopsRewind) {
  engine::Transform& t = Target();
  int steps = 0;
  tw::NewSequence()
      .Append(tw::Move(t, {1, 0, 0}, 0.5f))
      .Append(tw::Move(t, {1, 1, 0}, 0.5f))
      .SetLoops(2, tw::LoopType::Yoyo)
      .OnStepComplete([&] { ++steps; });
  Frames(60);
  EXPECT_EQ(t.position(), Vec3(1, 1, 0));
  // The second yoyo loop plays both moves in reverse, and it counts as a step like the first.
  Frames(60);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(t.position(), Vec3(0, 0, 0));

  engine::Transform& r = Target();
  // No loop type is given, and the checks below expect a restart: 45 frames are 0.75 s, or one 0.5
  // s loop and half of the next, so x is 1 again and not 3.
  tw::NewSequence().Append(tw::Move(r, {2, 0, 0}, 0.5f).SetEase(tw::Ease::Linear)).SetLoops(3);
  Frames(45);  // halfway through the second loop: started again from the start
  EXPECT_NEAR(r.position().x, 1.f, 1e-4f);
  Frames(45);
  EXPECT_EQ(r.position(), Vec3(2, 0, 0));
}

TEST_F(TweenTest, SequenceControlsAndLocking) {
  engine::Transform& t = Target();
  int done = 0;
  tw::Tween child = tw::Move(t, {1, 0, 0}, 1.f);
  tw::Sequence s = tw::NewSequence();
  // Without SetAutoKill(false) the completed sequence would be gone before PlayBackwards is tried
  // on it.
  s.Append(child).SetAutoKill(false).OnComplete([&] { ++done; });
  EXPECT_TRUE(child.IsInSequence());
  child.Complete();  // a child is driven by its sequence only
  EXPECT_EQ(t.position().x, 0.f);
  Frames(10);
  const tw::Tween late = tw::Move(t, {5, 5, 5}, 1.f);
  s.Append(late);  // refused: the sequence has started; the tween stays on its own
  EXPECT_FLOAT_EQ(s.Duration(), 1.f);
  EXPECT_FALSE(late.IsInSequence());
  // The refused tween targets the same transform, so left alive it would pull the position away
  // from the values checked below.
  late.Kill();
  s.Complete();
  EXPECT_EQ(done, 1);
  EXPECT_EQ(t.position(), Vec3(1, 0, 0));
  s.PlayBackwards();
  Frames(60);
  EXPECT_EQ(t.position(), Vec3(0, 0, 0));
  s.Kill();
  // Killing the sequence takes its child along, though the child's handle was never killed
  // directly.
  EXPECT_FALSE(child.IsActive());
  EXPECT_EQ(tw::ActiveCount(), 0);
}

TEST_F(TweenTest, DestroyedTargetInsideASequenceDropsOnlyThatItem) {
  engine::Transform& a = Target();
  engine::Transform& b = Target();
  int done = 0;
  tw::NewSequence()
      .Append(tw::Move(a, {1, 0, 0}, 0.5f))
      .Join(tw::Move(b, {0, 1, 0}, 0.5f))
      .OnComplete([&] { ++done; });
  Frames(10);
  engine::DestroyImmediate(a.gameObject());
  // With the first 10 frames this makes 40, past the 30 the items need, so the sequence must still
  // complete with one item gone.
  Frames(30);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(b.position(), Vec3(0, 1, 0));
}

}  // namespace
