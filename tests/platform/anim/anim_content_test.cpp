// Clip and controller files: what a valid file becomes, scene fields that name them, and the
// error a malformed file gives (its path and the place in it).

#include <gtest/gtest.h>

#include <string>

#include "anim_fixture.h"
#include "platform/anim/anim.h"
#include "platform/content/content.h"
#include "platform/scene/scene.h"

namespace {

using anim_test::AnimTest;
using engine::AnimatorParameterType;
using engine::AnimatorTransition;
using engine::ConditionMode;

// The clip is one second long and has no "loop" key, so it plays once. Tests lean on both facts:
// normalized time equals seconds played, and a state using the clip does not loop by default.
constexpr const char* kClip =
    R"({"duration": 1, "tracks": [{"path": "Arm", "property": "position",
                                   "keys": [{"time": 0, "value": [0, 0, 0]}]}]})";

// Writes two clips and a controller, then compares the loaded objects with the JSON field by
// field. The clip files must exist by the time LoadController runs, because a state naming an
// absent clip makes the controller load fail.
TEST_F(AnimTest, ControllerFileReadsParametersStatesAndTransitions) {
  content.Clip("Idle", kClip);
  // The events are listed with 1.5 before 0.5, so the sorted order checked at the end cannot come
  // from the order in the file. "loop" is true here and absent in kClip, which gives the two
  // states different defaults to inherit.
  content.Clip("Wave", R"({"duration": 2, "loop": true,
    "events": [{"time": 1.5, "method": "B", "arg": "text"}, {"time": 0.5, "method": "A", "arg": 3}]})");
  // The state "Empty" names no clip, and the first condition gives neither a mode nor a threshold,
  // as a trigger needs only its name.
  content.Controller("Full", R"({
    "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Count", "type": "int", "default": 2},
                   {"name": "Speed", "type": "float", "default": 1.5}],
    "states": [{"name": "Idle", "clip": "Idle", "speed": 0.5},
               {"name": "Wave", "clip": "Wave"}, {"name": "Empty", "loop": true}],
    "defaultState": "Wave",
    "transitions": [
      {"from": "Idle", "to": "Wave", "hasExitTime": true, "exitTime": 0.8, "duration": 0.25},
      {"from": "*", "to": "Empty", "canTransitionToSelf": false,
       "conditions": [{"parameter": "Go"}, {"parameter": "Count", "mode": "notEqual", "threshold": 3}]}]})");
  auto c = LoadController("Full");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->name, "Full");
  ASSERT_EQ(c->parameters.size(), 3u);
  EXPECT_EQ(c->parameters[0].type, AnimatorParameterType::Trigger);
  EXPECT_EQ(c->parameters[1].defaultInt, 2);
  EXPECT_FLOAT_EQ(c->parameters[2].defaultFloat, 1.5f);
  ASSERT_EQ(c->states.size(), 3u);
  // The name is resolved to an index into states. "Wave" is the second entry, hence 1; picking a
  // state other than the first shows that the key was read and not merely defaulted to 0.
  EXPECT_EQ(c->defaultState, 1);
  EXPECT_FALSE(c->states[0].loop) << "a state loops as its clip does unless told";
  EXPECT_TRUE(c->states[1].loop);
  EXPECT_FLOAT_EQ(c->states[0].speed, 0.5f);
  // This compares shared pointers, so it holds only if both loads return the same object, not two
  // clips with equal contents. Override sets depend on that identity when they look up the clip to
  // replace.
  EXPECT_EQ(c->states[0].clip, LoadClip("Idle")) << "clips load once per engine";
  EXPECT_EQ(c->states[2].clip, nullptr);
  // A state without a clip counts as one second long, so its normalized time and exit times still
  // have a length to work with.
  EXPECT_FLOAT_EQ(c->states[2].length(), 1.f);
  ASSERT_EQ(c->transitions.size(), 2u);
  const AnimatorTransition& t0 = c->transitions[0];
  EXPECT_TRUE(t0.hasExitTime);
  EXPECT_FLOAT_EQ(t0.exitTime, 0.8f);
  EXPECT_FLOAT_EQ(t0.duration, 0.25f);
  const AnimatorTransition& t1 = c->transitions[1];
  // The "*" in the file is stored as a special value of from instead of a state index, so code
  // that indexes states by from has to check for it first.
  EXPECT_EQ(t1.from, AnimatorTransition::kAnyState);
  EXPECT_FALSE(t1.canTransitionToSelf);
  ASSERT_EQ(t1.conditions.size(), 2u);
  EXPECT_EQ(t1.conditions[1].mode, ConditionMode::NotEqual);
  // The threshold is held as a double for int parameters too, so the 3 in the file is compared as
  // a floating-point number.
  EXPECT_DOUBLE_EQ(t1.conditions[1].threshold, 3);

  auto wave = LoadClip("Wave");
  ASSERT_EQ(wave->events.size(), 2u);
  EXPECT_EQ(wave->events[0].method, "A") << "events are kept in time order";
  // The JSON type of "arg" decides which alternative the variant holds: 3 becomes an int and
  // "text" a std::string. std::get throws if the alternative is another one, which also fails the
  // test.
  EXPECT_EQ(std::get<int>(wave->events[0].argument), 3);
  EXPECT_EQ(std::get<std::string>(wave->events[1].argument), "text");
}

// A scene field refers to a controller as "anim:" followed by the asset name. The first half loads
// a good reference and plays it; the second follows an error from a missing clip up to the scene
// that needed it.
TEST_F(AnimTest, SceneAnimatorFieldsNameControllerAssets) {
  content.Clip("Idle", kClip);
  content.Controller("Hands", R"({"states": [{"name": "Idle", "clip": "Idle"}]})");
  content.Controller("Broken", R"({"states": [{"name": "Idle", "clip": "Missing"}]})");
  // The text is parsed directly, so no scene file exists on disk; the name passed after it serves
  // to label errors, as the second load below shows.
  auto loaded = engine::Content::LoadSceneText(
      R"({"objects": [{"id": "rig", "name": "Rig", "components": [{"type": "Animator",
          "fields": {"controller": "anim:Hands", "speed": 2, "applyRootMotion": false}}]}]})",
      "Test.scene.json", world.engine().ActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  auto* rig = engine::GameObject::Find("Rig");
  ASSERT_NE(rig, nullptr);
  auto* a = rig->GetComponent<engine::Animator>();
  ASSERT_NE(a, nullptr);
  // Pointer equality again: the scene field and a direct load by name share one controller object.
  EXPECT_EQ(a->controller, LoadController("Hands"));
  EXPECT_FLOAT_EQ(a->speed, 2.f);
  // One step of 0.1 s at speed 2 advances the state by 0.2 s, which is 0.2 of the one-second clip.
  world.Step(0.1);
  EXPECT_NEAR(a->normalizedTime(), 0.2f, 1e-5f);

  // Broken.controller.json is valid JSON but names a clip that has no file, so the failure starts
  // two files below the scene.
  auto bad = engine::Content::LoadSceneText(
      R"({"objects": [{"id": "bad", "name": "Bad", "components": [{"type": "Animator",
          "fields": {"controller": "anim:Broken"}}]}]})",
      "Bad.scene.json", world.engine().ActiveScene());
  ASSERT_FALSE(bad);
  const std::string& error = bad.error().message;
  // The four checks follow the chain from the outside in: scene file, field, controller file with
  // the place in it, and clip file. Each loader has to add its own part and keep the text it
  // received, or one of these searches fails.
  EXPECT_NE(error.find("Bad.scene.json"), std::string::npos) << error;
  EXPECT_NE(error.find("controller"), std::string::npos) << error;
  EXPECT_NE(error.find("Broken.controller.json: states[0].clip"), std::string::npos) << error;
  EXPECT_NE(error.find("Missing.clip.json"), std::string::npos) << error;
}

// One malformed file and the text its error must contain. The kind is passed to LoadAsset as it
// stands and also selects the file suffix; the text is the complete file content.
struct BadFile {
  const char* kind;  // "clip" or "anim"
  const char* text;
  const char* message;  // expected after "<file>: "
};

// GoogleTest builds a new fixture for each row, so every malformed file gets its own content
// folder and world, and nothing loaded for one row can influence another.
class MalformedTest : public AnimTest, public ::testing::WithParamInterface<BadFile> {};

// Writes one row's text as the asset "Bad", loads it, and checks that the error starts with the
// full path of that file and contains the expected place and reason.
TEST_P(MalformedTest, GivesAnErrorNamingTheFileAndThePlace) {
  // Valid neighbours for rows that refer to other assets. With them in place, {"base": "Base",
  // "overrides": {"Ok": "Missing"}} can fail only on the replacement clip, not on its base.
  content.Clip("Ok", kClip);
  content.Controller("Base", R"({"states": [{"name": "A", "clip": "Ok"}]})");
  const BadFile& b = GetParam();
  // The conversion to std::string makes this a comparison of text; comparing the two const char*
  // values would compare addresses.
  const bool clip = std::string(b.kind) == "clip";
  if (clip)
    content.Clip("Bad", b.text);
  else
    content.Controller("Bad", b.text);
  auto bad = engine::Content::LoadAsset(b.kind, "Bad");
  ASSERT_FALSE(bad);
  const std::string& error = bad.error().message;
  // The path is built the same way as the fixture's folder, so it matches the error on platforms
  // with other separators or temporary directories.
  const std::string file =
      (content.path() / "anim" / (clip ? "Bad.clip.json" : "Bad.controller.json")).string();
  // Searching backwards from position 0 can match only at the start of the string, so this is a
  // prefix test: the path must come first, not just appear somewhere in the message.
  EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << error;
  EXPECT_NE(error.find(b.message), std::string::npos) << error;
}

// Each row has one fault, and its message gives the place as a path of keys with list indexes from
// 0: tracks[0].keys[1].time is the second key of the first track. Some rows sit on a limit: two
// keys at 0.5 are refused because times must strictly increase, and 1e300 fits a double but not a
// float. The integer 9999999999 is likewise above the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Clips, MalformedTest,
    ::testing::Values(
        BadFile{"clip", "{\"duration\": 1", "invalid JSON"},
        BadFile{"clip", "[1, 2]", "expected a JSON object"},
        BadFile{"clip", R"({"loop": true})", "duration: missing"},
        BadFile{"clip", R"({"duration": 0})", "duration: must be greater than 0"},
        BadFile{"clip", R"({"duration": "long"})", "duration: expected a number"},
        BadFile{"clip", R"({"duration": 1e300})", "duration: number out of range"},
        BadFile{"clip", R"({"duration": 1, "colour": 1})", "colour: unknown key"},
        BadFile{"clip", R"({"duration": 1, "tracks": {}})", "tracks: expected a list"},
        BadFile{"clip", R"({"duration": 1, "tracks": [{"property": "colour", "keys": []}]})",
                "tracks[0].property: unknown property \"colour\""},
        BadFile{"clip", R"({"duration": 1, "tracks": [{"property": "scale", "keys": []}]})",
                "tracks[0].keys: expected a non-empty list of keys"},
        BadFile{"clip",
                R"({"duration": 1, "tracks": [{"property": "scale", "keys": [
                   {"time": 0.5, "value": [1, 1, 1]}, {"time": 0.5, "value": [1, 1, 1]}]}]})",
                "tracks[0].keys[1].time: key times must increase"},
        BadFile{"clip",
                R"({"duration": 1, "tracks": [{"property": "scale", "keys": [
                   {"time": 2, "value": [1, 1, 1]}]}]})",
                "tracks[0].keys[0].time: outside the clip's duration"},
        BadFile{"clip",
                R"({"duration": 1, "tracks": [{"property": "position", "keys": [
                   {"time": 0, "value": [1, 1]}]}]})",
                "tracks[0].keys[0].value: expected [x, y, z]"},
        BadFile{"clip",
                R"({"duration": 1, "tracks": [{"property": "active", "keys": [
                   {"time": 0, "value": 1}]}]})",
                "tracks[0].keys[0].value: expected true or false"},
        BadFile{"clip",
                R"({"duration": 1, "tracks": [{"property": "blendShape", "keys": [
                   {"time": 0, "value": 1}]}]})",
                "tracks[0].blendShape: a blendShape track needs a shape name"},
        BadFile{"clip", R"({"duration": 1, "events": [{"time": 1.5, "method": "Hit"}]})",
                "events[0].time: outside the clip's duration"},
        BadFile{"clip", R"({"duration": 1, "events": [{"time": 0.5}]})",
                "events[0].method: missing"},
        BadFile{"clip",
                R"({"duration": 1, "events": [{"time": 0.5, "method": "Hit", "arg": true}]})",
                "events[0].arg: expected an int, a float or a string"},
        BadFile{"clip",
                R"({"duration": 1, "events": [{"time": 0.5, "method": "Hit", "arg": 9999999999}]})",
                "events[0].arg: integer out of range"}));

// Messages that end in a colon, such as "states[0].clip: ", check the place alone, since the rest
// comes from loading the missing asset. {"base": "Bad"} names its own file, so following it would
// never end; the depth limit turns that into an error. The rows with AnimTest::Tuned rely on the
// type registered further down, which exists before the tests start to run.
INSTANTIATE_TEST_SUITE_P(
    Controllers, MalformedTest,
    ::testing::Values(
        BadFile{"anim", "nope", "invalid JSON"},
        BadFile{"anim", R"({"states": []})", "states: expected a non-empty list"},
        BadFile{"anim", R"({"states": [{"name": "A"}], "layers": []})", "layers: unknown key"},
        BadFile{"anim", R"({"states": [{"name": "A"}, {"name": "A"}]})",
                "states[1].name: duplicate"},
        BadFile{"anim", R"({"states": [{"name": "A", "clip": "Missing"}]})", "states[0].clip: "},
        BadFile{"anim", R"({"states": [{"name": "A", "speed": -1}]})",
                "states[0].speed: must not be negative"},
        BadFile{"anim", R"({"states": [{"name": "A"}], "defaultState": "B"})",
                "defaultState: unknown state \"B\""},
        BadFile{"anim",
                R"({"parameters": [{"name": "P", "type": "vector"}], "states": [{"name": "A"}]})",
                "parameters[0].type: unknown parameter type \"vector\""},
        BadFile{"anim", R"({"parameters": [{"name": "P", "type": "int", "default": 0.5}],
                           "states": [{"name": "A"}]})",
                "parameters[0].default: expected an integer"},
        BadFile{"anim", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C",
                           "hasExitTime": true}]})",
                "transitions[0].to: unknown state \"C\""},
        BadFile{"anim", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A"}]})",
                "transitions[0]: a transition needs conditions or an exit time"},
        BadFile{"anim", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
                           "conditions": [{"parameter": "Q"}]}]})",
                "transitions[0].conditions[0].parameter: unknown parameter \"Q\""},
        BadFile{"anim",
                R"({"parameters": [{"name": "T", "type": "trigger"}], "states": [{"name": "A"}],
                           "transitions": [{"from": "A", "to": "A", "conditions": [
                             {"parameter": "T", "mode": "greater", "threshold": 1}]}]})",
                "transitions[0].conditions[0].mode: mode \"greater\" does not apply"},
        BadFile{"anim",
                R"({"parameters": [{"name": "F", "type": "float"}], "states": [{"name": "A"}],
                           "transitions": [{"from": "A", "to": "A", "conditions": [
                             {"parameter": "F", "mode": "greater"}]}]})",
                "transitions[0].conditions[0].threshold: missing"},
        BadFile{"anim", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A",
                           "hasExitTime": true, "canTransitionToSelf": false}]})",
                "transitions[0].canTransitionToSelf: only transitions from any state"},
        BadFile{"anim", R"({"states": [{"name": "A", "behaviours": [{"type": "Nope"}]}]})",
                "states[0].behaviours[0].type: unknown state behaviour type \"Nope\""},
        BadFile{"anim", R"({"states": [{"name": "A", "behaviours": [
                           {"type": "AnimTest::Tuned", "fields": {"gain": 1, "colour": 2}}]}]})",
                "states[0].behaviours[0].fields.colour: unknown field"},
        BadFile{"anim", R"({"states": [{"name": "A", "behaviours": [
                           {"type": "AnimTest::Tuned", "fields": {"gain": "loud"}}]}]})",
                "states[0].behaviours[0].fields.gain: expected a number"},
        BadFile{"anim", R"({"base": "Bad"})", "override sets nest too deeply"},
        BadFile{"anim", R"({"base": "Missing"})", "base: "},
        BadFile{"anim", R"({"base": "Base", "overrides": {"Ok": "Missing"}})", "overrides.Ok: "}));

// Override sets may stack sixteen deep; the seventeenth is refused as a likely cycle. The refused
// chain loads first: a failed load must leave nothing behind that shortens the next one.
TEST_F(AnimTest, OverrideChainsLoadUpToSixteenSetsDeep) {
  // Counts the override files stacked above a real controller; Graph itself is not one of them.
  constexpr int kLimit = 16;
  content.Clip("Ok", kClip);
  content.Controller("Graph", R"({"states": [{"name": "A", "clip": "Ok"}]})");
  // Each prefix produces a separate chain of files, so the cases share only Graph and its clip.
  // Keep the failing case first, because the later ones check that it left no trace.
  const struct {
    const char* prefix;
    int sets;
    bool loads;
  } cases[] = {{"Past", kLimit + 1, false}, {"AtLimit", kLimit, true}, {"Short", 2, true}};
  for (const auto& c : cases) {
    // prefix0 -> prefix1 -> ... -> prefix(sets-1) -> Graph
    for (int i = 0; i < c.sets; ++i) {
      // The last set points at Graph and the others at their successor. For {"Short", 2}, Short0
      // gets the base Short1 and Short1 gets the base Graph.
      const std::string base =
          i + 1 < c.sets ? std::string(c.prefix) + std::to_string(i + 1) : "Graph";
      content.Controller(std::string(c.prefix) + std::to_string(i),
                         R"({"base": ")" + base + R"("})");
    }
    // Asking for set 0 makes the loader follow the whole chain. Load is called directly because
    // LoadController would record a test failure for the case that is meant to be refused.
    auto loaded = engine::Content::Load<engine::AnimatorController>(std::string(c.prefix) + "0");
    EXPECT_EQ(loaded.ok(), c.loads) << c.prefix << ": " << (loaded ? "" : loaded.error().message);
    if (loaded) {
      const auto& controller = loaded.value();
      // None of the sets has overrides, so Graph's single state and its clip must arrive unchanged
      // at the top, even through sixteen levels.
      ASSERT_EQ(controller->states.size(), 1u) << c.prefix;
      EXPECT_EQ(controller->states[0].clip, LoadClip("Ok")) << c.prefix;
    } else {
      const std::string& error = loaded.error().message;
      EXPECT_NE(error.find("override sets nest too deeply"), std::string::npos) << error;
    }
  }
}

// A state behaviour with two numeric fields, used to see content values arrive in a prototype. The
// initial zeros matter: they are what a behaviour without "fields" must still hold after loading.
struct Tuned : engine::StateMachineBehaviour {
  float gain = 0;
  int steps = 0;
  // The names given here are the keys accepted under "fields" in a controller file. A key that is
  // not listed, such as "colour", is reported as an unknown field, and the member's type decides
  // which JSON values are accepted.
  static void Reflect(engine::Reflector<Tuned>& r) {
    r.Field("gain", &Tuned::gain).Field("steps", &Tuned::steps);
  }
};
// Content refers to the type by this string, which is independent of the anonymous namespace the
// struct lives in. Changing it means changing the "type" values in the JSON above and below.
ORCHARD_REGISTER_STATE_BEHAVIOUR(Tuned, "AnimTest::Tuned")

TEST_F(AnimTest, StateBehaviourPrototypesCarryTheirContentFields) {
  // The same type is listed twice, once with fields and once without, so values leaking from one
  // entry into the other would show.
  content.Controller("Tuned", R"({"states": [{"name": "A", "behaviours": [
      {"type": "AnimTest::Tuned", "fields": {"gain": 0.5, "steps": 4}}, {"type": "AnimTest::Tuned"}]}]})");
  auto c = LoadController("Tuned");
  ASSERT_TRUE(c);
  ASSERT_EQ(c->states[0].behaviours.size(), 2u);
  // A cast to a reference throws if the prototype is of another type, so a wrong registration ends
  // the test instead of reading unrelated memory.
  const auto& first = dynamic_cast<const Tuned&>(*c->states[0].behaviours[0].prototype);
  EXPECT_FLOAT_EQ(first.gain, 0.5f);
  EXPECT_EQ(first.steps, 4);
  const auto& second = dynamic_cast<const Tuned&>(*c->states[0].behaviours[1].prototype);
  // The zero shows that the second entry has a prototype of its own, not the first one's with
  // steps set to 4.
  EXPECT_EQ(second.steps, 0);
}

// A valid clip is put in the content root, one level above anim/, so "../secret" would lead to a
// real file. The load must therefore be refused for its name; an error about a missing file would
// not satisfy the check.
TEST_F(AnimTest, AssetNamesCannotLeaveTheAnimFolder) {
  content.Write("secret.clip.json", kClip);
  auto secret = engine::Content::LoadAsset("clip", "../secret");
  ASSERT_FALSE(secret);
  EXPECT_NE(secret.error().message.find("invalid asset name"), std::string::npos)
      << secret.error().message;
}

}  // namespace
