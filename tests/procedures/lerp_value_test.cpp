// The IK weight fades the hand and patient clips call by name.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/content/type_registry.h"
#include "platform/ik/full_body_biped_ik.h"
#include "platform/ik/look_at_ik.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "procedure_fixture.h"
#include "procedures/lerp_value.h"

namespace {

using engine::FullBodyBipedIK;
using engine::LookAtIK;

// Fades the position weight of two IK solvers through one LerpValue and checks each value on the
// way. SetUp places a look-at solver, a full-body solver and a fader whose own solver is the
// look-at one; the tests then start fades by direct call or by method name. Time moves only when a
// test runs the world, so a weight can be read at an exact moment of its fade.
class LerpValueTest : public procedures_testing::ProcedureTest {
 protected:
  void SetUp() override {
    look = world.Add<LookAtIK>("Head");
    body = world.Add<FullBodyBipedIK>("Body");
    fader = world.Add<LerpValue>("Fader");
    fader->IK = look;
    world.Step();
  }
  /// The weight after `seconds` more of 60 Hz frames.
  float After(double seconds, const float& weight) {
    // The weight comes in by reference and is read only after the world has run, so the result is
    // the value at the end of the wait.
    world.RunFor(seconds);
    return weight;
  }
  LookAtIK* look = nullptr;
  FullBodyBipedIK* body = nullptr;
  LerpValue* fader = nullptr;
};

// One way to start a fade. `before` is 0.6 in each case, neither 0 nor 1, so a fade that began
// from the current weight would miss the expected first value.
struct FadeCase {
  const char* name;
  std::function<void(LerpValue&, LookAtIK&, FullBodyBipedIK&)> start;
  bool onBody;
  float before;
  float end;
};

class LerpValueFadeTest : public LerpValueTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(LerpValueFadeTest, FadesOverTheDurationAndEndsExactlyOnTheEndValue) {
  const FadeCase& c = GetParam();
  float& weight = c.onBody ? body->positionWeight : look->positionWeight;
  float& other = c.onBody ? look->positionWeight : body->positionWeight;
  weight = c.before;
  other = 0.25f;
  fader->Duration = 0.5f;
  c.start(*fader, *look, *body);
  // The first write comes at once and already counts a frame.
  const float start = c.end == 1.f ? 0.f : 1.f;
  // At 60 Hz one frame is 1/30 of the 0.5 s fade, so a fade in first writes about 0.033 and a fade
  // out about 0.967.
  const float first = start + (c.end - start) * (engine::Time::deltaTime / 0.5f);
  EXPECT_NEAR(weight, first, 1e-4f);
  EXPECT_NEAR(After(0.25, weight), (start + c.end) / 2.f, 0.05f);
  EXPECT_NE(weight, c.end);
  // 0.25 s and 0.3 s make 0.55 s, just past the duration, and the comparison is exact: the last
  // write must be the end value itself.
  EXPECT_EQ(After(0.3, weight), c.end);
  EXPECT_EQ(After(0.5, weight), c.end) << "nothing writes after the fade";
  EXPECT_EQ(other, 0.25f) << "the other solver is left alone";
}

INSTANTIATE_TEST_SUITE_P(
    Fades, LerpValueFadeTest,
    ::testing::Values(
        FadeCase{"StartEndOnTheSceneSolver",
                 [](LerpValue& f, LookAtIK&, FullBodyBipedIK&) { f.Lerp(1, 0); }, false, 0.6f, 0.f},
        FadeCase{"LookAtIn", [](LerpValue& f, LookAtIK& l, FullBodyBipedIK&) { f.Lerp(&l); }, false,
                 0.6f, 1.f},
        FadeCase{"LookAtOut", [](LerpValue& f, LookAtIK& l, FullBodyBipedIK&) { f.Unlerp(&l); },
                 false, 0.6f, 0.f},
        FadeCase{"FullBodyIn", [](LerpValue& f, LookAtIK&, FullBodyBipedIK& b) { f.Lerp(&b); },
                 true, 0.6f, 1.f},
        FadeCase{"FullBodyOut", [](LerpValue& f, LookAtIK&, FullBodyBipedIK& b) { f.Unlerp(&b); },
                 true, 0.6f, 0.f}),
    [](const auto& info) { return std::string(info.param.name); });

// 0.4 is neither end of a fade, so a jump straight to 0 or 1 would show as clearly as a partial
// step.
TEST_F(LerpValueTest, ADurationOfZeroOrLessWritesNoWeight) {
  for (const float duration : {0.f, -1.f}) {
    SCOPED_TRACE(duration);
    fader->Duration = duration;
    look->positionWeight = 0.4f;
    body->positionWeight = 0.4f;
    fader->Lerp(1, 0);
    fader->Lerp(look);
    fader->Unlerp(body);
    world.RunFor(0.5);
    EXPECT_EQ(look->positionWeight, 0.4f);
    EXPECT_EQ(body->positionWeight, 0.4f);
  }
}

TEST_F(LerpValueTest, LerpZeroZeroHoldsTheWeightAtZeroForTheDuration) {
  fader->Duration = 0.5f;
  look->positionWeight = 0.9f;
  fader->Lerp(0, 0);
  EXPECT_EQ(look->positionWeight, 0.f);
  for (int frame = 0; frame < 20; ++frame) {
    look->positionWeight = 0.7f;  // someone else writes; the hold writes over it
    world.Step();
    EXPECT_EQ(look->positionWeight, 0.f) << "frame " << frame;
  }
  // The 20 frames took a third of a second; 0.3 s more brings it to about 0.63 s, past the 0.5 s
  // hold.
  world.RunFor(0.3);
  look->positionWeight = 0.7f;
  world.Step();
  EXPECT_EQ(look->positionWeight, 0.7f) << "the hold is over";
}

TEST_F(LerpValueTest, ByNameWithASolverFadesItsKindAndWithoutOneTheSceneSolver) {
  const engine::TypeInfo* type = engine::FindType("LerpValue");
  ASSERT_NE(type, nullptr);
  const engine::MethodInfo* lerp = type->FindMethod("Lerp");
  const engine::MethodInfo* unlerp = type->FindMethod("Unlerp");
  ASSERT_NE(lerp, nullptr);
  ASSERT_NE(unlerp, nullptr);
  look->positionWeight = 0.f;
  body->positionWeight = 1.f;
  // An empty argument picks the fader's own solver, a solver argument picks that one. Both fades
  // run at once on one fader, from weights opposite to their ends.
  lerp->call(*fader, engine::ArgValue{});
  unlerp->call(*fader, engine::ArgValue{engine::RefBase(body)});
  world.RunFor(0.6);
  EXPECT_EQ(look->positionWeight, 1.f);
  EXPECT_EQ(body->positionWeight, 0.f);

  // Without a scene-set solver a clip's event fades the full-body solver beside the fader.
  auto* armsFader = body->gameObject()->AddComponent<LerpValue>();
  world.Step();
  // The fade above left this weight at 0, so without the reset the check below would pass with no
  // fade at all.
  body->positionWeight = 1.f;
  unlerp->call(*armsFader, engine::ArgValue{});
  world.RunFor(0.6);
  EXPECT_EQ(body->positionWeight, 0.f);

  // A solver destroyed mid-fade ends it quietly.
  unlerp->call(*fader, engine::ArgValue{});
  world.RunFor(0.1);
  // The raw `look` pointer must not be used after this; only the log is checked.
  engine::Destroy(look->gameObject());
  world.RunFor(0.6);
  EXPECT_EQ(Problems(), "");
}

}  // namespace
