// The Animator on the manual clock: transitions and triggers, cross-fades, sampled tracks,
// animation events, state behaviours, disabling, and override sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim_fixture.h"
#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/scene/math.h"

namespace {

using anim_test::AnimTest;
using engine::Animator;
using engine::GameObject;
using engine::Transform;
using engine::Vec3;
using engine::testing::kFrame;

// Clips holding a child "Arm" at one x position, and one sliding the animator's own object.
constexpr const char* kHoldA =
    R"({"duration": 1, "loop": true,
        "tracks": [{"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]}]}]})";
// The three Hold clips differ only in x: 0 for HoldA, 1 for HoldB and 3 for HoldC. Arm's x
// therefore tells which clip is playing, and a value in between shows a blend.
constexpr const char* kHoldB =
    R"({"duration": 1, "loop": true,
        "tracks": [{"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [1, 0, 0]}]}]})";
constexpr const char* kHoldC =
    R"({"duration": 1, "loop": true,
        "tracks": [{"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [3, 0, 0]}]}]})";

// Needs a child called Arm under the animator, so use it with animators made by Rig, not by
// MakeAnimator alone.
float ArmX(const Animator& a) { return a.transform()->Find("Arm")->localPosition().x; }

class AnimatorTest : public AnimTest {
 protected:
  // Runs after the base fixture has built the folder and the world. The clips only have to be on
  // disk before a test loads a controller that names them.
  AnimatorTest() {
    content.Clip("HoldA", kHoldA);
    content.Clip("HoldB", kHoldB);
    content.Clip("HoldC", kHoldC);
  }
  // Adds the child that the Hold clips address by path. Calling it twice gives two objects named
  // "Rig", each with its own Arm, which the state behaviour test uses to compare two animators.
  Animator* Rig(const std::string& controller) {
    Animator* a = MakeAnimator(controller);
    world.Create("Arm", a->transform());
    return a;
  }
};

// ---------------------------------------------------------------------------------------------
// Triggers and transitions
// ---------------------------------------------------------------------------------------------

TEST_F(AnimatorTest, TriggerFiresItsTransitionOnceAndIsConsumedByIt) {
  // The trigger and the second state are both called "Grab"; parameters and states are looked up
  // separately. That state sets "loop" to false over HoldB's true, and its way back has no
  // condition, just an exit time at the end of the clip.
  content.Controller("Hands", R"({
    "parameters": [{"name": "Grab", "type": "trigger"}],
    "states": [{"name": "Idle", "clip": "HoldA"}, {"name": "Grab", "clip": "HoldB", "loop": false}],
    "transitions": [
      {"from": "Idle", "to": "Grab", "conditions": [{"parameter": "Grab"}]},
      {"from": "Grab", "to": "Idle", "hasExitTime": true, "exitTime": 1}]})");
  Animator* a = Rig("Hands");
  world.Step();
  EXPECT_EQ(a->GetCurrentStateName(), "Idle");

  a->SetTrigger("Grab");
  // A trigger reads as a bool: true from SetTrigger until a transition consumes it or ResetTrigger
  // clears it.
  EXPECT_TRUE(a->GetBool("Grab"));
  world.Step();
  EXPECT_TRUE(a->IsName("Grab"));
  EXPECT_FALSE(a->GetBool("Grab")) << "the transition consumes the trigger";
  // The transition gives no duration, so the pose switches completely in the frame that takes it.
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f);

  // 1.1 s is longer than the one-second clip, so the exit time of 1 is passed and the state
  // returns to Idle.
  world.RunFor(1.1);
  EXPECT_EQ(a->GetCurrentStateName(), "Idle");
  world.RunFor(1.0);
  EXPECT_EQ(a->GetCurrentStateName(), "Idle") << "a consumed trigger fires nothing again";

  // A trigger no transition of the current state uses waits until one does.
  a->SetTrigger("Grab");
  // Play changes state without taking a transition, so the trigger set just before stays set. The
  // transition out of Grab has no condition on it and leaves it alone too.
  a->Play("Grab");
  world.Step();
  EXPECT_TRUE(a->IsName("Grab"));
  EXPECT_TRUE(a->GetBool("Grab"));
  // Grab ends after 1 s and Idle is entered; the waiting trigger then sends it back to Grab within
  // the remaining 0.1 s. The name alone could mean that nothing moved, so the cleared trigger
  // below is what proves the round trip.
  world.RunFor(1.1);
  EXPECT_TRUE(a->IsName("Grab")) << "back in Idle, the waiting trigger fired at once";
  EXPECT_FALSE(a->GetBool("Grab"));

  // No step runs between the two calls, so no transition has a chance to consume the trigger and
  // the reset alone must clear it.
  a->SetTrigger("Grab");
  a->ResetTrigger("Grab");
  EXPECT_FALSE(a->GetBool("Grab"));
}

// One parameter type, one condition on it and one value to set, with whether the transition should
// fire.
struct ConditionCase {
  const char* type;
  // Starts with a comma when not empty, because it is pasted directly behind the "parameter" entry
  // of the condition object.
  const char* condition;  // JSON fields after "parameter"
  const char* set;        // "int:N", "float:F", "bool:B"
  bool fires;
};

class ConditionTest : public AnimatorTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionTest, TransitionFiresExactlyWhenItsConditionHolds) {
  const ConditionCase& c = GetParam();
  // Builds a controller with one parameter P and one transition from A to B. For the first
  // "greater" row the condition becomes {"parameter": "P", "mode": "greater", "threshold": 2}. The
  // states have no clips because only the state name is checked.
  content.Controller("Cond", std::string(R"({"parameters": [{"name": "P", "type": ")") + c.type +
                                 R"("}], "states": [{"name": "A"}, {"name": "B"}],
      "transitions": [{"from": "A", "to": "B", "conditions": [{"parameter": "P")" +
                                 c.condition + "}]}]}");
  Animator* a = MakeAnimator("Cond");
  const std::string set = c.set;
  // Takes the part behind the colon, so "int:3" gives "3". The prefix tests that follow exclude
  // one another, so a row calls exactly one setter.
  const std::string value = set.substr(set.find(':') + 1);
  if (set.rfind("int:", 0) == 0) a->SetInteger("P", std::stoi(value));
  if (set.rfind("float:", 0) == 0) a->SetFloat("P", std::stof(value));
  if (set.rfind("bool:", 0) == 0) a->SetBool("P", value == "true");
  // One step is enough: the value is set before the animator's first frame, and a transition may
  // already fire in that frame.
  world.Step();
  EXPECT_EQ(a->GetCurrentStateName(), c.fires ? "B" : "A");
}

// Each mode has a row where it holds and one where it does not. For greater and less the second
// row sits on the threshold itself, which shows that both are strict; 0.5 is exact in binary, so
// rounding plays no part. A bool condition without a mode holds when the value is true.
INSTANTIATE_TEST_SUITE_P(
    Modes, ConditionTest,
    ::testing::Values(
        ConditionCase{"bool", "", "bool:true", true},
        ConditionCase{"bool", "", "bool:false", false},
        ConditionCase{"bool", R"(, "mode": "false")", "bool:false", true},
        ConditionCase{"bool", R"(, "mode": "false")", "bool:true", false},
        ConditionCase{"int", R"(, "mode": "greater", "threshold": 2)", "int:3", true},
        ConditionCase{"int", R"(, "mode": "greater", "threshold": 2)", "int:2", false},
        ConditionCase{"int", R"(, "mode": "less", "threshold": 2)", "int:1", true},
        ConditionCase{"int", R"(, "mode": "less", "threshold": 2)", "int:2", false},
        ConditionCase{"int", R"(, "mode": "equals", "threshold": 4)", "int:4", true},
        ConditionCase{"int", R"(, "mode": "equals", "threshold": 4)", "int:5", false},
        ConditionCase{"int", R"(, "mode": "notEqual", "threshold": 4)", "int:5", true},
        ConditionCase{"int", R"(, "mode": "notEqual", "threshold": 4)", "int:4", false},
        ConditionCase{"float", R"(, "mode": "greater", "threshold": 0.5)", "float:0.6", true},
        ConditionCase{"float", R"(, "mode": "greater", "threshold": 0.5)", "float:0.5", false},
        ConditionCase{"float", R"(, "mode": "less", "threshold": 0.5)", "float:0.4", true},
        ConditionCase{"float", R"(, "mode": "less", "threshold": 0.5)", "float:0.5", false}));

// Reads the defaults before a single step, so they must be in place as soon as the controller is
// set.
TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndRejectWrongNamesAndTypes) {
  content.Controller("Params", R"({
    "parameters": [{"name": "B", "type": "bool", "default": true},
                   {"name": "I", "type": "int", "default": 7},
                   {"name": "F", "type": "float", "default": 0.25}],
    "states": [{"name": "A"}]})");
  Animator* a = MakeAnimator("Params");
  EXPECT_TRUE(a->GetBool("B"));
  EXPECT_EQ(a->GetInteger("I"), 7);
  EXPECT_FLOAT_EQ(a->GetFloat("F"), 0.25f);

  // B is a bool, so this call must change nothing and log a message; the check below still finds
  // the default true.
  a->SetInteger("B", 3);
  // The same wrong name is used twice on purpose: the log count below must be 1, so a call
  // repeated each frame does not flood the log.
  a->SetFloat("Nope", 1);
  a->SetFloat("Nope", 1);
  EXPECT_TRUE(a->GetBool("B"));
  EXPECT_EQ(world.CountLogged("Animator on 'Rig': no parameter \"Nope\""), 1);
  EXPECT_TRUE(world.Logged("Animator on 'Rig': parameter \"B\" has another type"));
}

// With exit time 0.75 and a one-second loop, the gate opens at 0.75 s, 1.75 s and so on, and the
// condition is looked at as it is passed. A condition that becomes true between two gates has to
// wait for the next one.
TEST_F(AnimatorTest, ExitTimeBelowOneGatesOncePerLoop) {
  content.Controller("Timed", R"({
    "parameters": [{"name": "Ready", "type": "bool"}],
    "states": [{"name": "Loop", "clip": "HoldA"}, {"name": "Next"}],
    "transitions": [{"from": "Loop", "to": "Next", "hasExitTime": true, "exitTime": 0.75,
                     "conditions": [{"parameter": "Ready"}]}]})");
  Animator* a = Rig("Timed");
  // The gate at 0.75 s is passed while Ready is still false, so that chance is lost when the flag
  // is set at 0.9 s.
  world.RunFor(0.9);
  a->SetBool("Ready", true);
  world.RunFor(0.7);  // t = 1.6: past this loop's gate, before the next one
  EXPECT_TRUE(a->IsName("Loop"));
  // For a looping state, normalized time keeps counting through the loops, here to about 1.6, and
  // does not wrap back to 0.
  EXPECT_GT(a->normalizedTime(), 1.5f);
  world.RunFor(0.2);  // t = 1.8
  EXPECT_TRUE(a->IsName("Next"));
}

// The flag written into the controller, and whether a second trigger during Hurt should start that
// state again.
struct SelfCase {
  bool canTransitionToSelf;
  bool restarts;
};

class AnyStateTest : public AnimatorTest, public ::testing::WithParamInterface<SelfCase> {};

TEST_P(AnyStateTest, AnyStateTransitionTargetsItselfOnlyWhenAllowed) {
  // The transition starts from any state, so it also applies while Hurt itself is playing. That is
  // the case the flag decides; the first trigger, fired from Idle, works with either value.
  content.Controller("Any", std::string(R"({
    "parameters": [{"name": "Hit", "type": "trigger"}],
    "states": [{"name": "Idle", "clip": "HoldA"}, {"name": "Hurt", "clip": "HoldB"}],
    "transitions": [{"from": "*", "to": "Hurt", "conditions": [{"parameter": "Hit"}],
                     "canTransitionToSelf": )") +
                                (GetParam().canTransitionToSelf ? "true" : "false") + "}]}");
  Animator* a = Rig("Any");
  a->SetTrigger("Hit");
  world.Step();
  EXPECT_TRUE(a->IsName("Hurt"));
  // Half a second moves Hurt well away from its start, so a restart (close to 0) and a state that
  // simply went on (above 0.5) cannot be confused.
  world.RunFor(0.5);
  a->SetTrigger("Hit");
  world.Step();
  EXPECT_TRUE(a->IsName("Hurt"));
  if (GetParam().restarts) {
    EXPECT_LT(a->normalizedTime(), 0.1f);
    EXPECT_FALSE(a->GetBool("Hit"));
  } else {
    EXPECT_GT(a->normalizedTime(), 0.5f);
    EXPECT_TRUE(a->GetBool("Hit")) << "a transition that cannot fire leaves the trigger set";
  }
}

INSTANTIATE_TEST_SUITE_P(Self, AnyStateTest,
                         ::testing::Values(SelfCase{true, true}, SelfCase{false, false}));

// ---------------------------------------------------------------------------------------------
// Cross-fades and sampled poses
// ---------------------------------------------------------------------------------------------

TEST_F(AnimatorTest, CrossFadeBlendsBothPosesThenReachesTheNewState) {
  // The controller has no transitions, so the fade can come only from the CrossFade call.
  content.Controller("Fade", R"({"states": [{"name": "A", "clip": "HoldA"},
                                           {"name": "B", "clip": "HoldB"}]})");
  Animator* a = Rig("Fade");
  world.RunFor(0.5);
  EXPECT_FLOAT_EQ(ArmX(*a), 0.f);

  a->CrossFade("B", 0.2f);  // 0.2 of A's one second
  // Halfway through the 0.2 s fade both poses weigh one half, so x is 0.5 * 0 + 0.5 * 1 = 0.5.
  world.RunFor(0.1);
  EXPECT_TRUE(a->IsInTransition());
  // Until the fade ends, the state being left remains the current one and the target is reported
  // as the next state.
  EXPECT_TRUE(a->IsName("A"));
  EXPECT_EQ(a->GetNextStateInfo().name, "B");
  EXPECT_NEAR(ArmX(*a), 0.5f, 1e-3f);

  world.RunFor(0.15);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_TRUE(a->IsName("B"));
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f);
  // B has been running for 0.25 s since the fade began. Had its clock started when the fade ended,
  // this would be about 0.05.
  EXPECT_NEAR(a->normalizedTime(), 0.25f, 0.02f) << "B played from its start during the fade";
}

TEST_F(AnimatorTest, TransitionDurationFromContentCrossFades) {
  // Speed 2 is there to separate the possible meanings of "duration". If 0.4 were seconds, or a
  // share of the clip's own one second, x after 0.1 s would be 0.25; as a share of the state's
  // playing time it is 0.5.
  content.Controller("Fade2", R"({
    "parameters": [{"name": "Go", "type": "trigger"}],
    "states": [{"name": "A", "clip": "HoldA", "speed": 2}, {"name": "B", "clip": "HoldB"}],
    "transitions": [{"from": "A", "to": "B", "duration": 0.4, "conditions": [{"parameter": "Go"}]}]})");
  Animator* a = Rig("Fade2");
  world.Step();
  a->SetTrigger("Go");
  world.Step();  // the fade starts: 0.4 of A's 0.5 s at speed 2 is 0.2 s
  world.RunFor(0.1);
  EXPECT_TRUE(a->IsInTransition());
  EXPECT_NEAR(ArmX(*a), 0.5f, 1e-3f);
  world.RunFor(0.15);
  EXPECT_TRUE(a->IsName("B"));
  EXPECT_FALSE(a->IsInTransition());
}

TEST_F(AnimatorTest, TracksKeyEveryPropertyOnChildPaths) {
  // An empty path means the animator's own object, and "Arm/Hand" reaches a grandchild. There is
  // one track for each kind of value: vector, rotation in degrees, bool and blend shape weight.
  content.Clip("Pose", R"({"duration": 1, "tracks": [
    {"path": "", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
                                                   {"time": 1, "value": [2, 0, 0]}]},
    {"path": "Arm", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]},
                                                      {"time": 1, "value": [0, 90, 0]}]},
    {"path": "Arm/Hand", "property": "rotation", "keys": [{"time": 0, "value": [0, 0, 0]},
                                                           {"time": 1, "value": [0, 350, 0]}]},
    {"path": "Arm/Hand", "property": "scale", "keys": [{"time": 0, "value": [1, 1, 1]},
                                                        {"time": 1, "value": [3, 3, 3]}]},
    {"path": "Lamp", "property": "active", "keys": [{"time": 0, "value": true},
                                                     {"time": 0.5, "value": false}]},
    {"path": "Face", "property": "blendShape", "blendShape": "Smile",
     "keys": [{"time": 0, "value": 0}, {"time": 1, "value": 1}]}]})");
  content.Controller("Poser", R"({"states": [{"name": "Pose", "clip": "Pose"}]})");
  // Rig is not used here because the test needs pointers to the children it creates.
  Animator* a = MakeAnimator("Poser");
  Transform* arm = world.Create("Arm", a->transform())->transform();
  Transform* hand = world.Create("Hand", arm)->transform();
  GameObject* lamp = world.Create("Lamp", a->transform());
  GameObject* face = world.Create("Face", a->transform());

  // A quarter of the way between keys: position 2 * 0.25 = 0.5, rotation 90 * 0.25 = 22.5 degrees,
  // scale 1 + 2 * 0.25 = 1.5, and Smile 0.25.
  world.Step(0.25);
  EXPECT_TRUE(engine::math::Near(a->transform()->localPosition(), {0.5f, 0, 0}));
  EXPECT_TRUE(engine::math::SameRotation(arm->localRotation(), engine::math::Euler({0, 22.5f, 0})));
  // A turn of 350 degrees ends in the same place as one of -10, so a quarter of the short way is
  // -2.5. Interpolating the angles themselves would give 87.5.
  EXPECT_TRUE(engine::math::SameRotation(hand->localRotation(), engine::math::Euler({0, -2.5f, 0})))
      << "rotation keys interpolate as quaternions, the short way";
  EXPECT_TRUE(engine::math::Near(hand->localScale(), {1.5f, 1.5f, 1.5f}));
  EXPECT_TRUE(lamp->activeSelf());
  // The test never adds this component to Face, so playing the track has to supply it.
  ASSERT_NE(face->GetComponent<engine::BlendShapeWeights>(), nullptr);
  EXPECT_NEAR(face->GetComponent<engine::BlendShapeWeights>()->GetWeight("Smile"), 0.25f, 1e-5f);

  // The time is now 0.55 s, just past the key that switches the lamp off at 0.5 s.
  world.Step(0.3);
  EXPECT_FALSE(lamp->activeSelf()) << "active holds each key until the next";
  // These two steps bring the time to 1.15 s, beyond the end of the clip.
  world.Step(0.3);
  world.Step(0.3);
  EXPECT_TRUE(engine::math::Near(a->transform()->localPosition(), {2, 0, 0}))
      << "a clip that does not loop holds its last pose";
}

TEST_F(AnimatorTest, CodeMovesAnimatedTransformsOnlyUntilTheNextFrame) {
  content.Controller("Hold", R"({"states": [{"name": "B", "clip": "HoldB"}]})");
  Animator* a = Rig("Hold");
  world.Step();
  // HoldB has a single key, so its pose never changes. The animator must still write it each
  // frame, or the 5 set here would stay.
  a->transform()->Find("Arm")->SetLocalPosition({5, 0, 0});
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f);
}

// ---------------------------------------------------------------------------------------------
// Animation events
// ---------------------------------------------------------------------------------------------

struct Listener : engine::Behaviour {
  // Keeps the argument of each call, so tests can check both how often the event arrived and with
  // what value.
  std::vector<float> hits;
  int steps = 0;
  void Hit(float strength) { hits.push_back(strength); }
  void Step() { ++steps; }
  // An animation event finds its receiver by these names. A method that is not listed here cannot
  // be called from a clip, even if its C++ name matches.
  static void Reflect(engine::Reflector<Listener>& r) {
    r.Method("Hit", &Listener::Hit).Method("Step", &Listener::Step);
  }
};
ORCHARD_REGISTER_TYPE(Listener, "AnimTest::Listener")

struct OtherListener : engine::Behaviour {
  // Shares the event name "Hit" with Listener but takes no parameter, so it also shows that an
  // event's argument is dropped for a method that has no use for it.
  int hits = 0;
  void Hit() { ++hits; }
  static void Reflect(engine::Reflector<OtherListener>& r) { r.Method("Hit", &OtherListener::Hit); }
};
ORCHARD_REGISTER_TYPE(OtherListener, "AnimTest::OtherListener")

struct EventCase {
  // Goes into the state, not the clip, so it is the state's setting that decides whether the event
  // comes round again.
  bool loop;
  double seconds;
  int hits;
};

class EventTest : public AnimatorTest, public ::testing::WithParamInterface<EventCase> {};

// Counts how often one event at 0.3 s arrives over a given playing time, with and without looping.
TEST_P(EventTest, EventFiresOncePerPassOverItsTime) {
  content.Clip("Swing",
               R"({"duration": 1, "events": [{"time": 0.3, "method": "Hit", "arg": 2.5}]})");
  content.Controller("Swinger", std::string(R"({"states": [{"name": "Swing", "clip": "Swing",
                                                             "loop": )") +
                                    (GetParam().loop ? "true" : "false") + "}]}");
  Animator* a = MakeAnimator("Swinger");
  auto* listener = a->gameObject()->AddComponent<Listener>();
  world.RunFor(GetParam().seconds);
  EXPECT_EQ(static_cast<int>(listener->hits.size()), GetParam().hits);
  for (float h : listener->hits) EXPECT_FLOAT_EQ(h, 2.5f);
}

// In a loop the event is due at 0.3, 1.3 and 2.3 s: 1.25 s sees one, 1.35 s two and 2.5 s three.
// Without looping it stays at one, even after 3 s. The durations keep clear of the event times, so
// the size of a frame does not affect the counts.
INSTANTIATE_TEST_SUITE_P(Passes, EventTest,
                         ::testing::Values(EventCase{false, 0.25, 0}, EventCase{false, 0.35, 1},
                                           EventCase{false, 3.0, 1}, EventCase{true, 1.25, 1},
                                           EventCase{true, 1.35, 2}, EventCase{true, 2.5, 3}));

TEST_F(AnimatorTest, EventsOnFrameAndLoopBoundariesFireOnce) {
  content.Clip("Beat", R"({"duration": 1, "loop": true,
    "events": [{"time": 0, "method": "Step"}, {"time": 0.5, "method": "Hit"}]})");
  content.Controller("Beat", R"({"states": [{"name": "Beat", "clip": "Beat"}]})");
  Animator* a = MakeAnimator("Beat");
  auto* listener = a->gameObject()->AddComponent<Listener>();
  // A time such as 0.5 is both the end of one frame and the start of the next, so counting both
  // ends would fire the event twice. Steps of 0.25 add up exactly in floating point, which makes
  // the frames really land there. Hit is due at 0.5 and 1.5 s, hence two calls.
  for (int i = 0; i < 8; ++i) world.Step(0.25);  // frames end exactly on 0.5, 1.0, 1.5, 2.0
  EXPECT_EQ(listener->hits.size(), 2u);
  EXPECT_EQ(listener->steps, 3) << "time 0 of each pass: 0, 1 and 2 s";
}

TEST_F(AnimatorTest, EventCallsEveryReceiverOfTheObjectOncePerPlay) {
  // "Nobody" matches no method of either listener and exists to trigger the log message checked at
  // the end.
  content.Clip("Swing", R"({"duration": 1, "events": [{"time": 0, "method": "Step"},
                                                      {"time": 0.3, "method": "Hit", "arg": 1},
                                                      {"time": 0.5, "method": "Nobody"}]})");
  content.Controller("Swinger", R"({"states": [{"name": "Swing", "clip": "Swing"}]})");
  Animator* a = MakeAnimator("Swinger");
  auto* first = a->gameObject()->AddComponent<Listener>();
  auto* second = a->gameObject()->AddComponent<OtherListener>();
  auto* child = world.Create("Child", a->transform())->AddComponent<Listener>();
  world.RunFor(2);
  // The clip does not loop and ended long ago. Play on the state that is already current starts it
  // again from 0, so its events are passed a second time.
  a->Play("Swing");
  world.RunFor(2);
  EXPECT_EQ(first->hits, (std::vector<float>{1.f, 1.f})) << "an int argument reaches a float";
  EXPECT_EQ(first->steps, 2) << "an event at time 0 fires on entry";
  EXPECT_EQ(second->hits, 2);
  EXPECT_TRUE(child->hits.empty()) << "only the animator's own object receives events";
  // The unanswered event is passed in both plays but logged just once.
  EXPECT_EQ(
      world.CountLogged("Animator on 'Rig': no behaviour receives animation event \"Nobody\""), 1);
}

// Reacts to its event by disabling or destroying the object that is sending it, so the animator is
// changed in the middle of its own update.
struct Stopper : engine::Behaviour {
  bool destroy = false;
  void Hit() {
    if (destroy) {
      // Takes effect at the end of the frame, so the animator still exists when this method
      // returns to it.
      engine::Destroy(gameObject());
    } else {
      GetComponent<Animator>()->SetEnabled(false);
    }
  }
  static void Reflect(engine::Reflector<Stopper>& r) { r.Method("Hit", &Stopper::Hit); }
};
ORCHARD_REGISTER_TYPE(Stopper, "AnimTest::Stopper")

TEST_F(AnimatorTest, EventThatDisablesOrDestroysItsAnimatorStopsThatFrame) {
  // Arm slides from 0 to 1 in one second, so its x equals the clip time and shows which frame was
  // the last to write a pose.
  content.Clip("Stop", R"({"duration": 1, "loop": true,
    "tracks": [{"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [0, 0, 0]},
                                                                {"time": 1, "value": [1, 0, 0]}]}],
    "events": [{"time": 0.5, "method": "Hit"}]})");
  content.Controller("Stopper", R"({"states": [{"name": "S", "clip": "Stop"}]})");
  for (bool destroy : {false, true}) {
    Animator* a = Rig("Stopper");
    a->gameObject()->AddComponent<Stopper>()->destroy = destroy;
    // A Ref can be tested after its object is destroyed, which the second pass does; a raw pointer
    // would be left dangling.
    engine::Ref<Transform> arm(a->transform()->Find("Arm"));
    world.RunFor(0.55);
    if (!destroy) {
      EXPECT_FALSE(a->enabled());
      const float x = arm->localPosition().x;
      // The frame that fires the event has reached 0.5 s or more, so writing its pose would give
      // an x of at least 0.5. Events must therefore go out before the tracks are written.
      EXPECT_LT(x, 0.5f) << "the frame that fired the event wrote nothing";
      world.RunFor(0.5);
      EXPECT_FLOAT_EQ(arm->localPosition().x, x);
    } else {
      EXPECT_FALSE(arm) << "destroyed at the end of the frame";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// State behaviours
// ---------------------------------------------------------------------------------------------

struct FlagState : engine::StateMachineBehaviour {
  // The three strings hold names of bool parameters, filled from the controller file, so the
  // content decides which flags the callbacks set.
  std::string enterFlag;
  std::string updateFlag;
  std::string exitFlag;
  // Not reflected, so content cannot set it. It belongs to one instance, and the test uses it to
  // see whether two animators share theirs.
  int updates = 0;
  void OnStateEnter(Animator& a, const engine::StateInfo& info) override {
    // Ties this behaviour to a state called "Work"; attached to a state with another name, it
    // would fail the test.
    EXPECT_TRUE(info.IsName("Work"));
    a.SetBool(enterFlag, true);
  }
  void OnStateUpdate(Animator& a, const engine::StateInfo&) override {
    a.SetBool(updateFlag, true);
    a.SetInteger("Updates", ++updates);
  }
  void OnStateExit(Animator& a, const engine::StateInfo&) override { a.SetBool(exitFlag, true); }
  static void Reflect(engine::Reflector<FlagState>& r) {
    r.Field("enterFlag", &FlagState::enterFlag)
        .Field("updateFlag", &FlagState::updateFlag)
        .Field("exitFlag", &FlagState::exitFlag);
  }
};
ORCHARD_REGISTER_STATE_BEHAVIOUR(FlagState, "AnimTest::FlagState")

TEST_F(AnimatorTest, StateBehaviourSetsBoolsOnEnterUpdateAndExit) {
  content.Controller("Flags", R"({
    "parameters": [{"name": "In", "type": "bool"}, {"name": "During", "type": "bool"},
                   {"name": "Out", "type": "bool"}, {"name": "Updates", "type": "int"},
                   {"name": "Go", "type": "trigger"}],
    "states": [{"name": "Work", "clip": "HoldA", "behaviours": [{"type": "AnimTest::FlagState",
                  "fields": {"enterFlag": "In", "updateFlag": "During", "exitFlag": "Out"}}]},
               {"name": "Done"}],
    "transitions": [{"from": "Work", "to": "Done", "conditions": [{"parameter": "Go"}]}]})");
  Animator* a = Rig("Flags");
  Animator* b = Rig("Flags");
  world.Step();
  EXPECT_TRUE(a->GetBool("In"));
  EXPECT_FALSE(a->GetBool("During")) << "no update in the frame the state is entered";
  // The first step enters the state and the next two update it, so each animator counts 2. With
  // one shared instance the counter would reach 4.
  world.Step();
  world.Step();
  EXPECT_TRUE(a->GetBool("During"));
  EXPECT_FALSE(a->GetBool("Out"));
  EXPECT_EQ(a->GetInteger("Updates"), 2);
  EXPECT_EQ(b->GetInteger("Updates"), 2) << "each animator has its own behaviour instance";

  // Only a gets the trigger, so b must still be in Work with its Out flag unset, although both
  // play the same controller.
  a->SetTrigger("Go");
  world.Step();
  EXPECT_TRUE(a->IsName("Done"));
  EXPECT_TRUE(a->GetBool("Out"));
  EXPECT_FALSE(b->GetBool("Out"));
}

// ---------------------------------------------------------------------------------------------
// Disabling and override sets
// ---------------------------------------------------------------------------------------------

TEST_F(AnimatorTest, DisabledAnimatorWritesNothingFiresNothingAndResumesWhereItWas) {
  // The pose is always x = 1, so any other value means that the animator did not write. The event
  // lies at 0.5 s, after the point where the test disables the animator.
  content.Clip("Beat", R"({"duration": 1, "loop": true,
    "tracks": [{"path": "Arm", "property": "position", "keys": [{"time": 0, "value": [1, 0, 0]}]}],
    "events": [{"time": 0.5, "method": "Step"}]})");
  content.Controller("Beat", R"({"states": [{"name": "Beat", "clip": "Beat"}]})");
  Animator* a = Rig("Beat");
  auto* listener = a->gameObject()->AddComponent<Listener>();
  world.RunFor(0.25);
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f);

  a->SetEnabled(false);
  // A marker value: a single write by the animator would put x back to 1. The 2 s that follow
  // would also have passed the event twice, at 0.5 and 1.5 s.
  a->transform()->Find("Arm")->SetLocalPosition({5, 0, 0});
  world.RunFor(2);
  EXPECT_FLOAT_EQ(ArmX(*a), 5.f);
  EXPECT_EQ(listener->steps, 0);

  a->SetEnabled(true);
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f);
  EXPECT_NEAR(a->normalizedTime(), 0.25f + kFrame, 1e-3f) << "a plain re-enable keeps the state";
  // Play resumed at 0.25 s, so one frame and 0.3 s later the time is about 0.57 s and the event
  // has been passed once.
  world.RunFor(0.3);
  EXPECT_EQ(listener->steps, 1);
}

TEST_F(AnimatorTest, OverrideSetSwapsAClipAndRestartsFromTheDefaultStateOnReEnable) {
  content.Controller("Walker", R"({
    "parameters": [{"name": "Go", "type": "trigger"}],
    "states": [{"name": "Idle", "clip": "HoldA"}, {"name": "Walk", "clip": "HoldB"}],
    "transitions": [{"from": "Idle", "to": "Walk", "conditions": [{"parameter": "Go"}]}]})");
  Animator* a = Rig("Walker");
  a->SetTrigger("Go");
  // Leaves the animator in Walk with Arm at 1, away from the default state, so that a restart can
  // be told from a resume.
  world.RunFor(0.5);
  ASSERT_TRUE(a->IsName("Walk"));

  a->SetEnabled(false);
  engine::AnimatorOverride gloves;
  gloves.controller = LoadController("Walker");
  // The clip to replace is given as an object, not a name. This works because LoadClip returns the
  // same clip that the controller's state holds.
  gloves.Set(LoadClip("HoldA"), LoadClip("HoldC"));
  a->SetOverride(gloves);
  world.RunFor(0.5);
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f) << "nothing plays while disabled";

  // Unlike a plain re-enable, this one follows a change of override set, so play begins again in
  // Idle and the time is a single frame.
  a->SetEnabled(true);
  world.Step();
  EXPECT_TRUE(a->IsName("Idle"));
  EXPECT_NEAR(a->normalizedTime(), kFrame, 1e-4f);
  // Idle now plays HoldC instead of HoldA, so x is 3 where the base controller would give 0.
  EXPECT_FLOAT_EQ(ArmX(*a), 3.f);
  a->SetTrigger("Go");
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(*a), 1.f) << "clips that are not overridden stay";
  EXPECT_EQ(LoadController("Walker")->states[0].clip, LoadClip("HoldA")) << "the base is untouched";
}

// The file form of an override set: it names a base controller and maps clip names used there to
// replacements. What loads is a full controller with the base's states, so the animator needs no
// special handling to play it.
TEST_F(AnimatorTest, OverrideSetFileReplacesClipsOfItsBase) {
  content.Controller("Walker", R"({"states": [{"name": "Idle", "clip": "HoldA"},
                                             {"name": "Walk", "clip": "HoldB"}]})");
  content.Controller("Gloved", R"({"base": "Walker", "overrides": {"HoldA": "HoldC"}})");
  auto gloved = LoadController("Gloved");
  ASSERT_TRUE(gloved);
  ASSERT_EQ(gloved->states.size(), 2u);
  EXPECT_EQ(gloved->states[0].clip, LoadClip("HoldC"));
  EXPECT_EQ(gloved->states[1].clip, LoadClip("HoldB"));
  Animator* a = Rig("Gloved");
  world.Step();
  EXPECT_FLOAT_EQ(ArmX(*a), 3.f);
}

}  // namespace
