// The frame update in its common case: tweens with no update callback are advanced apart from
// the others, so each test here holds them to what the same tweens do with an update callback
// (which takes the general path every frame), or to values worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/scene/math.h"
#include "tween_fixture.h"

namespace {

namespace tw = engine::tween;
namespace math = engine::math;
using engine::Vec3;
using tween_test::Gauge;
using tween_test::kFrame;
using tween_test::TweenTest;

// A float tween's fast lane depends on its setter and target: one kept in place without a target,
// one bound to a target, one whose setter is too large to keep in place.
enum class Shape { Float, TargetFloat, LargeSetterFloat, Move, Fill, Vector, Rotation };
// The comparison test runs only the shapes listed here. A new shape needs an entry here and a case
// in NameOf, Side::Read and TwinTest::Make. Without one in Read, its value list is empty and no
// values are compared.
constexpr Shape kShapes[] = {Shape::Float, Shape::TargetFloat, Shape::LargeSetterFloat, Shape::Move,
                             Shape::Fill,  Shape::Vector,      Shape::Rotation};

const char* NameOf(Shape s) {
  switch (s) {
    case Shape::Float:
      return "float";
    case Shape::TargetFloat:
      return "float on a target";
    case Shape::LargeSetterFloat:
      return "float, large setter";
    case Shape::Move:
      return "move";
    case Shape::Fill:
      return "fill";
    case Shape::Vector:
      return "vector";
    case Shape::Rotation:
      return "rotation";
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return "?";
}

// One tween of a pair and what it did.
struct Side {
  // Which of these fields a tween drives depends on the shape passed to Make, and Read must be
  // given the same shape. The pointers stay null for shapes that don't use them, and Read follows
  // them without a check.
  float value = 0.f;
  Vec3 vec{0, 0, 0};
  engine::Transform* transform = nullptr;
  Gauge* gauge = nullptr;
  tw::Tween tween;
  int writes = 0;                     // float setter calls
  int updates = 0;                    // calls of an update callback set on the way
  std::vector<int> steps, completes;  // frames

  // Turns the driven value into a flat list of floats so that one loop can compare any shape.
  // Rotations are compared by component, so the two sides must agree on the quaternion's sign as
  // well as on the pose.
  std::vector<float> Read(Shape shape) const {
    switch (shape) {
      case Shape::Float:
      case Shape::TargetFloat:
      case Shape::LargeSetterFloat:
        return {value};
      case Shape::Fill:
        return {gauge->value};
      case Shape::Vector:
        return {vec.x, vec.y, vec.z};
      case Shape::Move: {
        const Vec3 p = transform->position();
        return {p.x, p.y, p.z};
      }
      case Shape::Rotation: {
        const engine::Quat q = transform->rotation();
        return {q.w, q.x, q.y, q.z};
      }
    }
    return {};
  }
};

// Runs two copies of one tween in the same world, identical except for an empty update callback on
// the second, and compares them after each frame. Make builds a side, StepAndCompare advances
// both, and the tests then compare the frames in which the callbacks came.
class TwinTest : public TweenTest {
 protected:
  // Side 1 gets an update callback, which keeps it on the general path.
  tw::Tween Make(Shape shape, Side& side, float duration, bool general) {
    tw::Tween t;
    switch (shape) {
      case Shape::Float:
        // A start of -1 differs from the zero that a fresh Side holds, so a start value that was
        // not read from the getter would show. The tween runs from -1 to 3.
        side.value = -1.f;
        // The closures hold a reference to the side, so a Side must stay at its address and
        // outlive its tween. The tests keep them in a fixed array and kill the tweens before it
        // goes.
        t = tw::To([&side] { return side.value; },
                   [&side](float v) {
                     side.value = v;
                     ++side.writes;
                   },
                   3.f, duration);
        break;
      case Shape::TargetFloat:
        side.value = -1.f;
        t = tw::To([&side] { return side.value; },
                   [&side](float v) {
                     side.value = v;
                     ++side.writes;
                   },
                   3.f, duration)
                .SetTarget(Target());
        // Target() creates a new object on each call, so the two sides are bound to different
        // ones.
        break;
      case Shape::LargeSetterFloat: {
        side.value = -1.f;
        // The string is captured by value to make the setter large. The setter also reads it, so
        // writes would stop counting if the captured copy were lost.
        const std::string label = "kept in the side record";
        t = tw::To([&side] { return side.value; },
                   [&side, label](float v) {
                     side.value = v;
                     side.writes += label.empty() ? 0 : 1;
                   },
                   3.f, duration);
        break;
      }
      case Shape::Move:
        // Each side gets its own transform. On a shared one the later tween would overwrite the
        // earlier, and both sides would always read the same.
        side.transform = &Target({1, 0, 0});
        t = tw::Move(*side.transform, {2, -1, 4}, duration);
        break;
      case Shape::Fill:
        side.gauge = world.Add<Gauge>("Gauge");
        side.gauge->value = 0.25f;
        t = tw::Fill(*side.gauge, 1.f, duration);
        break;
      case Shape::Vector:
        t = tw::To([&side] { return side.vec; }, [&side](Vec3 v) { side.vec = v; }, Vec3{1, 2, 3},
                   duration);
        break;
      case Shape::Rotation:
        side.transform = &Target();
        t = tw::Rotate(*side.transform, Vec3{0, 120, 30}, duration);
        break;
    }
    // Both sides get these callbacks, so they are no difference between the two. They run inside
    // the step, before StepAndCompare raises frame_, so a recorded number is one less than the
    // frame it belongs to, equally on both sides.
    t.OnStepComplete([this, &side] { side.steps.push_back(frame_); }).OnComplete([this, &side] {
      side.completes.push_back(frame_);
    });
    // The empty callback is the only thing that sets the sides apart.
    if (general) t.OnUpdate([] {});
    side.tween = t;
    return t;
  }

  // One frame on both sides; false once they differ.
  bool StepAndCompare(Shape shape, const std::array<Side, 2>& sides, double dt,
                      const std::string& what) {
    // A single step advances both tweens, so they see the same frame time and the same time scale.
    Frames(1, dt);
    ++frame_;
    const tw::Tween& a = sides[0].tween;
    const tw::Tween& b = sides[1].tween;
    EXPECT_EQ(a.IsActive(), b.IsActive()) << what << " frame " << frame_;
    EXPECT_EQ(a.IsPlaying(), b.IsPlaying()) << what << " frame " << frame_;
    EXPECT_EQ(a.IsComplete(), b.IsComplete()) << what << " frame " << frame_;
    EXPECT_EQ(a.CompletedLoops(), b.CompletedLoops()) << what << " frame " << frame_;
    // Loop counts and positions must match exactly, since both paths are to keep time alike. Only
    // the driven values below get a tolerance: 1e-5 up to a magnitude of 1, and in proportion
    // above it.
    EXPECT_EQ(a.Position(), b.Position()) << what << " frame " << frame_;
    EXPECT_EQ(sides[0].writes, sides[1].writes) << what << " frame " << frame_;
    EXPECT_EQ(sides[0].updates, sides[1].updates) << what << " frame " << frame_;
    const std::vector<float> va = sides[0].Read(shape), vb = sides[1].Read(shape);
    for (std::size_t k = 0; k < va.size(); ++k) {
      EXPECT_NEAR(va[k], vb[k], 1e-5f * std::max(1.f, std::abs(vb[k])))
          << what << " frame " << frame_ << " component " << k;
    }
    // HasFailure looks at the whole test so far, not just this frame. After one mismatch, later
    // pairs in the same test also stop after their first frame, so the first message reported is
    // the one to look at.
    return !::testing::Test::HasFailure();
  }

  // Callers reset this to 0 for each pair. The callbacks read it through the fixture, so it can
  // change after they are set.
  int frame_ = 0;
};

// Each of the seven setups runs with each of the seven shapes, 49 pairs in all, so every
// combination of timing options meets every kind of setter.
TEST_F(TwinTest, TweensWithoutCallbacksAdvanceAsTheGeneralPathDoes) {
  struct Setup {
    const char* name;
    tw::Ease ease;
    float duration, delay;
    int loops;
    tw::LoopType loopType;
    std::vector<double> dts;  // cycled
    int frames;
    bool realtime = false;
    float overshoot = 0.f;
    bool relative = false;
  };
  // The setups stress different parts of the timing. In "shorter than a frame", loops of 0.01 s
  // meet frames of about 0.0167 s, so one step can cross more than one loop end. "real time" lasts
  // 0.7 * 4 = 2.8 s, 168 frames, and ends within its 200 because the stop of game time does not
  // hold it up.
  const Setup setups[] = {
      {"once", tw::Ease::OutQuad, 1.f, 0.f, 1, tw::LoopType::Restart, {kFrame}, 70},
      {"yoyo", tw::Ease::InOutBounce, 0.3f, 0.f, 8, tw::LoopType::Yoyo, {kFrame}, 160},
      {"delayed incremental",
       tw::Ease::OutElastic,
       0.5f,
       0.25f,
       3,
       tw::LoopType::Incremental,
       {1.0 / 120.0},
       200},
      {"uneven frames",
       tw::Ease::InOutExpo,
       0.8f,
       0.1f,
       -1,
       tw::LoopType::Yoyo,
       {1.0 / 30.0, 1.0 / 144.0, 0.05, kFrame},
       300},
      {"shorter than a frame",
       tw::Ease::InBack,
       0.01f,
       0.f,
       5,
       tw::LoopType::Restart,
       {kFrame},
       20,
       false,
       3.f},
      {"real time",
       tw::Ease::InOutSine,
       0.7f,
       0.f,
       4,
       tw::LoopType::Incremental,
       {kFrame},
       200,
       true,
       0.f,
       true},
      // Minutes of infinite loops: positions grow large while frames stay small.
      {"long run", tw::Ease::OutSine, 2.3f, 0.f, -1, tw::LoopType::Yoyo, {0.2, kFrame}, 4000},
  };
  for (const Setup& s : setups) {
    for (const Shape shape : kShapes) {
      const std::string what = std::string(s.name) + " " + NameOf(shape);
      std::array<Side, 2> sides;
      for (int k = 0; k < 2; ++k) {
        // The options are set after creation but before the first frame, in the same order on both
        // sides, so they must all take effect although the tween already exists.
        Make(shape, sides[k], s.duration, k == 1)
            .SetEase(s.ease, s.overshoot)
            .SetDelay(s.delay)
            .SetLoops(s.loops, s.loopType)
            .SetUpdate(s.realtime)
            .SetRelative(s.relative);
      }
      frame_ = 0;
      // The stop lies between a third and half of the run: with 200 frames, the scale is 0 for f
      // from 67 to 99.
      for (int f = 0; f < s.frames; ++f) {
        // Game time stops for a while: real-time tweens go on, the others wait.
        engine::Time::timeScale = f > s.frames / 3 && f < s.frames / 2 ? 0.f : 1.f;
        if (!StepAndCompare(shape, sides, s.dts[static_cast<std::size_t>(f) % s.dts.size()],
                            what)) {
          break;
        }
      }
      // Leaving the loop early during the stop would otherwise carry a scale of 0 into the next
      // pair.
      engine::Time::timeScale = 1.f;
      // The step comparison does not look at callback frames, so a callback that came a frame late
      // on one side is caught only here.
      EXPECT_EQ(sides[0].steps, sides[1].steps) << what;
      EXPECT_EQ(sides[0].completes, sides[1].completes) << what;
      // Infinite loops are still running here, and the closures refer to the sides, which end with
      // this block.
      tw::KillAll();
    }
  }
}

// Each change is made to both tweens between two frames, after 20 frames, and may be followed by a
// second one after 30. The two must stay equal before, during and after, which fails if the fast
// path goes on using settings it took over earlier.
TEST_F(TwinTest, ChangesToARunningTweenApplyFromTheNextFrame) {
  struct Change {
    const char* name;
    // Called once for each side of the pair, so an action that reaches both tweens at once, such
    // as killing by id, runs twice and must bear that.
    std::function<void(Side&)> now;
    std::function<void(Side&)> later;  // ten frames on
    float timeScale = 1.f;
  };
  auto none = [](Side&) {};
  // Shared by both sides through the reference captures below, so that a single destruction ends
  // both tweens.
  engine::GameObject* owner = nullptr;
  const Change changes[] = {
      {"ease", [](Side& s) { s.tween.SetEase(tw::Ease::InOutBounce); }, none},
      {"custom ease",
       [](Side& s) { s.tween.SetEase(tw::EaseFunction([](float x) { return x * x; })); }, none},
      {"loops", [](Side& s) { s.tween.SetLoops(3, tw::LoopType::Incremental); }, none},
      {"real time at time scale 0", [](Side& s) { s.tween.SetUpdate(true); }, none, 0.f},
      {"game time at time scale 0", none, none, 0.f},
      {"pause and play", [](Side& s) { s.tween.Pause(); }, [](Side& s) { s.tween.Play(); }},
      {"restart", [](Side& s) { s.tween.Restart(); }, none},
      {"backwards and forwards", [](Side& s) { s.tween.PlayBackwards(); },
       [](Side& s) { s.tween.PlayForward(); }},
      {"complete", [](Side& s) { s.tween.Complete(); }, none},
      {"kill completing", [](Side& s) { s.tween.Kill(true); }, none},
      {"update callback", [](Side& s) { s.tween.OnUpdate([&s] { ++s.updates; }); }, none},
      {"bound object destroyed",
       [&](Side& s) {
         // The call for the first side creates the owner and the call for the second finds it
         // there.
         if (!owner) owner = world.Create("Owner");
         s.tween.SetTarget(*owner);
       },
       [&](Side&) {
         // The first call destroys the owner and clears the pointer, which makes the second call
         // do nothing.
         if (owner) engine::DestroyImmediate(owner);
         owner = nullptr;
       }},
      {"killed by id", [](Side& s) { s.tween.SetId("pair"); }, [](Side&) { tw::KillById("pair"); }},
  };
  for (const Change& c : changes) {
    std::array<Side, 2> sides;
    for (int k = 0; k < 2; ++k) {
      // Two loops of one second end at frame 120, so 150 frames also cover the time after
      // completion. With auto kill off, a completed tween stays active and its state can still be
      // compared.
      Make(Shape::Float, sides[k], 1.f, k == 1).SetLoops(2, tw::LoopType::Yoyo).SetAutoKill(false);
    }
    frame_ = 0;
    for (int f = 0; f < 150; ++f) {
      if (f == 20) {
        for (Side& s : sides) c.now(s);
        // The scale from the change holds for the ten frames until f is 30: at 0, the game-time
        // pair must stand still and the real-time pair must go on.
        engine::Time::timeScale = c.timeScale;
      }
      if (f == 30) {
        for (Side& s : sides) c.later(s);
        engine::Time::timeScale = 1.f;
      }
      if (!StepAndCompare(Shape::Float, sides, kFrame, c.name)) break;
    }
    // A break between the two changes would leave the scale at 0 for the next case.
    engine::Time::timeScale = 1.f;
    EXPECT_EQ(sides[0].steps, sides[1].steps) << c.name;
    EXPECT_EQ(sides[0].completes, sides[1].completes) << c.name;
    tw::KillAll();
  }
}

// Ten linear tweens from 0 to 1 in a second; at half a second the fifth one's setter acts on the
// others, before and after it in the update order, and makes enough tweens to move every array
// of the update while it runs.
struct Row {
  std::array<float, 10> value{};
  std::array<tw::Tween, 10> tween;
  std::vector<float> spawned;
  // The fifth value stays above 0.5 in all later frames, so without this flag its setter would act
  // again in each of them.
  bool acted = false;

  void Act() {
    acted = true;
    // Act runs inside the setter of tween 4, so tween 3 has had its turn in this frame while 5 to
    // 9 are still to come. What each of them shows afterwards depends on that order.
    tween[3].Kill();  // already advanced in this frame
    tween[5].Kill();  // not yet
    tween[6].Pause();
    tween[7].SetEase(tw::Ease::InQuad);
    tween[8].Restart();
    tween[9].Complete();
    // Sized once before any pointer into it is taken. Growing the vector later would move the
    // floats away from the closures that point at them.
    spawned.assign(3000, 0.f);
    for (float& s : spawned) {
      float* p = &s;
      tw::To([p] { return *p; }, [p](float v) { *p = v; }, 1.f, 1.f).SetEase(tw::Ease::Linear);
    }
  }
};

TEST_F(TweenTest, SettersMayKillPauseRetimeAndMakeTweensAroundThemMidUpdate) {
  Row row;
  for (int i = 0; i < 10; ++i) {
    Row* r = &row;  // the setters capture a pointer and an index: kept in place
    row.tween[static_cast<std::size_t>(i)] =
        tw::To([r, i] { return r->value[static_cast<std::size_t>(i)]; },
               [r, i](float v) {
                 r->value[static_cast<std::size_t>(i)] = v;
                 // The values are linear, so 0.5 is reached in frame 30, the last of the first
                 // block of frames.
                 if (i == 4 && v >= 0.5f && !r->acted) {
                   r->Act();
                   r->value[4] = -v;  // still its own closure after the arrays moved
                 }
               },
               1.f, 1.f)
            .SetEase(tw::Ease::Linear);
  }
  Frames(30);
  ASSERT_TRUE(row.acted);
  // Tweens killed or paused before their turn in frame 30 keep what frame 29 wrote, 29/60. Those
  // that had their turn show 30/60.
  const float before = 29.f / 60.f, now = 0.5f;
  EXPECT_NEAR(row.value[2], now, 1e-5f);
  EXPECT_NEAR(row.value[3], now, 1e-5f);
  EXPECT_NEAR(row.value[4], -now, 1e-5f);
  EXPECT_NEAR(row.value[5], before, 1e-5f);
  EXPECT_NEAR(row.value[6], before, 1e-5f);
  // The new ease was set before this tween's turn, so it already applies in the same frame: 0.5
  // squared, or 0.25, instead of 0.5.
  EXPECT_NEAR(row.value[7], tw::Evaluate(tw::Ease::InQuad, now), 1e-5f);
  EXPECT_EQ(row.value[8], 0.f);  // rewound, and waits for the next frame
  // Complete writes the end value at once, and the tween is then removed.
  EXPECT_EQ(row.value[9], 1.f);
  EXPECT_FALSE(row.tween[3].IsActive());
  EXPECT_FALSE(row.tween[5].IsActive());
  EXPECT_FALSE(row.tween[9].IsActive());
  // None of the 3000 new tweens has moved, although they were made while the update was running:
  // they start counting in frame 31.
  EXPECT_EQ(std::count(row.spawned.begin(), row.spawned.end(), 0.f), 3000);

  Frames(15);  // the arrays are compacted after the frame the kills happened in
  const float later = 45.f / 60.f;
  // Tween 4 is positive again, since its setter negates the value only in the frame in which it
  // acts.
  for (const int i : {0, 1, 2, 4}) {
    EXPECT_NEAR(row.value[static_cast<std::size_t>(i)], later, 1e-5f) << i;
  }
  EXPECT_NEAR(row.value[3], now, 1e-5f);
  EXPECT_NEAR(row.value[5], before, 1e-5f);
  EXPECT_NEAR(row.value[6], before, 1e-5f);
  EXPECT_NEAR(row.value[7], tw::Evaluate(tw::Ease::InQuad, later), 1e-5f);
  // The restarted tween was rewound in frame 30 and has counted 15 frames since, the same as the
  // spawned ones.
  EXPECT_NEAR(row.value[8], 15.f / 60.f, 1e-5f);
  for (const float s : row.spawned) ASSERT_NEAR(s, 15.f / 60.f, 1e-5f);

  row.tween[6].Play();  // 29 frames done: 31 to go
  Frames(30);
  // The pause kept the 29 counted frames and added none: 29 + 30 = 59 of 60, so the tween is one
  // frame from its end.
  EXPECT_NEAR(row.value[6], 59.f / 60.f, 1e-5f);
  EXPECT_TRUE(row.tween[6].IsActive());
  Frames(1);
  EXPECT_EQ(row.value[6], 1.f);
  EXPECT_FALSE(row.tween[6].IsActive());
}

// Both tweens write the position in every frame and the later one made writes last, so only its
// value is seen after a step. The order of creation must hold even when one of the two is advanced
// apart from the other, hence the cases with a callback on one side only.
TEST_F(TweenTest, TheLatestTweenOnATargetWinsEachFrameWhateverTheKinds) {
  // A move to x = 4 made first, then another way of driving the position, to y = 2; both linear.
  enum class Other { LocalMove, Jump, Path, Generic };
  struct Case {
    const char* name;
    Other other;
    bool firstCallsBack, secondCallsBack;
  };
  const Case cases[] = {
      {"local move", Other::LocalMove, false, false},
      {"jump", Other::Jump, false, false},
      {"path", Other::Path, false, false},
      {"generic", Other::Generic, false, false},
      {"local move, first with a callback", Other::LocalMove, true, false},
      {"generic, second with a callback", Other::Generic, false, true},
  };
  for (const Case& c : cases) {
    engine::Transform& t = Target({0, 0, 0});
    tw::Tween first = tw::Move(t, {4, 0, 0}, 1.f).SetEase(tw::Ease::Linear);
    if (c.firstCallsBack) first.OnUpdate([] {});
    const Vec3 end{0, 2, 0};
    const std::array<Vec3, 1> path{end};
    tw::Tween second;
    switch (c.other) {
      case Other::LocalMove:
        second = tw::LocalMove(t, end, 1.f);
        break;
      case Other::Jump:
        // With a height of 0 and a single hop the jump is a straight line, so one expected formula
        // fits all four kinds.
        second = tw::Jump(t, end, 0.f, 1, 1.f);
        break;
      case Other::Path:
        second = tw::Path(t, path, 1.f, tw::PathType::Linear);
        break;
      case Other::Generic:
        // This tween reaches the transform only through its closures, so nothing in the call tells
        // the tween code that it drives a position.
        second =
            tw::To([&t] { return t.position(); }, [&t](Vec3 p) { t.SetPosition(p); }, end, 1.f);
        break;
    }
    second.SetEase(tw::Ease::Linear);
    if (c.secondCallsBack) second.OnUpdate([] {});
    // Both start in frame 1, the second from where the first has just put the target.
    const Vec3 start{4.f / 60.f, 0, 0};
    // The expected point lies on the line from (4/60, 0, 0) to (0, 2, 0). At frame 30, e is 0.5
    // and the point is (1/30, 1, 0).
    for (int f = 1; f <= 30; ++f) {
      Frames(1);
      const float e = static_cast<float>(f) / 60.f;
      ASSERT_TRUE(math::Near(t.position(), start * (1.f - e) + end * e, 1e-4f))
          << c.name << " frame " << f;
    }
    // The first tween kept running underneath. With the second gone its own value shows again:
    // after 45 frames x = 4 * 45 / 60 = 3.
    second.Kill();
    Frames(15);
    EXPECT_TRUE(math::Near(t.position(), {3, 0, 0}, 1e-4f)) << c.name;
    // The first move still has a quarter of its time to go, so its target is destroyed before the
    // next case makes a new one.
    engine::DestroyImmediate(t.gameObject());
  }
}

}  // namespace
