// Animator: parameters, the state machine, pose sampling and blending, events, state behaviours;
// and the system that evaluates animators in frame phase 7.
//
// One evaluation: bind (after a controller swap) -> pending Play/CrossFade -> advance the
// playing states -> their events -> finish or start a transition -> blend and write the pose ->
// OnStateUpdate. Game code called back from any step may disable or destroy the animator; every
// step after a callback checks that it still plays.
//
// Sections: binding, parameters, requests / evaluation / the animation system.

#include <algorithm>
#include <cmath>

#include "platform/anim/anim.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"

namespace engine {

ORCHARD_REGISTER_TYPE(Animator, "Animator")

void Animator::Reflect(Reflector<Animator>& r) {
  // Only these settings are reflected. Parameter values and playback progress live in Runtime,
  // which starts again from the controller's defaults.
  r.Field("controller", &Animator::controller);
  r.Field("applyRootMotion", &Animator::applyRootMotion);
  r.Field("speed", &Animator::speed);
}

// Needs at least one key and ascending times. Outside the keyed range the first or last value
// holds, so past these two checks there is a key on each side of time. With keys at 0, 1 and 3,
// time 2 gives i = 2 and u = (2 - 1) / (3 - 1) = 0.5.
Vec4 AnimationTrack::Sample(float time) const {
  if (times.size() == 1 || time <= times.front()) return values.front();
  if (time >= times.back()) return values.back();
  // upper_bound finds the first key strictly later than time, so times[i] is greater than times[i
  // - 1] and the division below cannot be by zero, even where two keys share a time.
  const auto i =
      static_cast<std::size_t>(std::upper_bound(times.begin(), times.end(), time) - times.begin());
  const Vec4& a = values[i - 1];
  const Vec4& b = values[i];
  const float u = (time - times[i - 1]) / (times[i] - times[i - 1]);
  switch (property) {
    // On/off values step: the earlier key holds until the next one is reached.
    case AnimProperty::Active:
      return a;
    case AnimProperty::Rotation: {
      // Keys store a quaternion as x, y, z, w, while the Quat constructor takes w first.
      const Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), u);
      return {q.x, q.y, q.z, q.w};
    }
    default:
      return a + (b - a) * u;
  }
}

namespace {

struct ParamValue {
  bool b = false;
  int i = 0;
  float f = 0;
};

/// One animated property of one object; states' samples accumulate here before the write.
struct Channel {
  std::string path;
  AnimProperty property = AnimProperty::Position;
  std::string blendShape;
  Ref<Transform> target;
  Ref<BlendShapeWeights> shapes;
  Vec4 sum{0};
  float weight = 0;
  float best = -1;
};

// Progress of one state. Times are in clip seconds, already scaled by the state's speed, and are
// not wrapped for looping states, so they also tell which pass over the clip is playing.
struct Playing {
  int state = -1;
  double time = 0;
  double prevTime = 0;
  /// The event and exit-time windows of the first frame include time 0.
  bool fromStart = true;
  /// OnStateUpdate starts the frame after OnStateEnter.
  bool entered = true;
  // Set by Advance and cleared at the end of Run. A state entered after this frame's advance still
  // has it false, so it keeps fromStart for its first real time step.
  bool advanced = false;
};

// A request from CrossFade, held until the next evaluation. The duration is a fraction of the
// state faded from, not seconds.
struct Pending {
  int state = -1;
  float duration = 0;
};

// Added to the index of the first pass, and the last pass is inclusive: starting in pass 3, events
// fire up to pass 67, which is 65 passes.
constexpr long kMaxPassesPerFrame = 64;

// Turns unwrapped state time into a time within the clip. At 2.5 s in a 2 s clip, a looping state
// samples 0.5 and any other holds the end at 2.
float ClipTime(const AnimatorState& s, double time) {
  const double len = s.length();
  if (!s.loop) return static_cast<float>(std::min(time, len));
  return static_cast<float>(std::fmod(time, len));
}

// Converts a fraction of the outgoing state into real seconds: 0.25 of a 2 s clip at speed 2 is
// 0.25 * (2 / 2) = 0.25 s. A speed of zero or less falls back to the plain clip length, which
// avoids dividing by zero.
float FadeSeconds(const AnimatorState& from, float normalizedDuration) {
  const float unit = from.speed > 0 ? from.length() / from.speed : from.length();
  return normalizedDuration * unit;
}

/// True when the exit-time gate is open this frame.
bool ExitTimeReached(const AnimatorState& s, const Playing& p, float exitTime) {
  const double len = s.length();
  const double cur = p.time / len;
  // Here the exit time is a plain threshold: the gate is open in any frame whose time is at or
  // past it. Below 1 on a looping state, it opens only in the frame that crosses the point in some
  // pass.
  if (!s.loop || exitTime >= 1.f) return cur >= exitTime;
  // With exitTime 0.9, prev 1.7 and cur 1.95, k = floor(0.8) + 1 = 1, and 1.9 <= 1.95 opens the
  // gate. If cur were 1.85 it would stay shut.
  const double prev = p.prevTime / len;
  // Crossing k + exitTime for some whole k in (prev, cur], or [prev, cur] on the first frame.
  double k = std::floor(prev - exitTime) + 1;
  // Starting exactly on the exit point counts on the first frame. With exitTime 0 and prev 0, k
  // drops from 1 to 0, so the gate opens at once instead of one full pass later.
  if (p.fromStart && prev - exitTime == std::floor(prev - exitTime)) k -= 1;
  return k + exitTime <= cur;
}

}  // namespace

// Everything one animator keeps while it plays one controller. The vectors run parallel to the
// controller's: params to its parameters, stateChannels and behaviours to its states. Holding ctrl
// keeps the controller alive for the references taken from it, even after the animator's own field
// is changed.
struct Animator::Runtime {
  std::shared_ptr<AnimatorController> ctrl;
  std::vector<ParamValue> params;
  // Tracks of different states that drive the same property of the same object share one channel,
  // which is what lets a fade blend them.
  std::vector<Channel> channels;
  /// Per state: the channel of each track of its clip.
  std::vector<std::vector<int>> stateChannels;
  /// Per state: this animator's copies of its behaviours.
  std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours;
  Playing cur;
  // Meaningful only while inTransition is set; Finish moves it into cur.
  Playing next;
  bool inTransition = false;
  // Counted in evaluation time, not scaled by the speed of either state.
  float fadeElapsed = 0;
  float fadeSeconds = 0;
  bool started = false;
  bool channelsResolved = false;
  // Holds one request, so a later Play or CrossFade replaces an earlier one that has not been
  // applied.
  std::optional<Pending> pending;
  std::vector<std::string> warned;

  explicit Runtime(std::shared_ptr<AnimatorController> c) : ctrl(std::move(c)) {
    for (const AnimatorParameter& p : ctrl->parameters) {
      params.push_back({p.defaultBool, p.defaultInt, p.defaultFloat});
    }
    for (const AnimatorState& s : ctrl->states) {
      std::vector<int> map;
      if (s.clip) {
        for (const AnimationTrack& t : s.clip->tracks) map.push_back(ChannelFor(t));
      }
      // A state without a clip gets an empty map, which keeps the indices in step with the
      // controller's states.
      stateChannels.push_back(std::move(map));
      auto& copies = behaviours.emplace_back();
      // Each animator gets its own clones, so behaviours that keep data do not share it between
      // animators using the same controller.
      for (const StateBehaviourEntry& e : s.behaviours) copies.push_back(e.clone(*e.prototype));
    }
  }

  // Finds or adds the channel for a track. It returns an index because a pointer would dangle when
  // channels grows.
  int ChannelFor(const AnimationTrack& t) {
    for (std::size_t i = 0; i < channels.size(); ++i) {
      const Channel& c = channels[i];
      if (c.property == t.property && c.path == t.path && c.blendShape == t.blendShape) {
        return static_cast<int>(i);
      }
    }
    Channel c;
    c.path = t.path;
    c.property = t.property;
    c.blendShape = t.blendShape;
    channels.push_back(std::move(c));
    return static_cast<int>(channels.size() - 1);
  }

  // Looks up the scene objects behind the channels; an empty path means the animator's own object.
  // A path that finds nothing leaves a null target, which Write skips, and it is not looked up
  // again until Rebind clears the flag.
  void Resolve(GameObject& owner) {
    for (Channel& c : channels) {
      Transform* t = c.path.empty() ? owner.transform() : owner.transform()->Find(c.path);
      c.target = Ref<Transform>(t);
      c.shapes = Ref<BlendShapeWeights>();
      if (t && c.property == AnimProperty::BlendShape) {
        GameObject* go = t->gameObject();
        auto* shapes = go->GetComponent<BlendShapeWeights>();
        // The component is added when absent, so that Write has somewhere to put the weights.
        c.shapes = Ref<BlendShapeWeights>(shapes ? shapes : go->AddComponent<BlendShapeWeights>());
      }
    }
    channelsResolved = true;
  }

  const AnimatorState& State(int i) const { return ctrl->states[static_cast<std::size_t>(i)]; }

  StateInfo Info(const Playing& p) const {
    if (p.state < 0) return {};
    const AnimatorState& s = State(p.state);
    // The normalized time is not wrapped: 5 s into a looping 2 s state reports 2.5.
    return {s.name, static_cast<float>(p.time / s.length()), s.length(), s.speed, s.loop};
  }

  // Bool and Trigger parameters both live in b. Numbers are compared as double, which represents
  // every int exactly, where float would round large ones.
  bool Holds(const AnimatorCondition& c) const {
    const ParamValue& v = params[static_cast<std::size_t>(c.parameter)];
    const bool isInt =
        ctrl->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Int;
    const double n = isInt ? static_cast<double>(v.i) : static_cast<double>(v.f);
    switch (c.mode) {
      case ConditionMode::True:
        return v.b;
      case ConditionMode::False:
        return !v.b;
      case ConditionMode::Greater:
        return n > c.threshold;
      case ConditionMode::Less:
        return n < c.threshold;
      case ConditionMode::Equals:
        return n == c.threshold;
      case ConditionMode::NotEqual:
        return n != c.threshold;
    }
    return false;
  }

  bool Passes(const AnimatorTransition& t) const {
    if (t.hasExitTime && !ExitTimeReached(State(cur.state), cur, t.exitTime)) return false;
    // An empty condition list passes, so a transition with only an exit time fires when its gate
    // opens, and one with neither fires at the first check.
    return std::all_of(t.conditions.begin(), t.conditions.end(),
                       [this](const AnimatorCondition& c) { return Holds(c); });
  }

  // Clears just the triggers named by the transition taken. Other triggers that are set stay set
  // until a transition uses them or ResetTrigger clears them.
  void ConsumeTriggers(const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions) {
      const auto i = static_cast<std::size_t>(c.parameter);
      if (ctrl->parameters[i].type == AnimatorParameterType::Trigger) params[i].b = false;
    }
  }

  // Any-state transitions come before those of the current state; within each group the first
  // match in controller order wins.
  const AnimatorTransition* FindTransition() const {
    for (const AnimatorTransition& t : ctrl->transitions) {
      if (t.from != AnimatorTransition::kAnyState) continue;
      // Without this check, an any-state transition whose conditions stay true would keep
      // restarting its own target.
      if (!t.canTransitionToSelf && t.to == cur.state) continue;
      if (Passes(t)) return &t;
    }
    for (const AnimatorTransition& t : ctrl->transitions) {
      if (t.from == cur.state && Passes(t)) return &t;
    }
    return nullptr;
  }
};

Animator::Animator() = default;
// Defined here because Runtime is complete only in this file, and the unique_ptr that owns it
// needs the full type to delete it.
Animator::~Animator() = default;

// ---------------------------------------------------------------------------------------------
// Binding, parameters, requests
// ---------------------------------------------------------------------------------------------

void Animator::Retire() const {
  // Evaluation holds a reference to the runtime it runs on. When a callback changes the
  // controller, that runtime is parked in retired_ until Evaluate ends. Only the first one dropped
  // is kept, since later ones were made after the run began.
  if (evaluating_ && !retired_) retired_ = std::move(rt_);
  rt_.reset();
}

// Creates the runtime on first use, and replaces it when the controller pointer has changed,
// however the field was set. A new runtime starts with default parameters, no pending request and
// the default state not yet entered. Returns null without a controller or without states.
Animator::Runtime* Animator::Bound() const {
  if (!controller || controller->states.empty()) {
    Retire();
    return nullptr;
  }
  if (!rt_ || rt_->ctrl != controller) {
    Retire();
    rt_ = std::make_unique<Runtime>(controller);
  }
  return rt_.get();
}

// Logs each key once per runtime, so a call repeated every frame does not flood the log. A new
// controller starts with a clean list.
void Animator::Warn(const std::string& key, const std::string& text) const {
  Runtime* rt = rt_.get();
  if (rt && std::find(rt->warned.begin(), rt->warned.end(), key) != rt->warned.end()) return;
  if (rt) rt->warned.push_back(key);
  const GameObject* go = gameObject();
  Log::Warning("Animator on '{}': {}", go ? go->name : std::string(), text);
}

// The getters use this too. Types must match exactly, with one exception: Bool access also accepts
// a Trigger. SetTrigger on a Bool is refused, as is GetFloat on an Int. On failure it warns and
// returns null, so setters do nothing and getters return false or zero.
Animator::Runtime* Animator::BoundForWrite(std::string_view parameter,
                                           AnimatorParameterType type) const {
  Runtime* rt = Bound();
  if (!rt) return nullptr;
  const int i = rt->ctrl->FindParameter(parameter);
  if (i < 0) {
    Warn("p:" + std::string(parameter), "no parameter \"" + std::string(parameter) + "\"");
    return nullptr;
  }
  const AnimatorParameterType actual = rt->ctrl->parameters[static_cast<std::size_t>(i)].type;
  const bool boolish = [](AnimatorParameterType t) {
    return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
  }(actual);
  const bool wantBoolish =
      type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
  if (actual != type && !(boolish && wantBoolish && type == AnimatorParameterType::Bool)) {
    Warn("t:" + std::string(parameter),
         "parameter \"" + std::string(parameter) + "\" has another type");
    return nullptr;
  }
  return rt;
}

void Animator::SetController(std::shared_ptr<AnimatorController> c) { controller = std::move(c); }

void Animator::Rebind() {
  // Only the lookup of targets is redone, at the next evaluation; states, parameters and fades
  // carry on.
  if (rt_) rt_->channelsResolved = false;
}

void Animator::SetTrigger(std::string_view name) {
  if (Runtime* rt = BoundForWrite(name, AnimatorParameterType::Trigger)) {
    // The second lookup cannot fail, because BoundForWrite returns a runtime only after finding
    // the name.
    rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].b = true;
  }
}

void Animator::ResetTrigger(std::string_view name) {
  if (Runtime* rt = BoundForWrite(name, AnimatorParameterType::Trigger)) {
    rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].b = false;
  }
}

void Animator::SetBool(std::string_view name, bool value) {
  if (Runtime* rt = BoundForWrite(name, AnimatorParameterType::Bool)) {
    rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].b = value;
  }
}

bool Animator::GetBool(std::string_view name) const {
  Runtime* rt = BoundForWrite(name, AnimatorParameterType::Bool);
  return rt && rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].b;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Runtime* rt = BoundForWrite(name, AnimatorParameterType::Int)) {
    rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].i = value;
  }
}

int Animator::GetInteger(std::string_view name) const {
  Runtime* rt = BoundForWrite(name, AnimatorParameterType::Int);
  return rt ? rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].i : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Runtime* rt = BoundForWrite(name, AnimatorParameterType::Float)) {
    rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].f = value;
  }
}

float Animator::GetFloat(std::string_view name) const {
  Runtime* rt = BoundForWrite(name, AnimatorParameterType::Float);
  return rt ? rt->params[static_cast<std::size_t>(rt->ctrl->FindParameter(name))].f : 0.f;
}

// A zero duration makes Begin switch without a fade.
void Animator::Play(std::string_view state) { CrossFade(state, 0.f); }

// Only records the request; nothing changes until the next evaluation. On an animator that has not
// started, the default state is still entered first, then left for the requested one. Negative
// durations count as zero.
void Animator::CrossFade(std::string_view state, float normalizedDuration) {
  Runtime* rt = Bound();
  if (!rt) return;
  const int i = rt->ctrl->FindState(state);
  if (i < 0) {
    Warn("s:" + std::string(state), "no state \"" + std::string(state) + "\"");
    return;
  }
  rt->pending = Pending{i, std::max(0.f, normalizedDuration)};
}

StateInfo Animator::GetCurrentStateInfo() const {
  Runtime* rt = Bound();
  return rt ? rt->Info(rt->cur) : StateInfo{};
}

StateInfo Animator::GetNextStateInfo() const {
  Runtime* rt = Bound();
  return rt && rt->inTransition ? rt->Info(rt->next) : StateInfo{};
}

std::string_view Animator::GetCurrentStateName() const { return GetCurrentStateInfo().name; }

bool Animator::IsInTransition() const {
  Runtime* rt = Bound();
  return rt && rt->inTransition;
}

void Animator::OnEnable() { Engine::Current().System<AnimatorSystem>().Add(*this); }

void Animator::OnDisable() {
  // At shutdown the engine or its animation system may already be gone, and then there is nothing
  // to unregister from.
  if (!Engine::HasCurrent()) return;
  if (auto* s = Engine::Current().FindSystem<AnimatorSystem>()) s->Remove(*this);
}

// ---------------------------------------------------------------------------------------------
// Evaluation
// ---------------------------------------------------------------------------------------------

namespace {

// One run over one runtime. Callbacks may disable, destroy or rebind the animator, so each step
// that follows them asks Alive before going on.
class Evaluation {
 public:
  Evaluation(Animator& a, Animator::Runtime& rt) : a_(a), self_(&a), rt_(rt) {}

  // self_ must be tested first, as a_ may not be read once the animator is destroyed. A changed
  // controller also ends the run, since rt_ then belongs to the old one.
  bool Alive() const { return self_ && a_.isActiveAndEnabled() && a_.controller == rt_.ctrl; }

  void Enter(Playing& p, int state) {
    // The record is reset before the callbacks, so queries made from OnStateEnter already see the
    // new state at time 0.
    p = Playing{state, 0, 0, true, true, false};
    const StateInfo info = rt_.Info(p);
    for (auto& b : rt_.behaviours[static_cast<std::size_t>(state)]) {
      if (!Alive()) return;
      b->OnStateEnter(a_, info);
    }
  }

  void Exit(const Playing& p) {
    const StateInfo info = rt_.Info(p);
    for (auto& b : rt_.behaviours[static_cast<std::size_t>(p.state)]) {
      if (!Alive()) return;
      b->OnStateExit(a_, info);
    }
  }

  /// Fades from the current state into `to`; a zero length switches at once.
  void Begin(int to, float normalizedDuration) {
    const float seconds = FadeSeconds(rt_.State(rt_.cur.state), normalizedDuration);
    if (seconds <= 0) {
      // Copied because Enter overwrites cur. OnStateExit runs while the old state is still
      // current, and OnStateEnter after the switch.
      const Playing old = rt_.cur;
      Exit(old);
      if (Alive()) Enter(rt_.cur, to);
      return;
    }
    // Set before Enter so that OnStateEnter sees the transition as running. Callers make sure no
    // other fade is in progress: ApplyPending finishes one first, and Run looks for transitions
    // only outside a fade.
    rt_.inTransition = true;
    rt_.fadeElapsed = 0;
    rt_.fadeSeconds = seconds;
    Enter(rt_.next, to);
  }

  // The target takes over with the time it gained during the fade, so its clip does not jump.
  // OnStateExit comes last and sees the new state as current.
  void Finish() {
    const Playing old = rt_.cur;
    rt_.cur = rt_.next;
    rt_.next = Playing{};
    rt_.inTransition = false;
    Exit(old);
  }

  void ApplyPending() {
    const Pending p = *rt_.pending;
    // Cleared before any callback runs, so a request made from one is kept for the next evaluation
    // instead of being wiped.
    rt_.pending.reset();
    // A new request cuts a running fade short: its target becomes the state faded from.
    if (rt_.inTransition) Finish();
    if (Alive()) Begin(p.state, p.duration);
  }

  void Advance(Playing& p, float dt) {
    p.advanced = true;
    p.prevTime = p.time;
    p.time += static_cast<double>(dt) * rt_.State(p.state).speed;
  }

  // Fires events in the window (prevTime, time], plus the start on the first frame, so adjoining
  // frames neither repeat nor drop one. When time does not move forward, nothing fires.
  void FireEvents(Playing& p) {
    const AnimatorState& s = rt_.State(p.state);
    if (!s.clip || s.clip->events.empty() || p.time <= p.prevTime) return;
    const double len = s.length();
    // Whole passes over the clip: events at k * len + t for t in the window.
    const double from = p.prevTime, to = s.loop ? p.time : std::min(p.time, len);
    // In a looping 2 s clip going from 1.8 to 2.6, passes 0 and 1 are checked. An event at 0.5 is
    // outside the window in pass 0 and fires in pass 1, at 2.5.
    const auto firstLoop = static_cast<long>(std::floor(from / len));
    // A huge frame over a tiny looping clip fires a bounded number of passes, not millions.
    const auto lastLoop =
        s.loop ? std::min(static_cast<long>(std::floor(to / len)), firstLoop + kMaxPassesPerFrame)
               : 0;
    for (long k = s.loop ? firstLoop : 0; k <= lastLoop; ++k) {
      for (const AnimationEvent& e : s.clip->events) {
        const double at = static_cast<double>(k) * len + e.time;
        const bool inWindow = (at > from || (p.fromStart && at >= from)) && at <= to;
        if (!inWindow) continue;
        Dispatch(e);
        if (!Alive()) return;
      }
    }
  }

  void Dispatch(const AnimationEvent& e) {
    // Receivers are gathered before any is called, because a called method may add or remove
    // components while the list is being walked. The Ref lets the loop below skip one that has
    // gone in the meantime.
    std::vector<Ref<Behaviour>> receivers;
    std::vector<const MethodInfo*> methods;
    for (Component* c : a_.gameObject()->components()) {
      auto* b = dynamic_cast<Behaviour*>(c);
      const TypeInfo* type = c->GetTypeInfo();
      const MethodInfo* m = b && type ? type->FindMethod(e.method) : nullptr;
      if (!m) continue;
      receivers.emplace_back(b);
      methods.push_back(m);
    }
    if (receivers.empty()) {
      WarnOnce("e:" + e.method, "no behaviour receives animation event \"" + e.method + "\"");
      return;
    }
    for (std::size_t i = 0; i < receivers.size(); ++i) {
      Behaviour* b = receivers[i].Get();
      if (!b) continue;
      methods[i]->call(*b, ArgumentFor(e, methods[i]->arg));
    }
  }

  static ArgValue ArgumentFor(const AnimationEvent& e, ArgKind kind) {
    // An argument carried by the event is passed as it is, without conversion to the method's
    // kind.
    if (!std::holds_alternative<std::monostate>(e.argument)) return e.argument;
    // A method that takes an argument gets the kind's zero when the event carries none.
    switch (kind) {
      case ArgKind::Bool:
        return false;
      case ArgKind::Int:
        return 0;
      case ArgKind::Float:
        return 0.f;
      case ArgKind::String:
        return std::string();
      default:
        return {};
    }
  }

  // Shares the warned list with Animator::Warn, but uses the runtime being run, which may no
  // longer be the animator's own after a callback.
  void WarnOnce(const std::string& key, const std::string& text) {
    if (std::find(rt_.warned.begin(), rt_.warned.end(), key) != rt_.warned.end()) return;
    rt_.warned.push_back(key);
    Log::Warning("Animator on '{}': {}", a_.gameObject()->name, text);
  }

  // Adds one state's weighted samples to its channels. Blending position 0 at weight 0.75 with 10
  // at 0.25 gives sum 2.5 and weight 1. A channel driven by just one of two fading states still
  // gets its full value, because Write divides by the weight collected.
  void Accumulate(const Playing& p, float w) {
    const AnimatorState& s = rt_.State(p.state);
    if (!s.clip || w <= 0) return;
    const float t = ClipTime(s, p.time);
    const auto& map = rt_.stateChannels[static_cast<std::size_t>(p.state)];
    for (std::size_t i = 0; i < map.size(); ++i) {
      Channel& c = rt_.channels[static_cast<std::size_t>(map[i])];
      Vec4 v = s.clip->tracks[i].Sample(t);
      if (c.property == AnimProperty::Active) {
        // On/off values are not mixed: the heavier state wins. On a tie the first one added, the
        // current state, keeps it.
        if (w > c.best) c.best = w, c.sum = v;
        c.weight += w;
        continue;
      }
      // q and -q are the same rotation. Flipping to the same side keeps the two samples from
      // cancelling in the sum.
      if (c.property == AnimProperty::Rotation && glm::dot(c.sum, v) < 0) v = -v;
      c.sum += v * w;
      c.weight += w;
    }
  }

  void Write() {
    for (Channel& c : rt_.channels) {
      // No playing state drives this property, so it keeps the value it has.
      if (c.weight <= 0) continue;
      const Vec4 v = c.property == AnimProperty::Active ? c.sum : c.sum / c.weight;
      // Reset before the target check; otherwise a channel without a target would go on collecting
      // from frame to frame.
      c.sum = Vec4(0);
      c.weight = 0;
      c.best = -1;
      Transform* t = c.target.Get();
      if (!t) continue;
      switch (c.property) {
        case AnimProperty::Position:
          t->SetLocalPosition(Vec3(v));
          break;
        case AnimProperty::Scale:
          t->SetLocalScale(Vec3(v));
          break;
        case AnimProperty::Rotation:
          // A weighted sum of unit quaternions is generally shorter than one, so it has to be
          // normalized.
          t->SetLocalRotation(glm::normalize(Quat(v.w, v.x, v.y, v.z)));
          break;
        case AnimProperty::BlendShape:
          if (auto* s = c.shapes.Get()) s->SetWeight(c.blendShape, v.x);
          break;
        case AnimProperty::Active:
          t->gameObject()->SetActive(v.x > 0.5f);
          break;
      }
    }
  }

  void UpdateBehaviours(Playing& p) {
    if (p.state < 0) return;
    // The frame of entry only uses up the flag.
    if (p.entered) {
      p.entered = false;
      return;
    }
    const StateInfo info = rt_.Info(p);
    for (auto& b : rt_.behaviours[static_cast<std::size_t>(p.state)]) {
      if (!Alive()) return;
      b->OnStateUpdate(a_, info);
    }
  }

  void Run(float dt) {
    if (!rt_.started) {
      rt_.started = true;
      Enter(rt_.cur, rt_.ctrl->defaultState);
    }
    // Applied before time advances, so the requested state plays from this frame on.
    if (Alive() && rt_.pending) ApplyPending();
    if (!Alive()) return;
    Advance(rt_.cur, dt);
    if (rt_.inTransition) {
      Advance(rt_.next, dt);
      rt_.fadeElapsed += dt;
    }
    FireEvents(rt_.cur);
    if (Alive() && rt_.inTransition) FireEvents(rt_.next);
    if (!Alive()) return;
    // Transitions are not searched during a fade or in the frame that ends one; only a pending
    // request can cut a fade short.
    if (rt_.inTransition && rt_.fadeElapsed >= rt_.fadeSeconds) {
      Finish();
    } else if (!rt_.inTransition) {
      if (const AnimatorTransition* t = rt_.FindTransition()) {
        // Consumed before Begin, so a trigger set again from OnStateExit or OnStateEnter survives.
        rt_.ConsumeTriggers(*t);
        Begin(t->to, t->duration);
      }
    }
    if (!Alive()) return;
    // The share of the incoming state: 0.1 s into a 0.4 s fade gives 0.25. A fade begun in this
    // frame gives 0, so the old state still makes up the whole pose.
    const float w = rt_.inTransition ? std::clamp(rt_.fadeElapsed / rt_.fadeSeconds, 0.f, 1.f) : 0;
    Accumulate(rt_.cur, 1.f - w);
    if (rt_.inTransition) Accumulate(rt_.next, w);
    Write();
    for (Playing* p : {&rt_.cur, &rt_.next}) {
      if (p->advanced) p->fromStart = p->advanced = false;
    }
    // Write can switch objects off, including the animator's own.
    if (!Alive()) return;
    UpdateBehaviours(rt_.cur);
    if (Alive() && rt_.inTransition) UpdateBehaviours(rt_.next);
  }

 private:
  Animator& a_;
  Ref<Animator> self_;
  Animator::Runtime& rt_;
};

}  // namespace

void Animator::Evaluate(float deltaTime) {
  Runtime* rt = Bound();
  if (!rt || !isActiveAndEnabled()) return;
  if (!rt->channelsResolved) rt->Resolve(*gameObject());
  // The run may destroy this object, so no member may be touched afterwards until self has been
  // checked.
  Ref<Animator> self(this);
  evaluating_ = true;
  // A negative speed counts as zero. Time then stands still, but transitions, the pose and
  // OnStateUpdate are still processed.
  Evaluation(*this, *rt).Run(deltaTime * std::max(0.f, speed));
  if (!self) return;
  evaluating_ = false;
  retired_.reset();
}

// ---------------------------------------------------------------------------------------------
// The animation system
// ---------------------------------------------------------------------------------------------

void AnimatorSystem::Add(Animator& a) {
  // systemSlot_ is the animator's index in items_, and negative means not registered, so adding
  // twice has no effect.
  if (a.systemSlot_ >= 0) return;
  a.systemSlot_ = static_cast<std::int32_t>(items_.size());
  items_.push_back(&a);
}

void AnimatorSystem::Remove(Animator& a) {
  if (a.systemSlot_ < 0) return;
  // The slot is emptied, not erased, so a running pass keeps its indices. The holes are closed at
  // once when no pass is running, otherwise after it.
  items_[static_cast<std::size_t>(a.systemSlot_)] = nullptr;
  a.systemSlot_ = -1;
  ++holes_;
  if (!iterating_) Compact();
}

// Closes the holes in place, keeps the order and gives each animator its new slot. n never gets
// ahead of the element being read, so no entry is overwritten before it is moved.
void AnimatorSystem::Compact() {
  if (holes_ == 0) return;
  std::size_t n = 0;
  for (Animator* a : items_) {
    if (!a) continue;
    a->systemSlot_ = static_cast<std::int32_t>(n);
    items_[n++] = a;
  }
  items_.resize(n);
  holes_ = 0;
}

void AnimatorSystem::Animate() {
  const float dt = Time::deltaTime;
  ++iterating_;
  // Animators enabled by a callback during this pass start next frame.
  const std::size_t n = items_.size();
  for (std::size_t i = 0; i < n; ++i) {
    // Read by index each time, because a callback may grow items_ and move its storage. A null is
    // an animator removed during this pass; if it was added again, its new slot lies beyond n.
    if (Animator* a = items_[i]) a->Evaluate(dt);
  }
  --iterating_;
  Compact();
}

}  // namespace engine
