// Clip and controller files, their asset loaders, state behaviour registration, override sets.
// Sections: reading helpers / clips / state behaviours / controllers, then the parsers, asset
// loaders and override sets.
//
// content/anim/<Name>.clip.json:
//   { "duration": 1.0, "loop": true,
//     "tracks": [ { "path": "Hand/Finger", "property": "position" | "rotation" | "scale" |
//                   "active" | "blendShape", "blendShape": "Smile" (blendShape tracks only),
//                   "keys": [ { "time": 0, "value": [x, y, z] | Euler degrees | true | 0.5 } ] } ],
//     "events": [ { "time": 0.3, "method": "Hit", "arg": 1 | 0.5 | "text" (optional) } ] }
//
// content/anim/<Name>.controller.json:
//   { "parameters": [ { "name": "Grab", "type": "trigger" | "bool" | "int" | "float",
//                       "default": false | 0 | 0.0 } ],
//     "states": [ { "name": "Idle", "clip": "HandIdle" (optional), "speed": 1,
//                   "loop": bool (default: the clip's),
//                   "behaviours": [ { "type": "FP::Flag", "fields": { ... } } ] } ],
//     "defaultState": "Idle" (default: the first state),
//     "transitions": [ { "from": "Idle" | "*" (any state), "to": "Grab",
//                        "conditions": [ { "parameter": "Grab", "mode": "true" | "false" |
//                                          "greater" | "less" | "equals" | "notEqual",
//                                          "threshold": 2 } ],
//                        "hasExitTime": false, "exitTime": 0.9, "duration": 0.25,
//                        "canTransitionToSelf": true } ] }
//   or an override set: { "base": "Hands", "overrides": { "HandIdle": "HandIdleGloved" } }.

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/anim/anim.h"
#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"
#include "platform/runtime/log.h"

namespace engine {
namespace {

using json = json_reader::Json;

// Turns clip and controller JSON into checked runtime objects and registers the loaders that serve
// them. A load goes from LoadClipFile or LoadControllerFile through the parser and ReadJson to a
// reader for the root object, which calls a smaller reader for each nested part and passes down
// the place to name in errors. Fail does not return, so code after a check can rely on it.
// Controllers are read in the order parameters, states, transitions, because transitions store
// indices into the first two lists. State behaviour types must be registered before a controller
// that names them is read.
constexpr std::size_t kMaxFileBytes = 16u << 20;
// The file asked for has depth 0, so a chain of sixteen override sets (depths 0 to 15) loads and a
// seventeenth is refused. A plain graph as the last base is not counted.
constexpr int kMaxOverrideDepth = 16;

using namespace json_reader;

// ---------------------------------------------------------------------------------------------
// Clips
// ---------------------------------------------------------------------------------------------

AnimProperty ReadProperty(const json& v, const std::string& place) {
  static const std::pair<const char*, AnimProperty> kNames[] = {
      {"position", AnimProperty::Position},
      {"rotation", AnimProperty::Rotation},
      {"scale", AnimProperty::Scale},
      {"active", AnimProperty::Active},
      {"blendShape", AnimProperty::BlendShape}};
  const std::string s = ToString(v, place);
  for (const auto& [n, p] : kNames) {
    if (s == n) return p;
  }
  Fail(place, "unknown property \"" + s + "\" (position, rotation, scale, active or blendShape)");
}

// Packs each kind of value into one Vec4 so a track can keep a single list: a scale of [1, 2, 3]
// becomes (1, 2, 3, 0) and an active key of true becomes (1, 0, 0, 0).
Vec4 ReadKeyValue(const json& v, AnimProperty property, const std::string& place) {
  switch (property) {
    case AnimProperty::Position:
    case AnimProperty::Scale: {
      const Vec3 p = ToVec3(v, place);
      return {p, 0};
    }
    case AnimProperty::Rotation: {
      // The file gives angles, but slerp works on quaternions, so the conversion is done once here
      // and not at each sample.
      const Quat q = math::Euler(ToVec3(v, place));
      return {q.x, q.y, q.z, q.w};
    }
    case AnimProperty::Active:
      return {ToBool(v, place) ? 1.f : 0.f, 0, 0, 0};
    case AnimProperty::BlendShape:
      return {ToFloat(v, place), 0, 0, 0};
  }
  return {};
}

// The property is read before the shape name and the keys, since it decides whether a shape is
// allowed and how each key value is decoded.
AnimationTrack ReadTrack(const json& t, float duration, const std::string& place) {
  CheckKeys(t, place, {"path", "property", "blendShape", "keys"});
  AnimationTrack track;
  if (const json* p = Optional(t, "path")) track.path = ToString(*p, At(place, "path"));
  track.property = ReadProperty(Required(t, "property", place), At(place, "property"));
  if (const json* b = Optional(t, "blendShape")) {
    if (track.property != AnimProperty::BlendShape) {
      Fail(At(place, "blendShape"), "only blendShape tracks name a shape");
    }
    track.blendShape = ToString(*b, At(place, "blendShape"));
  }
  // An absent name and an explicit empty string both leave blendShape empty, so this one test
  // catches both.
  if (track.property == AnimProperty::BlendShape && track.blendShape.empty()) {
    Fail(At(place, "blendShape"), "a blendShape track needs a shape name");
  }
  const json& keys = Required(t, "keys", place);
  const std::string kp = At(place, "keys");
  // Sampling clamps to the first and last key, so a track needs at least one.
  if (!keys.is_array() || keys.empty()) Fail(kp, "expected a non-empty list of keys");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string at = At(kp, i);
    CheckKeys(keys[i], at, {"time", "value"});
    const float time = ToFloat(Required(keys[i], "time", at), At(at, "time"));
    // Both ends are allowed: in a clip of 1 second, keys at 0 and 1 pass and a key at 1.01 fails.
    if (time < 0 || time > duration) Fail(At(at, "time"), "outside the clip's duration");
    // Equal times are refused as well, so the span between two neighbouring keys, which
    // interpolation divides by, is never zero. The test runs on floats, so two times that round to
    // the same float also fail.
    if (!track.times.empty() && time <= track.times.back()) {
      Fail(At(at, "time"), "key times must increase");
    }
    Vec4 value = ReadKeyValue(Required(keys[i], "value", at), track.property, At(at, "value"));
    // Neighbouring keys on one hemisphere, so slerp takes the short way between them.
    if (track.property == AnimProperty::Rotation && !track.values.empty() &&
        glm::dot(track.values.back(), value) < 0) {
      // A quaternion and its negative are the same rotation, so the pose does not change. The
      // comparison uses the previous value as stored, after any flip of its own, so the choice
      // carries along the whole track: a dot product of -0.9 becomes 0.9.
      value = -value;
    }
    track.times.push_back(time);
    track.values.push_back(value);
  }
  return track;
}

AnimationEvent ReadEvent(const json& e, float duration, const std::string& place) {
  CheckKeys(e, place, {"time", "method", "arg"});
  AnimationEvent ev;
  ev.time = ToFloat(Required(e, "time", place), At(place, "time"));
  if (ev.time < 0 || ev.time > duration) Fail(At(place, "time"), "outside the clip's duration");
  ev.method = ToString(Required(e, "method", place), At(place, "method"));
  if (ev.method.empty()) Fail(At(place, "method"), "empty method name");
  if (const json* a = Optional(e, "arg")) {
    const std::string ap = At(place, "arg");
    // The integer test must come first because is_number is also true for integers. An argument
    // written 1 is stored as an int and 1.0 as a float; true or a list ends in the error.
    if (a->is_number_integer())
      ev.argument = ToInt(*a, ap);
    else if (a->is_number())
      ev.argument = ToFloat(*a, ap);
    else if (a->is_string())
      ev.argument = a->get<std::string>();
    else
      Fail(ap, "expected an int, a float or a string");
  }
  return ev;
}

std::shared_ptr<AnimationClip> ReadClip(const json& root) {
  CheckKeys(root, "", {"duration", "loop", "tracks", "events"});
  auto clip = std::make_shared<AnimationClip>();
  // Read before tracks and events, whose times are checked against it.
  clip->duration = ToFloat(Required(root, "duration", ""), "duration");
  // Normalised time is seconds divided by the length, so a zero duration would have no meaning.
  if (clip->duration <= 0) Fail("duration", "must be greater than 0");
  clip->loop = OptBool(root, "loop", "", false);
  if (const json* tracks = Optional(root, "tracks")) {
    if (!tracks->is_array()) Fail("tracks", "expected a list");
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      clip->tracks.push_back(ReadTrack((*tracks)[i], clip->duration, At("tracks", i)));
    }
  }
  if (const json* events = Optional(root, "events")) {
    if (!events->is_array()) Fail("events", "expected a list");
    for (std::size_t i = 0; i < events->size(); ++i) {
      clip->events.push_back(ReadEvent((*events)[i], clip->duration, At("events", i)));
    }
    // Unlike keys, events may be listed in any order. The stable sort keeps file order for equal
    // times: events at 0.5, 0.2 and 0.5 end as 0.2, then the first 0.5, then the second.
    std::stable_sort(
        clip->events.begin(), clip->events.end(),
        [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  return clip;
}

// ---------------------------------------------------------------------------------------------
// State behaviours
// ---------------------------------------------------------------------------------------------

std::unordered_map<std::string, detail::StateBehaviourFactory>& Factories() {
  // A static inside the function is built on the first call, so registrars that run during static
  // initialisation in other source files find a ready map whatever order they start in.
  static std::unordered_map<std::string, detail::StateBehaviourFactory> f;
  return f;
}

// The casts below are unchecked: dst must point to a live member of exactly the kind that type
// describes. ReadBehaviour keeps this by taking both from the same field record.
void DecodeField(const json& v, const ValueType& type, void* dst, const std::string& place) {
  switch (type.kind) {
    case ValueKind::Bool:
      type.setInt(dst, ToBool(v, place) ? 1 : 0);
      return;
    case ValueKind::Int:
      // The limits come from the field's own type, so a narrow integer field is checked against
      // its own range and not that of int64.
      type.setInt(dst, ToInteger(v, place, type.minInt, type.maxInt));
      return;
    case ValueKind::Float:
      if (!v.is_number() || !std::isfinite(v.get<double>())) Fail(place, "expected a number");
      type.setFloat(dst, v.get<double>());
      return;
    case ValueKind::String:
      *static_cast<std::string*>(dst) = ToString(v, place);
      return;
    case ValueKind::Enum: {
      std::int64_t n = 0;
      const EnumInfo* info = TypeRegistry::Get().FindEnum(type.enumKey);
      // A number is used directly and needs no registered enum. A name goes through ValueOf, which
      // fills n; info is tested before it is used, so an enum missing from the registry gives the
      // error and not a null access.
      if (v.is_number_integer())
        n = v.get<std::int64_t>();
      else if (!v.is_string() || !info || !info->ValueOf(v.get<std::string>(), n)) {
        Fail(place, "expected an enum name or number");
      }
      type.setInt(dst, n);
      return;
    }
    case ValueKind::Vec3:
      *static_cast<Vec3*>(dst) = ToVec3(v, place);
      return;
    case ValueKind::Quat:
      *static_cast<Quat*>(dst) = math::Euler(ToVec3(v, place));
      return;
    case ValueKind::Vec2:
      *static_cast<Vec2*>(dst) = ToVec2(v, place);
      return;
    case ValueKind::Vec4:
      *static_cast<Vec4*>(dst) = ToVec4(v, place);
      return;
    case ValueKind::Color:
      *static_cast<Color*>(dst) = ToColor(v, place);
      return;
    // Kinds without a case above stop the load with an error, so a new field kind must be added
    // here before content can set it.
    default:
      Fail(place, "fields of kind " + type.name + " cannot be set on a state behaviour");
  }
}

StateBehaviourEntry ReadBehaviour(const json& b, const std::string& place) {
  CheckKeys(b, place, {"type", "fields"});
  const std::string typeName = ToString(Required(b, "type", place), At(place, "type"));
  const detail::StateBehaviourFactory* f = detail::FindStateBehaviour(typeName);
  if (!f) Fail(At(place, "type"), "unknown state behaviour type \"" + typeName + "\"");
  // The prototype starts from the type's default construction and the file's fields are laid over
  // it, so a field the file leaves out keeps its C++ initial value.
  std::shared_ptr<StateMachineBehaviour> proto = f->create();
  if (const json* fields = Optional(b, "fields")) {
    const std::string fp = At(place, "fields");
    if (!fields->is_object()) Fail(fp, "expected an object");
    // This pass walks the file's keys to catch misspelled ones. The next pass walks the type's
    // fields and would skip an unknown key without a word.
    for (auto it = fields->begin(); it != fields->end(); ++it) {
      if (!f->type->FindField(it.key())) Fail(At(fp, it.key()), "unknown field");
    }
    // record converts the base pointer to the registered type first. With multiple inheritance the
    // two addresses can differ, and field offsets applied to the base pointer would then hit the
    // wrong memory.
    f->type->ForEachField(f->record(proto.get()), [&](const FieldInfo& fi, void* member) {
      if (const json* v = Optional(*fields, fi.name))
        DecodeField(*v, *fi.type, member, At(fp, fi.name));
    });
  }
  // The clone function travels with the prototype, so copying it for an animator needs no registry
  // lookup and no knowledge of the concrete type.
  return {std::move(proto), f->clone};
}

// ---------------------------------------------------------------------------------------------
// Controllers
// ---------------------------------------------------------------------------------------------

AnimatorParameter ReadParameter(const json& p, const std::string& place) {
  CheckKeys(p, place, {"name", "type", "default"});
  AnimatorParameter param;
  param.name = ToString(Required(p, "name", place), At(place, "name"));
  if (param.name.empty()) Fail(At(place, "name"), "empty parameter name");
  const std::string type = ToString(Required(p, "type", place), At(place, "type"));
  const json* d = Optional(p, "default");
  const std::string dp = At(place, "default");
  // Each branch decodes the default as its own type and fills the one matching field. Without a
  // default, a parameter starts at false or zero.
  if (type == "trigger") {
    param.type = AnimatorParameterType::Trigger;
    if (d) param.defaultBool = ToBool(*d, dp);
  } else if (type == "bool") {
    param.type = AnimatorParameterType::Bool;
    if (d) param.defaultBool = ToBool(*d, dp);
  } else if (type == "int") {
    param.type = AnimatorParameterType::Int;
    if (d) param.defaultInt = ToInt(*d, dp);
  } else if (type == "float") {
    param.type = AnimatorParameterType::Float;
    if (d) param.defaultFloat = ToFloat(*d, dp);
  } else {
    Fail(At(place, "type"), "unknown parameter type \"" + type + "\" (trigger, bool, int, float)");
  }
  return param;
}

AnimatorState ReadState(const json& s, const std::string& place) {
  CheckKeys(s, place, {"name", "clip", "speed", "loop", "behaviours"});
  AnimatorState state;
  state.name = ToString(Required(s, "name", place), At(place, "name"));
  // A transition writes "*" for any state, so a state with that name could not be told apart as a
  // source.
  if (state.name.empty() || state.name == "*") Fail(At(place, "name"), "invalid state name");
  // An explicit null counts as no clip, just like leaving the key out.
  if (const json* c = Optional(s, "clip"); c && !c->is_null()) {
    state.clip =
        ReadAsset<AnimationClip>("clip", ToString(*c, At(place, "clip")), At(place, "clip"));
  }
  state.speed = OptFloat(s, "speed", place, 1.f);
  if (state.speed < 0) Fail(At(place, "speed"), "must not be negative");
  // Must follow the clip, whose loop flag is the default here. A looping clip with no "loop" key
  // gives a looping state, "loop": false overrides it, and a state without a clip does not loop by
  // default.
  state.loop = OptBool(s, "loop", place, state.clip && state.clip->loop);
  if (const json* bs = Optional(s, "behaviours")) {
    if (!bs->is_array()) Fail(At(place, "behaviours"), "expected a list");
    for (std::size_t i = 0; i < bs->size(); ++i) {
      state.behaviours.push_back(ReadBehaviour((*bs)[i], At(At(place, "behaviours"), i)));
    }
  }
  return state;
}

// Accepts just the pairs of mode and type that mean something: true for triggers and bools, false
// for bools, greater and less for ints and floats, equals and notEqual for ints. A trigger with
// "false" or a float with "equals" ends in the error.
ConditionMode ReadMode(const json* m, AnimatorParameterType type, const std::string& place) {
  const bool boolish =
      type == AnimatorParameterType::Trigger || type == AnimatorParameterType::Bool;
  // A missing mode means true for a trigger or bool. A number has no such default, because the
  // direction of the comparison would be unknown.
  if (!m) {
    if (!boolish) Fail(place, "missing (greater, less, equals or notEqual)");
    return ConditionMode::True;
  }
  const std::string s = ToString(*m, place);
  if (type == AnimatorParameterType::Trigger && s == "true") return ConditionMode::True;
  if (type == AnimatorParameterType::Bool && s == "true") return ConditionMode::True;
  if (type == AnimatorParameterType::Bool && s == "false") return ConditionMode::False;
  if (!boolish && s == "greater") return ConditionMode::Greater;
  if (!boolish && s == "less") return ConditionMode::Less;
  if (type == AnimatorParameterType::Int && s == "equals") return ConditionMode::Equals;
  if (type == AnimatorParameterType::Int && s == "notEqual") return ConditionMode::NotEqual;
  Fail(place, "mode \"" + s + "\" does not apply to this parameter's type");
}

// Looks the name up in ctrl, so the parameter list must be complete by now. The parameter's type
// then decides which modes are legal and whether a threshold is required or forbidden.
AnimatorCondition ReadCondition(const json& c, const AnimatorController& ctrl,
                                const std::string& place) {
  CheckKeys(c, place, {"parameter", "mode", "threshold"});
  AnimatorCondition cond;
  const std::string name = ToString(Required(c, "parameter", place), At(place, "parameter"));
  cond.parameter = ctrl.FindParameter(name);
  if (cond.parameter < 0) Fail(At(place, "parameter"), "unknown parameter \"" + name + "\"");
  const auto type = ctrl.parameters[static_cast<std::size_t>(cond.parameter)].type;
  cond.mode = ReadMode(Optional(c, "mode"), type, At(place, "mode"));
  const json* t = Optional(c, "threshold");
  const bool numeric = cond.mode != ConditionMode::True && cond.mode != ConditionMode::False;
  if (numeric && !t) Fail(At(place, "threshold"), "missing");
  if (!numeric && t) Fail(At(place, "threshold"), "a bool or trigger condition has no threshold");
  if (t) {
    cond.threshold = type == AnimatorParameterType::Int ? ToInt(*t, At(place, "threshold"))
                                                        : ToFloat(*t, At(place, "threshold"));
  }
  return cond;
}

// Turns a state name into its index. It must run after all states are read, or a valid name of a
// later state would be reported as unknown.
int StateIndex(const AnimatorController& ctrl, const json& v, const std::string& place) {
  const std::string name = ToString(v, place);
  const int i = ctrl.FindState(name);
  if (i < 0) Fail(place, "unknown state \"" + name + "\"");
  return i;
}

AnimatorTransition ReadTransition(const json& t, const AnimatorController& ctrl,
                                  const std::string& place) {
  CheckKeys(
      t, place,
      {"from", "to", "conditions", "hasExitTime", "exitTime", "duration", "canTransitionToSelf"});
  AnimatorTransition tr;
  const json& from = Required(t, "from", place);
  // The string test comes first because get<std::string> on another JSON type throws an error
  // without the place. Anything that is not a string goes on to StateIndex, which reports it with
  // the place.
  tr.from = from.is_string() && from.get<std::string>() == "*"
                ? AnimatorTransition::kAnyState
                : StateIndex(ctrl, from, At(place, "from"));
  tr.to = StateIndex(ctrl, Required(t, "to", place), At(place, "to"));
  if (const json* cs = Optional(t, "conditions")) {
    if (!cs->is_array()) Fail(At(place, "conditions"), "expected a list");
    for (std::size_t i = 0; i < cs->size(); ++i) {
      tr.conditions.push_back(ReadCondition((*cs)[i], ctrl, At(At(place, "conditions"), i)));
    }
  }
  tr.hasExitTime = OptBool(t, "hasExitTime", place, false);
  // Values above 1 are allowed, since normalised time goes on counting loops: 2.5 is halfway
  // through the third pass.
  tr.exitTime = OptFloat(t, "exitTime", place, 1.f);
  if (tr.exitTime < 0) Fail(At(place, "exitTime"), "must not be negative");
  // With 0.25 and a source state 2 seconds long, the fade lasts 0.5 seconds; 0 means no fade.
  tr.duration = OptFloat(t, "duration", place, 0.f);
  if (tr.duration < 0) Fail(At(place, "duration"), "must not be negative");
  // Tests whether the key is present, not its value, so even an explicit true is refused on a
  // transition from a named state.
  if (Optional(t, "canTransitionToSelf") && tr.from != AnimatorTransition::kAnyState) {
    Fail(At(place, "canTransitionToSelf"), "only transitions from any state (\"*\") take this");
  }
  tr.canTransitionToSelf = OptBool(t, "canTransitionToSelf", place, true);
  // With neither, nothing would hold the transition back.
  if (tr.conditions.empty() && !tr.hasExitTime) {
    Fail(place, "a transition needs conditions or an exit time");
  }
  return tr;
}

std::shared_ptr<AnimatorController> ReadGraph(const json& root) {
  CheckKeys(root, "", {"parameters", "states", "defaultState", "transitions"});
  auto ctrl = std::make_shared<AnimatorController>();
  if (const json* ps = Optional(root, "parameters")) {
    if (!ps->is_array()) Fail("parameters", "expected a list");
    for (std::size_t i = 0; i < ps->size(); ++i) {
      AnimatorParameter p = ReadParameter((*ps)[i], At("parameters", i));
      // Checked before the push, so the new entry cannot match itself. Lookup returns the first
      // match, which would leave a second parameter of the same name out of reach.
      if (ctrl->FindParameter(p.name) >= 0) Fail(At(At("parameters", i), "name"), "duplicate");
      ctrl->parameters.push_back(std::move(p));
    }
  }
  const json& states = Required(root, "states", "");
  if (!states.is_array() || states.empty()) Fail("states", "expected a non-empty list");
  for (std::size_t i = 0; i < states.size(); ++i) {
    AnimatorState s = ReadState(states[i], At("states", i));
    if (ctrl->FindState(s.name) >= 0) Fail(At(At("states", i), "name"), "duplicate");
    ctrl->states.push_back(std::move(s));
  }
  // When absent, the index stays 0, which is valid because the state list was just checked to be
  // non-empty.
  if (const json* d = Optional(root, "defaultState")) {
    ctrl->defaultState = StateIndex(*ctrl, *d, "defaultState");
  }
  if (const json* ts = Optional(root, "transitions")) {
    if (!ts->is_array()) Fail("transitions", "expected a list");
    for (std::size_t i = 0; i < ts->size(); ++i) {
      // All states are in place by now, so a transition may lead to a state listed after its
      // source.
      ctrl->transitions.push_back(ReadTransition((*ts)[i], *ctrl, At("transitions", i)));
    }
  }
  return ctrl;
}

// Declared early because the readers form a loop: ReadController, ReadOverrideSet,
// LoadControllerFile, ParseController, and back to ReadController for the base.
std::shared_ptr<AnimatorController> ReadController(const json& root, int overrideDepth);

AssetResult<AnimatorController> ParseController(std::string_view text, std::string_view label,
                                                int overrideDepth) {
  return ReadJson(text, label,
                  [&](const Json& root) { return ReadController(root, overrideDepth); });
}

AssetResult<AnimatorController> LoadControllerFile(std::string_view name, int overrideDepth);

// `overrideDepth` counts the override sets above this one in the load, so sets that name each
// other as their base end in an error instead of unbounded recursion.
std::shared_ptr<AnimatorController> ReadOverrideSet(const json& root, int overrideDepth) {
  CheckKeys(root, "", {"base", "overrides"});
  const std::string baseName = ToString(Required(root, "base", ""), "base");
  // Checked before the base is loaded, since loading it is the step that recurses.
  if (overrideDepth >= kMaxOverrideDepth) Fail("base", "override sets nest too deeply (a cycle?)");
  // The base gets its own loader so that the depth is passed on. The loader registered with
  // Content starts at 0, so going through it would restart the count at each base and a cycle
  // would never reach the limit.
  auto base = ReadAsset<AnimatorController>(
      AnimatorController::kAssetPrefix, baseName, "base",
      [overrideDepth](const std::string& n) { return LoadControllerFile(n, overrideDepth + 1); });
  AnimatorOverride set;
  set.controller = base;
  if (const json* o = Optional(root, "overrides")) {
    if (!o->is_object()) Fail("overrides", "expected an object of clip names");
    for (auto it = o->begin(); it != o->end(); ++it) {
      const std::string place = At("overrides", it.key());
      // Build matches clips by pointer, so this must be the same object that the base's states
      // hold, not an equal copy. A clip that the base does not use is still loaded but replaces
      // nothing.
      auto original = ReadAsset<AnimationClip>("clip", it.key(), place);
      auto replacement = ReadAsset<AnimationClip>("clip", ToString(it.value(), place), place);
      set.Set(std::move(original), std::move(replacement));
    }
  }
  return set.Build();
}

// The presence of "base" alone selects the override form. A file that has both "base" and "states"
// is then refused by the key check in ReadOverrideSet.
std::shared_ptr<AnimatorController> ReadController(const json& root, int overrideDepth) {
  return root.is_object() && root.contains("base") ? ReadOverrideSet(root, overrideDepth)
                                                   : ReadGraph(root);
}

AssetResult<AnimationClip> LoadClipFile(std::string_view name) {
  // Can be static because the clip parser depends on nothing but the text and label.
  static const AssetKind<AnimationClip> kKind{
      "clip", "anim", {{".clip.json", kMaxFileBytes, AsText<AnimationClip>(AnimationClip::Parse)}}};
  return LoadAssetFile(kKind, name);
}

AssetResult<AnimatorController> LoadControllerFile(std::string_view name, int overrideDepth) {
  // Built on each call, unlike the clip kind: its parser captures overrideDepth, and a static
  // would keep the depth of the first call for all later ones.
  const AssetKind<AnimatorController> kind{
      "animator controller",
      "anim",
      {{".controller.json", kMaxFileBytes,
        AsText<AnimatorController>([overrideDepth](std::string_view text, std::string_view label) {
          return ParseController(text, label, overrideDepth);
        })}}};
  return LoadAssetFile(kind, name);
}

// The variable exists so that its initialiser runs at static initialisation and registers both
// loaders. A controller asked for by prefix starts a new chain at depth 0.
[[maybe_unused]] const bool kLoadersRegistered = [] {
  Content::RegisterAssetLoader(AnimationClip::kAssetPrefix, LoadClipFile);
  Content::RegisterAssetLoader(AnimatorController::kAssetPrefix,
                               [](const std::string& n) { return LoadControllerFile(n, 0); });
  return true;
}();

}  // namespace

ORCHARD_REGISTER_TYPE(StateMachineBehaviour, "StateMachineBehaviour")
ORCHARD_REGISTER_TYPE(BlendShapeWeights, "BlendShapeWeights")

Result<std::shared_ptr<AnimationClip>> AnimationClip::Parse(std::string_view text,
                                                            std::string_view label) {
  return ReadJson(text, label, ReadClip);
}

Result<std::shared_ptr<AnimatorController>> AnimatorController::Parse(std::string_view text,
                                                                      std::string_view label) {
  return ParseController(text, label, 0);
}

// ReadGraph also calls this on a half-filled controller to find duplicates. Transitions and
// defaultState keep the returned index, so removing or reordering states afterwards would make
// them point at the wrong state.
int AnimatorController::FindState(std::string_view state) const {
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == state) return static_cast<int>(i);
  }
  return -1;
}

// Conditions store this index, so the order of parameters must stay fixed once transitions are
// read.
int AnimatorController::FindParameter(std::string_view parameter) const {
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (parameters[i].name == parameter) return static_cast<int>(i);
  }
  return -1;
}

// Keeps one entry per original: setting the same original again overwrites its replacement, so the
// last call wins.
void AnimatorOverride::Set(std::shared_ptr<AnimationClip> original,
                           std::shared_ptr<AnimationClip> replacement) {
  for (auto& [from, to] : clips) {
    if (from == original) {
      to = std::move(replacement);
      return;
    }
  }
  clips.emplace_back(std::move(original), std::move(replacement));
}

// Copies the controller's lists but shares the clips and behaviour prototypes they point to, so
// the base stays unchanged. A state keeps its own speed and loop flag even if the new clip's loop
// flag differs. A null replacement leaves the state without a clip.
std::shared_ptr<AnimatorController> AnimatorOverride::Build() const {
  if (!controller) return nullptr;
  auto built = std::make_shared<AnimatorController>(*controller);
  for (AnimatorState& s : built->states) {
    for (const auto& [from, to] : clips) {
      if (s.clip && s.clip == from) {
        s.clip = to;
        // Stopping at the first match keeps replacements from chaining. With A to B and B to A
        // both set, a state playing A ends with B; without the break it would be turned back to A.
        break;
      }
    }
  }
  return built;
}

float BlendShapeWeights::GetWeight(std::string_view shape) const {
  for (const auto& [n, w] : weights_) {
    if (n == shape) return w;
  }
  return 0.f;
}

// A new shape is appended, which may move the list in memory, so references into weights() should
// not be held across this call.
void BlendShapeWeights::SetWeight(std::string_view shape, float weight) {
  for (auto& [n, w] : weights_) {
    if (n == shape) {
      w = weight;
      return;
    }
  }
  weights_.emplace_back(std::string(shape), weight);
}

namespace detail {

// Keyed by the registered name; a second registration under the same name replaces the first.
void RegisterStateBehaviour(const StateBehaviourFactory& factory) {
  Factories()[factory.type->name] = factory;
}

// The pointer stays valid while more types register, because unordered_map does not move its
// elements when it grows.
const StateBehaviourFactory* FindStateBehaviour(std::string_view typeName) {
  auto it = Factories().find(std::string(typeName));
  return it == Factories().end() ? nullptr : &it->second;
}

}  // namespace detail
}  // namespace engine
