#pragma once
// Animation: clips ("clip:Name", content/anim/<Name>.clip.json), animator controllers
// ("anim:Name", content/anim/<Name>.controller.json), the Animator component that plays them in
// frame phase 7, animation events and state behaviours. The file formats are described at the top
// of anim_content.cpp.
//
// Sections: blend-shape weights | clips | controllers | state behaviours | override sets |
// Animator | the animation system.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/event/event.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/result.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/math.h"

namespace engine {

class Animator;

// ---------------------------------------------------------------------------------------------
// Blend-shape weights
// ---------------------------------------------------------------------------------------------

/// Blend-shape weights by shape name. Animators write them (adding this component to the keyed
/// object when it has none); the renderer reads them once it exists.
class BlendShapeWeights : public Component {
 public:
  /// 0 for a shape never set.
  float GetWeight(std::string_view shape) const;
  void SetWeight(std::string_view shape, float weight);
  const std::vector<std::pair<std::string, float>>& weights() const { return weights_; }

 private:
  std::vector<std::pair<std::string, float>> weights_;
};

// ---------------------------------------------------------------------------------------------
// Clips
// ---------------------------------------------------------------------------------------------

enum class AnimProperty : std::uint8_t { Position, Rotation, Scale, Active, BlendShape };

struct AnimationTrack {
  /// Child path below the animator's object ("" is the object itself, "Hand/Finger" a descendant).
  std::string path;
  AnimProperty property = AnimProperty::Position;
  /// Shape name of a BlendShape track.
  std::string blendShape;
  /// Strictly increasing key times in [0, duration].
  std::vector<float> times;
  /// Position and scale in xyz; rotation as a quaternion (x, y, z, w), neighbours on the same
  /// hemisphere; active (0 or 1) and weights in x.
  std::vector<Vec4> values;

  /// Linear between keys (rotation: slerp; active: holds the earlier key), clamped at the ends.
  Vec4 Sample(float time) const;
};

struct AnimationEvent {
  float time = 0;
  std::string method;
  /// Empty, int, float or string.
  ArgValue argument;
};

class AnimationClip {
 public:
  static constexpr const char* kAssetPrefix = "clip";

  std::string name;
  /// Seconds, > 0.
  float duration = 1;
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  /// Sorted by time.
  std::vector<AnimationEvent> events;

  /// Reads clip text; an error names `label` and the place.
  static Result<std::shared_ptr<AnimationClip>> Parse(std::string_view text,
                                                      std::string_view label);
};

// ---------------------------------------------------------------------------------------------
// Controllers
// ---------------------------------------------------------------------------------------------

enum class AnimatorParameterType : std::uint8_t { Trigger, Bool, Int, Float };

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  bool defaultBool = false;
  int defaultInt = 0;
  float defaultFloat = 0;
};

/// True: trigger set / bool true. False: bool false. The rest compare int or float parameters
/// with the threshold (Equals and NotEqual: int only).
enum class ConditionMode : std::uint8_t { True, False, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  int parameter = 0;
  ConditionMode mode = ConditionMode::True;
  double threshold = 0;
};

class StateMachineBehaviour;

struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  /// A state index, or kAnyState.
  int from = kAnyState;
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  /// Normalised. Below 1 on a looping state it gates once per loop; otherwise it stays open once
  /// reached.
  float exitTime = 1;
  /// Cross-fade length, normalised to the source state's length.
  float duration = 0;
  /// Any-state transitions only: whether they may fire while already in their target state.
  bool canTransitionToSelf = true;
};

/// A state behaviour as the controller holds it: a prototype with its content fields, and how to
/// copy it (each animator plays its own copies).
struct StateBehaviourEntry {
  std::shared_ptr<const StateMachineBehaviour> prototype;
  std::unique_ptr<StateMachineBehaviour> (*clone)(const StateMachineBehaviour&) = nullptr;
};

struct AnimatorState {
  std::string name;
  /// May be null: an empty state lasts one second and keys nothing.
  std::shared_ptr<AnimationClip> clip;
  float speed = 1;
  bool loop = false;
  std::vector<StateBehaviourEntry> behaviours;

  float length() const { return clip ? clip->duration : 1.f; }
};

class AnimatorController {
 public:
  static constexpr const char* kAssetPrefix = "anim";

  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  /// -1 when absent.
  int FindState(std::string_view state) const;
  int FindParameter(std::string_view parameter) const;

  /// Reads controller text; clips and override bases load through Content ("clip:", "anim:").
  static Result<std::shared_ptr<AnimatorController>> Parse(std::string_view text,
                                                           std::string_view label);
};

// ---------------------------------------------------------------------------------------------
// State behaviours
// ---------------------------------------------------------------------------------------------

struct StateInfo {
  /// Valid during the call that hands it out, and while the controller lives.
  std::string_view name;
  /// Seconds in the state / length; the integer part counts the loops.
  float normalizedTime = 0;
  float length = 0;
  float speed = 1;
  bool loop = false;
  bool IsName(std::string_view n) const { return name == n; }
};

/// Code attached to a controller state. Not a component: each animator gets its own instance,
/// copied from the controller's prototype (whose fields the content file set). Derived types
/// must be copyable and registered with ORCHARD_REGISTER_STATE_BEHAVIOUR; their Reflect lists
/// the fields content may set (bool, numbers, strings, enums, vectors, quaternions, colours).
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  /// When the state starts (at the beginning of a cross-fade into it).
  virtual void OnStateEnter(Animator&, const StateInfo&) {}
  /// Each later frame while the state plays (including while fading in or out).
  virtual void OnStateUpdate(Animator&, const StateInfo&) {}
  /// When the state stops (at the end of a cross-fade out of it).
  virtual void OnStateExit(Animator&, const StateInfo&) {}
};

namespace detail {

struct StateBehaviourFactory {
  const TypeInfo* type = nullptr;
  std::unique_ptr<StateMachineBehaviour> (*create)() = nullptr;
  std::unique_ptr<StateMachineBehaviour> (*clone)(const StateMachineBehaviour&) = nullptr;
  /// From the base to the registered type, for walking its fields.
  void* (*record)(StateMachineBehaviour*) = nullptr;
};

void RegisterStateBehaviour(const StateBehaviourFactory& factory);
/// Null when no state behaviour was registered under `typeName`.
const StateBehaviourFactory* FindStateBehaviour(std::string_view typeName);

template <class T>
struct StateBehaviourRegistrar {
  static_assert(std::is_base_of_v<StateMachineBehaviour, T> && std::is_copy_constructible_v<T>);
  explicit StateBehaviourRegistrar(const char* name) {
    StateBehaviourFactory f;
    f.type = &BuildTypeInfo<T>(name);
    f.create = []() -> std::unique_ptr<StateMachineBehaviour> { return std::make_unique<T>(); };
    f.clone = [](const StateMachineBehaviour& p) -> std::unique_ptr<StateMachineBehaviour> {
      return std::make_unique<T>(static_cast<const T&>(p));
    };
    f.record = [](StateMachineBehaviour* p) -> void* { return static_cast<T*>(p); };
    RegisterStateBehaviour(f);
  }
};

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Override sets
// ---------------------------------------------------------------------------------------------

/// Clip-for-clip replacements over a base controller.
class AnimatorOverride {
 public:
  std::shared_ptr<AnimatorController> controller;
  std::vector<std::pair<std::shared_ptr<AnimationClip>, std::shared_ptr<AnimationClip>>> clips;

  void Set(std::shared_ptr<AnimationClip> original, std::shared_ptr<AnimationClip> replacement);
  /// A new controller: the base's graph with the replaced clips. Null without a base.
  std::shared_ptr<AnimatorController> Build() const;
};

// ---------------------------------------------------------------------------------------------
// Animator
// ---------------------------------------------------------------------------------------------

/// Plays a controller on its object's hierarchy. While enabled it rewrites every transform its
/// clips key each frame; disabled, it writes nothing and fires nothing, and keeps its state.
/// Child paths are resolved when the controller binds (first frame after a swap, or Rebind()).
class Animator : public Behaviour {
 public:
  Animator();
  ~Animator() override;

  std::shared_ptr<AnimatorController> controller;
  /// Accepted for content; root motion is not extracted (clips key the root like any object).
  bool applyRootMotion = false;
  float speed = 1;

  static void Reflect(Reflector<Animator>& r);

  /// A swap restarts from the default state at the next frame the animator plays.
  void SetController(std::shared_ptr<AnimatorController> c);
  void SetOverride(const AnimatorOverride& overrides) { SetController(overrides.Build()); }
  /// Looks the child paths up again (after building the hierarchy under an animator).
  void Rebind();

  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  float GetFloat(std::string_view name) const;

  /// Both take effect at the animator's next evaluation. Play restarts `state` at once;
  /// CrossFade blends into it over `normalizedDuration` of the current state's length.
  void Play(std::string_view state);
  void CrossFade(std::string_view state, float normalizedDuration);

  StateInfo GetCurrentStateInfo() const;
  /// The state being faded into; empty name when not in a transition.
  StateInfo GetNextStateInfo() const;
  std::string_view GetCurrentStateName() const;
  bool IsName(std::string_view state) const { return GetCurrentStateName() == state; }
  float normalizedTime() const { return GetCurrentStateInfo().normalizedTime; }
  bool IsInTransition() const;

  void OnEnable() override;
  void OnDisable() override;

  /// Phase 7, from the animation system: advances by `deltaTime` x speed.
  void Evaluate(float deltaTime);

  /// The playing state of one controller (private to animator.cpp).
  struct Runtime;

 private:
  friend class AnimatorSystem;
  Runtime* Bound() const;
  Runtime* BoundForWrite(std::string_view parameter, AnimatorParameterType type) const;
  void Retire() const;
  void Warn(const std::string& key, const std::string& text) const;

  mutable std::unique_ptr<Runtime> rt_;
  // A swap from a callback must not free the runtime being evaluated: it waits here.
  mutable std::unique_ptr<Runtime> retired_;
  bool evaluating_ = false;
  std::int32_t systemSlot_ = -1;
};

// ---------------------------------------------------------------------------------------------
// The animation system
// ---------------------------------------------------------------------------------------------

/// Evaluates every enabled animator in phase 7, in the order they were enabled.
class AnimatorSystem final : public EngineSystem {
 public:
  static constexpr int kOrder = 0;
  void Animate() override;
  void Add(Animator& a);
  void Remove(Animator& a);
  std::size_t count() const { return items_.size() - holes_; }

 private:
  void Compact();
  std::vector<Animator*> items_;
  std::size_t holes_ = 0;
  int iterating_ = 0;
};

}  // namespace engine

/// Registers a state behaviour type under its game name. Use once, in the type's .cpp.
#define ORCHARD_REGISTER_STATE_BEHAVIOUR(Type, Name)                                           \
  namespace {                                                                                  \
  const ::engine::detail::StateBehaviourRegistrar<Type> ORCHARD_CONCAT(orchardStateBehaviour_, \
                                                                       __COUNTER__){Name};     \
  }
