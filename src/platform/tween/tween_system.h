#pragma once
// TweenSystem: the pool of tween records and the phase-6 update. Internal to the tween facility;
// game code uses tween.h.
//
// Records are plain data in one contiguous vector, addressed by slot + generation. Rarely used
// data (callbacks, id, paths, sequence items) and generic tweens' small setters and getters live
// in pooled storage with stable addresses, so user code that creates tweens never moves the
// callable that is running. Killing during an update or a callback only marks the record; it is
// freed once no tween code is on the stack.
//
// The update walks lanes: one per top-level tween, in creation order (the order values are
// written in). A tween in the middle of a loop with nothing to call back gets a fast lane, a copy
// of all its frame needs; other frames take the general path through the record.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/tween/tween.h"

namespace engine {
class TweenAnimation;
}

namespace engine::tween {

enum class Kind : std::uint8_t {
  Generic,
  Move,
  LocalMove,
  Rotate,
  LocalRotate,
  LocalRotateBy,
  Scale,
  Jump,
  LocalJump,
  Path,
  LocalPath,
  Float,
  Color,
  MaterialFloat,
  MaterialColor,
  Sequence,
};

inline constexpr std::uint32_t kNone = 0xffffffffu;

enum Flag : std::uint16_t {
  kPlaying = 1 << 0,
  kBackwards = 1 << 1,
  kStarted = 1 << 2,
  kComplete = 1 << 3,
  kDead = 1 << 4,
  kRelative = 1 << 5,
  kRealtime = 1 << 6,
  kAutoKill = 1 << 7,
  kHasTarget = 1 << 8,
  kInSequence = 1 << 9,
  kHasUpdateCallback = 1 << 10,
  kCompleting = 1 << 11,
  kKillAfterComplete = 1 << 12,
};

struct Record {
  /// Seconds since the (re)start, delay included; in [0, TotalDuration()].
  double position = 0.0;
  float duration = 0.f;
  float delay = 0.f;
  std::int32_t loops = 1;
  std::int32_t completedLoops = 0;
  std::uint32_t generation = 1;
  std::uint32_t activePos = kNone;
  std::uint32_t cold = kNone;
  std::uint32_t parent = kNone;
  std::int64_t createdFrame = 0;
  std::uint16_t flags = 0;
  Kind kind = Kind::Generic;
  Ease ease = Ease::OutQuad;
  LoopType loopType = LoopType::Restart;
  std::uint8_t width = 0;
  float easeA = 0.f;
  float easeB = 0.f;
  RefBase target;
  /// The target's interface (FloatTarget, ...): read only after `target` resolved to a live object.
  void* iface = nullptr;
  float from[4] = {0, 0, 0, 0};
  float to[4] = {0, 0, 0, 0};
  /// Kind-specific: jump height and count; path type and resolution.
  float aux[2] = {0, 0};

  double TotalDuration() const;
};

using detail::InlineGetter;
using detail::InlineSetter;

/// Indexed storage whose elements keep their address while it grows.
template <class T>
class StablePool {
 public:
  T& operator[](std::uint32_t i) { return chunks_[i / kChunk][i % kChunk]; }
  void Reserve(std::size_t size) {
    while (chunks_.size() * kChunk < size) chunks_.push_back(std::make_unique<T[]>(kChunk));
  }

 private:
  static constexpr std::uint32_t kChunk = 256;
  std::vector<std::unique_ptr<T[]>> chunks_;
};

enum class LaneOp : std::uint8_t {
  /// The frame goes through the record (the only op that may hold a dead tween or a hole).
  Slow,
  /// The value goes through the record (kinds with more than one float or a Vec3 to lerp).
  Record,
  /// A generic float with an in-place setter and no target: its SetterLane.
  Setter,
  /// Any other generic float: `setter`.
  Generic,
  /// `vec` onto the target transform.
  Move,
  LocalMove,
  Scale,
  /// A FloatTarget: `setter.object`.
  Float,
};

/// One top-level tween in update order.
struct Lane {
  std::uint32_t slot = kNone;
  /// Not Slow: the lane's FastLane owns the position and holds copies of the record's other
  /// fields; anything that reads the position or changes the record demotes the lane first.
  LaneOp op = LaneOp::Slow;
};

/// What a fast lane's frames read, so that they touch nothing else.
struct FastLane {
  double position = 0.0;
  /// Loop progress is (position - base) * scale; a backward yoyo loop has base at its end.
  double base = 0.0;
  double scale = 0.0;
  /// Fast while the advanced position stays below this: short of the loop's end by a margin
  /// far larger than the rounding of the exact test, far smaller than a frame.
  double limit = 0.0;
  RefBase target;
  /// Loops completed by an incremental tween (else 0).
  std::int32_t inc = 0;
  float easeA = 0.f;
  float easeB = 0.f;
  Ease ease = Ease::Linear;
  bool realtime = false;
  bool hasTarget = false;
  // Values as ApplyKind computes them, with what the increments add, (to - from) * inc.
  struct Setter {
    /// The setter's callable, or the FloatTarget.
    void (*set)(void* object, const float* value);
    void* object;
    float from, to, offset;
  };
  struct Vec {
    /// Where the target transform was when promoted, to prefetch; it is looked up before use.
    std::uintptr_t hint;
    float from[3], to[3], offset[3];
  };
  union {
    Setter setter{};
    Vec vec;
  } value;
};

/// The fast lane of the most common tween, a generic float with an in-place setter and no target:
/// FastLane's fields that its frames read, in one cache line instead of two.
struct alignas(64) SetterLane {
  double position = 0.0;
  double base = 0.0;
  double scale = 0.0;
  double limit = 0.0;
  /// The tween's own setter (stable storage; a record is demoted before it changes).
  InlineSetter* setter = nullptr;
  float from = 0.f;
  float to = 0.f;
  float offset = 0.f;
  float easeA = 0.f;
  float easeB = 0.f;
  Ease ease = Ease::Linear;
  bool realtime = false;
};
static_assert(sizeof(SetterLane) == 64);

struct SequenceItem {
  double start = 0.0;
  double span = 0.0;
  std::uint32_t child = kNone;
  std::uint32_t childGeneration = 0;
  Callback callback;
};

struct Cold {
  std::string id;
  std::string property;
  Callback onUpdate;
  Callback onStepComplete;
  Callback onComplete;
  EaseFunction customEase;
  InlineFunction<void(float*)> getter;
  InlineFunction<void(const float*)> largeSetter;
  // Path: the points (start first) and the cumulative arc length at each sample.
  std::vector<Vec3> points;
  std::vector<float> arc;
  // Sequence.
  std::vector<SequenceItem> items;
  double lastAppend = 0.0;
  double lastTime = -1.0;
  std::int32_t lastLoop = 0;
  void Clear();
};

/// The frame being updated.
struct FrameStep {
  /// Game and unscaled seconds, as floats and (exactly) as doubles.
  float delta[2];
  double wide[2];
  std::int64_t serial;
};

class TweenSystem final : public EngineSystem {
 public:
  static constexpr int kOrder = 0;
  TweenSystem();
  ~TweenSystem() override;

  /// The running engine's system, created on first use.
  static TweenSystem& Get();
  /// Null when no engine runs or no tween was ever made in it.
  static TweenSystem* Find();

  void AfterRoutines() override;

  Tween Create(Kind kind, const Object* target, float duration);
  /// The live record of a handle, or null; for reading (its position may be stale: PositionOf).
  Record* Resolve(Tween t);
  /// The live record of a handle, or null; for changing it.
  Record* Edit(Tween t);
  /// For records that cannot have a fast lane: tweens being made, sequences.
  Record& At(std::uint32_t slot) { return records_[slot]; }
  double PositionOf(std::uint32_t slot) const;
  /// A generic tween's inline setter and getter (a null fn: none, see its side record).
  InlineSetter& SetterOf(std::uint32_t slot) { return setters_[slot]; }
  InlineGetter& GetterOf(std::uint32_t slot) { return getters_[slot]; }
  Cold& ColdOf(std::uint32_t slot);
  Cold* FindCold(const Record& r) { return r.cold == kNone ? nullptr : ColdAt(r.cold); }

  // Control on one live top-level tween.
  void Play(std::uint32_t slot);
  void Pause(std::uint32_t slot);
  void Restart(std::uint32_t slot);
  void PlayBackwards(std::uint32_t slot);
  void PlayForward(std::uint32_t slot);
  void Complete(std::uint32_t slot);
  void Kill(std::uint32_t slot, bool complete);

  enum class Op { Kill, KillComplete, Pause, Play, Restart, PlayBackwards, PlayForward, Complete };
  int ApplyToTarget(Op op, const RefBase& target);
  int ApplyToId(Op op, std::string_view id);
  int ApplyToAll(Op op);
  bool HasTweenOn(const RefBase& target) const;
  int ActiveCount() const { return live_; }

  bool AddToSequence(std::uint32_t seq, std::uint32_t child, double start, bool join);
  void AddSequenceCallback(std::uint32_t seq, double start, Callback fn);
  void AddSequenceInterval(std::uint32_t seq, double seconds);

  /// The tween animations placed in this engine's scenes that have awoken, for the by-id
  /// controls; refs to destroyed ones read null.
  std::vector<Ref<TweenAnimation>>& Animations() { return animations_; }

 private:
  // Marks a region where tween code may call user callbacks; frees pending kills on leaving.
  struct Busy {
    explicit Busy(TweenSystem& s) : system(s) { ++s.busy_; }
    ~Busy();
    TweenSystem& system;
  };

  Cold* ColdAt(std::uint32_t index) { return &coldChunks_[index / kColdChunk][index % kColdChunk]; }
  bool Alive(std::uint32_t slot, std::uint32_t generation) const {
    const Record& r = records_[slot];
    return r.generation == generation && !(r.flags & kDead);
  }
  /// One frame of a tween through its record, then a fast lane if it now qualifies.
  void StepSlow(std::uint32_t slot, const FrameStep& step);
  void Promote(std::uint32_t slot);
  /// Hands the position back to the record; the lane takes the slow path until promoted again.
  void Demote(std::uint32_t slot) {
    const std::uint32_t pos = records_[slot].activePos;
    if (pos != kNone && lanes_[pos].op != LaneOp::Slow) {
      records_[slot].position = FastPosition(pos);
      lanes_[pos].op = LaneOp::Slow;
    }
  }
  /// The position a fast lane owns.
  double FastPosition(std::uint32_t pos) const {
    return lanes_[pos].op == LaneOp::Setter ? setterLanes_[pos].position : fast_[pos].position;
  }
  /// Advances lanes from `i` while their op is `kOp`; returns the first lane left. May run user
  /// code: lanes may move.
  template <LaneOp kOp>
  std::size_t RunLanes(std::size_t i, std::size_t n, const FrameStep& step);
  std::size_t RunSetterLanes(std::size_t i, std::size_t n, const FrameStep& step);
  template <class L>
  bool AdvanceFast(L& lane, std::size_t i, const FrameStep& step, float& e);
  /// Promote's tail for a lane whose frames go through its SetterLane.
  void PromoteSetter(const Record& r, InlineSetter& setter, double base, double scale,
                     double limit);
  void Goto(std::uint32_t slot, double position, bool fireUpdate = true);
  void StartValues(std::uint32_t slot);
  void ApplyValue(std::uint32_t slot, int loop, double loopPosition);
  /// Writes the value at progress `e` to a live target. May run user code (setters): records
  /// may move.
  void ApplyKind(std::uint32_t slot, Object* target, float e, int inc);
  bool AdvanceWithinLoop(std::uint32_t slot, float dt);
  void EvaluateSequence(std::uint32_t slot, double time, int loop);
  void Apply(Op op, std::uint32_t slot);
  void MarkDead(std::uint32_t slot);
  void Free(std::uint32_t slot);
  void FlushPending();
  void Compact();
  bool Fire(std::uint32_t slot, Callback Cold::*which);

  static constexpr std::uint32_t kColdChunk = 64;
  // A new record is copied from this one: GCC would zero it with a string store, which costs a
  // creation more than the copy.
  Record blank_;
  std::vector<Record> records_;
  std::vector<std::uint32_t> freeSlots_;
  StablePool<InlineSetter> setters_;
  StablePool<InlineGetter> getters_;
  /// Top-level tweens in update order; freed ones leave holes (slot kNone) until compacted.
  std::vector<Lane> lanes_;
  /// Indexed as lanes_, never shorter; an entry means something only while its lane is fast.
  /// Kept apart so that a creation writes a few bytes of lane, and grown only with lanes_'s
  /// capacity so that it is not zeroed again at each creation.
  std::vector<FastLane> fast_;
  /// Indexed and grown as fast_; an entry means something only while its lane's op is Setter.
  std::vector<SetterLane> setterLanes_;
  std::size_t holes_ = 0;
  std::vector<std::unique_ptr<Cold[]>> coldChunks_;
  std::uint32_t coldCount_ = 0;
  std::vector<std::uint32_t> freeCold_;
  std::vector<std::uint32_t> pending_;
  int busy_ = 0;
  int live_ = 0;
  std::vector<Ref<TweenAnimation>> animations_;
};

}  // namespace engine::tween
