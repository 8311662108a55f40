#include "platform/tween/tween_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"
#include "platform/tween/ease_eval.h"

// Sections: records and side data / the frame update / moving a tween in time. The values each
// kind writes are in tween_values.cpp, sequences and the controls in tween_sequences.cpp.

namespace engine::tween {
namespace {

TweenSystem* gSystem = nullptr;

// Frame times are summed as floats, so the error grows with the span: as for routines, a fixed
// epsilon alone would let long tweens slip a frame.
constexpr double kSlackPerSecond = 1e-7;

float Lerp(float a, float b, float e) { return a * (1.f - e) + b * e; }

Transform& AsTransform(Object* target) { return *static_cast<Transform*>(target); }

// Transforms are written a few lanes later: their cache lines are asked for now, so that the
// misses overlap instead of stalling each write in turn.
constexpr std::size_t kPrefetchAhead = 8;

// Inlined: on its own, a function that only prefetches reads as pure to GCC and its calls vanish.
// A prefetch never faults, so the hint needs no check. Only the two lines after the object's
// header are asked for: the position group and the rotation/scale group the setters write; the
// cached world pose further on is not touched by a write.
[[gnu::always_inline]] inline void PrefetchTarget(const Lane& lane, const FastLane& fast) {
  if (lane.op != LaneOp::Move && lane.op != LaneOp::LocalMove && lane.op != LaneOp::Scale) return;
  __builtin_prefetch(reinterpret_cast<const void*>(fast.value.vec.hint + 64), 1);
  if (lane.op == LaneOp::Scale) {
    __builtin_prefetch(reinterpret_cast<const void*>(fast.value.vec.hint + 128), 1);
  }
}

void CallLargeSetter(void* setter, const float* value) {
  (*static_cast<InlineFunction<void(const float*)>*>(setter))(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Records and side data
// ---------------------------------------------------------------------------------------------

double Record::TotalDuration() const {
  if (loops < 0) return std::numeric_limits<double>::infinity();
  return static_cast<double>(delay) + static_cast<double>(duration) * loops;
}

void Cold::Clear() {
  id.clear();
  property.clear();
  onUpdate.Reset();
  onStepComplete.Reset();
  onComplete.Reset();
  customEase.Reset();
  getter.Reset();
  largeSetter.Reset();
  points.clear();
  arc.clear();
  items.clear();
  lastAppend = 0.0;
  lastTime = -1.0;
  lastLoop = 0;
}

TweenSystem::TweenSystem() { gSystem = this; }

TweenSystem::~TweenSystem() {
  if (gSystem == this) gSystem = nullptr;
}

TweenSystem& TweenSystem::Get() {
  if (gSystem) return *gSystem;
  return Engine::Current().System<TweenSystem>();
}

TweenSystem* TweenSystem::Find() { return gSystem; }

TweenSystem::Busy::~Busy() {
  if (--system.busy_ == 0) system.FlushPending();
}

Tween TweenSystem::Create(Kind kind, const Object* target, float duration) {
  std::uint32_t slot;
  if (!freeSlots_.empty()) {
    slot = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(records_.size());
    records_.emplace_back();
    setters_.Reserve(records_.size());
    getters_.Reserve(records_.size());
  }
  Record& r = records_[slot];
  const std::uint32_t generation = r.generation;
  r = blank_;
  r.generation = generation;
  r.kind = kind;
  r.duration = duration > 0.f ? duration : 0.f;
  r.flags = kPlaying | kAutoKill;
  if (target) {
    r.target = RefBase(target);
    r.flags |= kHasTarget;
  }
  if (kind == Kind::Sequence) r.ease = Ease::Linear;
  r.createdFrame = engine::detail::gFrameSerial;
  r.activePos = static_cast<std::uint32_t>(lanes_.size());
  lanes_.push_back({slot, LaneOp::Slow});
  if (fast_.size() < lanes_.size()) {
    fast_.resize(lanes_.capacity());
    setterLanes_.resize(lanes_.capacity());
  }
  ++live_;
  return Tween(slot, generation);
}

Record* TweenSystem::Resolve(Tween t) {
  if (t.slot() >= records_.size()) return nullptr;
  Record& r = records_[t.slot()];
  return r.generation == t.generation() && !(r.flags & kDead) ? &r : nullptr;
}

Record* TweenSystem::Edit(Tween t) {
  Record* r = Resolve(t);
  if (r) Demote(t.slot());
  return r;
}

double TweenSystem::PositionOf(std::uint32_t slot) const {
  const Record& r = records_[slot];
  if (r.activePos != kNone && lanes_[r.activePos].op != LaneOp::Slow) {
    return FastPosition(r.activePos);
  }
  return r.position;
}

Cold& TweenSystem::ColdOf(std::uint32_t slot) {
  if (records_[slot].cold == kNone) {
    std::uint32_t index;
    if (!freeCold_.empty()) {
      index = freeCold_.back();
      freeCold_.pop_back();
    } else {
      if (coldCount_ % kColdChunk == 0) coldChunks_.push_back(std::make_unique<Cold[]>(kColdChunk));
      index = coldCount_++;
    }
    records_[slot].cold = index;
  }
  return *ColdAt(records_[slot].cold);
}

void TweenSystem::MarkDead(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  if (r.flags & kDead) return;
  r.flags |= kDead;
  if (++r.generation == 0) r.generation = 1;
  --live_;
  if (r.kind == Kind::Sequence && r.cold != kNone) {
    for (const SequenceItem& item : ColdAt(r.cold)->items) {
      if (item.child != kNone && Alive(item.child, item.childGeneration)) MarkDead(item.child);
    }
  }
  if (busy_ > 0) {
    pending_.push_back(slot);
  } else {
    Free(slot);
  }
}

void TweenSystem::Free(std::uint32_t slot) {
  Record& r = records_[slot];
  if (r.activePos != kNone) {
    lanes_[r.activePos].slot = kNone;
    lanes_[r.activePos].op = LaneOp::Slow;
    ++holes_;
    r.activePos = kNone;
  }
  if (r.cold != kNone) {
    const std::uint32_t cold = r.cold;
    r.cold = kNone;
    freeCold_.push_back(cold);
    ColdAt(cold)->Clear();  // may run capture destructors: the record is already released
  }
  r.flags = kDead;
  freeSlots_.push_back(slot);
}

void TweenSystem::FlushPending() {
  ++busy_;  // destructors of freed callbacks may kill more tweens: keep them queued here
  while (!pending_.empty()) {
    const std::uint32_t slot = pending_.back();
    pending_.pop_back();
    Free(slot);
  }
  --busy_;
}

void TweenSystem::Compact() {
  std::size_t out = 0;
  for (std::size_t i = 0; i < lanes_.size(); ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone) continue;
    records_[slot].activePos = static_cast<std::uint32_t>(out);
    if (out != i) {
      lanes_[out] = lanes_[i];
      if (lanes_[i].op == LaneOp::Setter) {
        setterLanes_[out] = setterLanes_[i];
      } else if (lanes_[i].op != LaneOp::Slow) {
        fast_[out] = fast_[i];
      }
    }
    ++out;
  }
  lanes_.resize(out);
  holes_ = 0;
}

bool TweenSystem::Fire(std::uint32_t slot, Callback Cold::*which) {
  const std::uint32_t generation = records_[slot].generation;
  if (records_[slot].cold == kNone) return true;
  Callback& fn = ColdAt(records_[slot].cold)->*which;
  if (fn) fn();
  return Alive(slot, generation);
}

// ---------------------------------------------------------------------------------------------
// The frame update
// ---------------------------------------------------------------------------------------------

// The common case, without callbacks or loop boundaries: no lookups beyond the record itself.
bool TweenSystem::AdvanceWithinLoop(std::uint32_t slot, float dt) {
  Record& r = records_[slot];
  constexpr std::uint16_t kSlow = kBackwards | kHasUpdateCallback | kCompleting;
  if ((r.flags & (kStarted | kSlow)) != kStarted || r.kind == Kind::Sequence ||
      r.ease == Ease::Custom || r.duration <= 0.f) {
    return false;
  }
  const double position = r.position + dt;
  const double d = r.duration;
  const double t = position - r.delay - static_cast<double>(r.completedLoops) * d;
  if (t <= 0.0 || t + Time::kEpsilon + kSlackPerSecond * position >= d) return false;
  Object* target = nullptr;
  if (r.flags & kHasTarget) {
    target = r.target.GetObject();
    if (!target) return false;
  }
  r.position = position;
  float lt = static_cast<float>(t / d);
  const int loop = r.completedLoops;
  if (r.loopType == LoopType::Yoyo && (loop & 1)) lt = 1.f - lt;
  ApplyKind(slot, target, detail::EaseAt(r.ease, lt, r.easeA, r.easeB),
            r.loopType == LoopType::Incremental ? loop : 0);
  return true;
}

// Gives a tween a fast lane when AdvanceWithinLoop would take it on every frame until the lane's
// limit: playing forwards inside a loop, nothing to call back, an ease without user code.
void TweenSystem::Promote(std::uint32_t slot) {
  const Record& r = records_[slot];
  constexpr std::uint16_t kNeed = kStarted | kPlaying;
  constexpr std::uint16_t kBar = kDead | kBackwards | kComplete | kHasUpdateCallback | kCompleting;
  if ((r.flags & (kNeed | kBar)) != kNeed || r.activePos == kNone) return;
  if (r.kind == Kind::Sequence || r.ease == Ease::Custom || !(r.duration > 0.f)) return;
  const double d = r.duration;
  // Already inside the loop, so every later position is (the subtractions are monotonic). A
  // restart rewinds to 0, so a tween restarted in this frame waits on the general path.
  if (!(r.position - r.delay - static_cast<double>(r.completedLoops) * d > 0.0)) return;
  const double start = r.delay + static_cast<double>(r.completedLoops) * d;
  // AdvanceWithinLoop's end test solved for the position, then a margin for its rounding.
  const double end = (start + d - Time::kEpsilon) / (1.0 + kSlackPerSecond);
  const double limit = end - 1e-9 * (1.0 + std::fabs(end));
  if (!(r.position < limit)) return;
  const bool reversed = r.loopType == LoopType::Yoyo && (r.completedLoops & 1);
  const double base = reversed ? start + d : start;
  const double scale = (reversed ? -1.0 : 1.0) / d;

  FastLane& lane = fast_[r.activePos];
  LaneOp op = LaneOp::Record;
  switch (r.kind) {
    case Kind::Generic: {
      if (r.width != 1) break;
      InlineSetter& setter = setters_[slot];
      Cold* cold = FindCold(r);
      if (setter.fn && !(r.flags & kHasTarget)) {
        PromoteSetter(r, setter, base, scale, limit);
        return;
      }
      if (setter.fn) {
        lane.value.setter = {setter.fn, setter.buffer, r.from[0], r.to[0], 0.f};
        op = LaneOp::Generic;
      } else if (cold && cold->largeSetter) {
        lane.value.setter = {CallLargeSetter, &cold->largeSetter, r.from[0], r.to[0], 0.f};
        op = LaneOp::Generic;
      }
      break;
    }
    case Kind::Move:
    case Kind::LocalMove:
    case Kind::Scale:
      op = r.kind == Kind::Move        ? LaneOp::Move
           : r.kind == Kind::LocalMove ? LaneOp::LocalMove
                                       : LaneOp::Scale;
      lane.value.vec = {reinterpret_cast<std::uintptr_t>(r.target.GetObject()),
                        {r.from[0], r.from[1], r.from[2]},
                        {r.to[0], r.to[1], r.to[2]},
                        {0.f, 0.f, 0.f}};
      break;
    case Kind::Float:
      lane.value.setter = {nullptr, r.iface, r.from[0], r.to[0], 0.f};
      op = LaneOp::Float;
      break;
    default:
      break;
  }
  lane.position = r.position;
  lane.base = base;
  lane.scale = scale;
  lane.target = r.target;
  lane.hasTarget = r.flags & kHasTarget;
  lane.limit = limit;
  lane.inc = r.loopType == LoopType::Incremental ? r.completedLoops : 0;
  const auto inc = static_cast<float>(lane.inc);
  if (op == LaneOp::Generic || op == LaneOp::Float) {
    lane.value.setter.offset = (r.to[0] - r.from[0]) * inc;
  } else if (op != LaneOp::Record) {
    for (int k = 0; k < 3; ++k) lane.value.vec.offset[k] = (r.to[k] - r.from[k]) * inc;
  }
  lane.ease = r.ease;
  lane.easeA = r.easeA;
  lane.easeB = r.easeB;
  lane.realtime = r.flags & kRealtime;
  lanes_[r.activePos].op = op;
}

void TweenSystem::PromoteSetter(const Record& r, InlineSetter& setter, double base, double scale,
                                double limit) {
  SetterLane& lane = setterLanes_[r.activePos];
  lane.position = r.position;
  lane.base = base;
  lane.scale = scale;
  lane.limit = limit;
  lane.setter = &setter;
  lane.from = r.from[0];
  lane.to = r.to[0];
  const int inc = r.loopType == LoopType::Incremental ? r.completedLoops : 0;
  lane.offset = (r.to[0] - r.from[0]) * static_cast<float>(inc);
  lane.easeA = r.easeA;
  lane.easeB = r.easeB;
  lane.ease = r.ease;
  lane.realtime = r.flags & kRealtime;
  lanes_[r.activePos].op = LaneOp::Setter;
}

// A fast lane's frame up to its eased progress `e`; false when it has nothing to write: still, or
// close to its loop's end, where the exact test of the general path decides (the lane may then
// have moved).
template <class L>
[[gnu::always_inline]] inline bool TweenSystem::AdvanceFast(L& lane, std::size_t i,
                                                            const FrameStep& step, float& e) {
  const double dt = step.wide[lane.realtime];
  if (dt <= 0.0) return false;
  const double position = lane.position + dt;
  if (!(position < lane.limit)) {
    const std::uint32_t slot = lanes_[i].slot;
    Demote(slot);
    StepSlow(slot, step);
    return false;
  }
  lane.position = position;
  const auto lt = static_cast<float>((position - lane.base) * lane.scale);
  e = detail::EaseAt(lane.ease, lt, lane.easeA, lane.easeB);
  return true;
}

// RunLanes<Generic> for lanes without a target, on their one-line records.
std::size_t TweenSystem::RunSetterLanes(std::size_t i, std::size_t n, const FrameStep& step) {
  for (; i < n; ++i) {
    if (lanes_[i].op != LaneOp::Setter) break;
    SetterLane& lane = setterLanes_[i];
    float e;
    if (!AdvanceFast(lane, i, step, e)) continue;
    const float v = Lerp(lane.from, lane.to, e) + lane.offset;
    InlineSetter& setter = *lane.setter;
    setter.fn(setter.buffer, &v);
  }
  return i;
}

// The fast lanes of one op in a row: no dispatch per lane beyond the ease.
template <LaneOp kOp>
std::size_t TweenSystem::RunLanes(std::size_t i, std::size_t n, const FrameStep& step) {
  constexpr bool kTransform =
      kOp == LaneOp::Move || kOp == LaneOp::LocalMove || kOp == LaneOp::Scale;
  for (; i < n; ++i) {
    if constexpr (kTransform) {
      if (i + kPrefetchAhead < n)
        PrefetchTarget(lanes_[i + kPrefetchAhead], fast_[i + kPrefetchAhead]);
    }
    if (lanes_[i].op != kOp) break;
    FastLane& lane = fast_[i];
    Object* target = nullptr;
    if (kTransform || kOp == LaneOp::Float || lane.hasTarget) {
      target = lane.target.GetObject();
      if (!target) {
        MarkDead(lanes_[i].slot);
        continue;
      }
    }
    float e;
    if (!AdvanceFast(lane, i, step, e)) continue;
    // Each value as ApplyKind computes it.
    if constexpr (kOp == LaneOp::Generic || kOp == LaneOp::Float) {
      const FastLane::Setter& s = lane.value.setter;
      const float v = Lerp(s.from, s.to, e) + s.offset;
      if constexpr (kOp == LaneOp::Generic) {
        s.set(s.object, &v);
      } else {
        static_cast<FloatTarget*>(s.object)->SetTweenFloat(v);
      }
    } else if constexpr (kTransform) {
      const FastLane::Vec& p = lane.value.vec;
      const Vec3 v(Lerp(p.from[0], p.to[0], e) + p.offset[0],
                   Lerp(p.from[1], p.to[1], e) + p.offset[1],
                   Lerp(p.from[2], p.to[2], e) + p.offset[2]);
      if constexpr (kOp == LaneOp::Move) {
        AsTransform(target).SetPosition(v);
      } else if constexpr (kOp == LaneOp::LocalMove) {
        AsTransform(target).SetLocalPosition(v);
      } else {
        AsTransform(target).SetLocalScale(v);
      }
    } else {
      ApplyKind(lanes_[i].slot, target, e, lane.inc);
    }
  }
  return i;
}

void TweenSystem::AfterRoutines() {
  if (lanes_.empty()) return;
  {
    Busy busy(*this);
    const FrameStep step{{Time::deltaTime, Time::unscaledDeltaTime},
                         {Time::deltaTime, Time::unscaledDeltaTime},
                         engine::detail::gFrameSerial};
    // Tweens made during this pass are appended and wait for the next frame.
    const std::size_t n = lanes_.size();
    for (std::size_t i = 0; i < n;) {
      switch (lanes_[i].op) {
        case LaneOp::Slow:
          if (lanes_[i].slot != kNone) StepSlow(lanes_[i].slot, step);
          ++i;
          break;
        case LaneOp::Record:
          i = RunLanes<LaneOp::Record>(i, n, step);
          break;
        case LaneOp::Setter:
          i = RunSetterLanes(i, n, step);
          break;
        case LaneOp::Generic:
          i = RunLanes<LaneOp::Generic>(i, n, step);
          break;
        case LaneOp::Move:
          i = RunLanes<LaneOp::Move>(i, n, step);
          break;
        case LaneOp::LocalMove:
          i = RunLanes<LaneOp::LocalMove>(i, n, step);
          break;
        case LaneOp::Scale:
          i = RunLanes<LaneOp::Scale>(i, n, step);
          break;
        case LaneOp::Float:
          i = RunLanes<LaneOp::Float>(i, n, step);
          break;
      }
    }
  }
  if (holes_ > 0) Compact();
}

void TweenSystem::StepSlow(std::uint32_t slot, const FrameStep& step) {
  {
    Record& r = records_[slot];
    if (r.flags & kDead) return;
    if ((r.flags & kHasTarget) && !r.target.GetObject()) {
      MarkDead(slot);
      return;
    }
    if (!(r.flags & kPlaying) || r.createdFrame == step.serial) return;
    const float dt = step.delta[(r.flags & kRealtime) ? 1 : 0];
    if (dt <= 0.f) return;
    if (!AdvanceWithinLoop(slot, dt)) {
      Goto(slot, (r.flags & kBackwards) ? r.position - dt : r.position + dt);
    }
  }
  Promote(slot);
}

// ---------------------------------------------------------------------------------------------
// Moving a tween in time. Callbacks may kill or create tweens: after each, the record is looked up
// again (the vector may have grown) and the walk stops if it died.
// ---------------------------------------------------------------------------------------------

void TweenSystem::Goto(std::uint32_t slot, double position, bool fireUpdate) {
  Record* r = &records_[slot];
  const std::uint32_t generation = r->generation;
  const double total = r->TotalDuration();
  if (position < 0.0) position = 0.0;
  const bool atEnd = position + Time::kEpsilon + kSlackPerSecond * position >= total;
  if (atEnd) position = total;
  // Already finished there (a sequence touches a child again within the slack).
  if (atEnd && (r->flags & kComplete) && r->position >= total) return;
  const bool forward = position >= r->position;
  r->position = position;
  double t = position - r->delay;
  if (t < 0.0) {
    if (!(r->flags & kStarted)) return;
    t = 0.0;
  }
  if (!(r->flags & kStarted)) {
    StartValues(slot);
    if (!Alive(slot, generation)) return;
    r = &records_[slot];
  }
  int loopsDone = 0;
  int loop = 0;
  double loopPosition = 0.0;
  if (atEnd) {
    loopsDone = r->loops;
    loop = r->loops - 1;
    loopPosition = r->duration;
  } else if (r->duration > 0.f) {
    const double d = r->duration;
    loopsDone = static_cast<int>(std::floor((t + Time::kEpsilon + kSlackPerSecond * t) / d));
    loop = loopsDone;
    loopPosition = std::max(0.0, t - loopsDone * d);
  }
  if (!atEnd) r->flags &= static_cast<std::uint16_t>(~kComplete);
  ApplyValue(slot, loop, loopPosition);
  if (!Alive(slot, generation)) return;
  if (fireUpdate && (records_[slot].flags & kHasUpdateCallback) && !Fire(slot, &Cold::onUpdate)) {
    return;
  }
  r = &records_[slot];
  if (forward) {
    while (r->completedLoops < loopsDone) {
      ++r->completedLoops;
      if (!Fire(slot, &Cold::onStepComplete)) return;
      r = &records_[slot];
    }
  } else {
    r->completedLoops = loopsDone;
  }
  const bool topLevel = r->parent == kNone;
  if (atEnd && forward) {
    r->flags = static_cast<std::uint16_t>((r->flags | kComplete) & ~kPlaying);
    if (!Fire(slot, &Cold::onComplete)) return;
    r = &records_[slot];
    // A callback that restarted the tween keeps it.
    if (topLevel && (r->flags & kAutoKill) && (r->flags & kComplete)) MarkDead(slot);
  } else if (!forward && position <= 0.0 && topLevel) {
    r->flags &= static_cast<std::uint16_t>(~kPlaying);
  }
}

}  // namespace engine::tween
