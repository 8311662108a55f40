#pragma once
// TweenSystem: the pool of tween records and the phase-6 update. Internal to the tween facility;
// game code uses tween.h.
//
// Records are plain data in one contiguous vector, addressed by slot + generation. Rarely used
// data (callbacks, id, paths, sequence items) lives in pooled side records with stable addresses,
// so a callback that creates tweens never moves the callable that is running. Killing during an
// update or a callback only marks the record; it is freed once no tween code is on the stack.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/engine.h"
#include "platform/tween/tween.h"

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
  void (*set)(void* buffer, const float* value) = nullptr;
  alignas(8) unsigned char setBuffer[detail::kInlineSetter] = {};
  void (*get)(void* buffer, float* out) = nullptr;
  alignas(8) unsigned char getBuffer[detail::kInlineSetter] = {};

  double TotalDuration() const;
};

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
  /// The live record of a handle, or null.
  Record* Resolve(Tween t);
  Record& At(std::uint32_t slot) { return records_[slot]; }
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
  void Goto(std::uint32_t slot, double position, bool fireUpdate = true);
  void StartValues(std::uint32_t slot);
  void ApplyValue(std::uint32_t slot, int loop, double loopPosition);
  /// Writes the value at progress `e` to a live target. May run user code (setters): `r` must
  /// not be used afterwards.
  void ApplyKind(Record& r, Object* target, float e, int inc);
  bool AdvanceWithinLoop(Record& r, float dt);
  void EvaluateSequence(std::uint32_t slot, double time, int loop);
  void Apply(Op op, std::uint32_t slot);
  void MarkDead(std::uint32_t slot);
  void Free(std::uint32_t slot);
  void FlushPending();
  void Compact();
  bool Fire(std::uint32_t slot, Callback Cold::*which);

  static constexpr std::uint32_t kColdChunk = 64;
  std::vector<Record> records_;
  std::vector<std::uint32_t> freeSlots_;
  std::vector<std::uint32_t> active_;
  std::size_t holes_ = 0;
  std::vector<std::unique_ptr<Cold[]>> coldChunks_;
  std::uint32_t coldCount_ = 0;
  std::vector<std::uint32_t> freeCold_;
  std::vector<std::uint32_t> pending_;
  int busy_ = 0;
  int live_ = 0;
};

}  // namespace engine::tween
