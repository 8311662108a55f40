#include "platform/tween/tween_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"
#include "platform/tween/ease_eval.h"

// Sections: records and side data / the frame update / moving a tween in time / values by kind /
// sequences / control.

namespace engine::tween {
namespace {

TweenSystem* gSystem = nullptr;

// Frame times are summed as floats, so the error grows with the span: as for routines, a fixed
// epsilon alone would let long tweens slip a frame.
constexpr double kSlackPerSecond = 1e-7;

float Lerp(float a, float b, float e) { return a * (1.f - e) + b * e; }

Vec3 LerpVec3(const float* a, const float* b, float e, int increments) {
  Vec3 v;
  for (int k = 0; k < 3; ++k)
    v[k] = Lerp(a[k], b[k], e) + (b[k] - a[k]) * static_cast<float>(increments);
  return v;
}

Quat ToQuat(const float* f) { return Quat(f[0], f[1], f[2], f[3]); }
void FromQuat(const Quat& q, float* f) { f[0] = q.w, f[1] = q.x, f[2] = q.y, f[3] = q.z; }
void FromVec3(const Vec3& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
void FromColor(const Color& c, float* f) { f[0] = c.r, f[1] = c.g, f[2] = c.b, f[3] = c.a; }
Color ToColor(const float* f) { return Color(f[0], f[1], f[2], f[3]); }

Quat Power(Quat q, int n) {
  Quat result = math::Identity();
  while (n > 0) {
    if (n & 1) result = result * q;
    q = q * q;
    n >>= 1;
  }
  return result;
}

Transform& AsTransform(Object* target) { return *static_cast<Transform*>(target); }

// Transforms are written a few lanes later: their cache lines are asked for now, so that the
// misses overlap instead of stalling each write in turn.
constexpr std::size_t kPrefetchAhead = 8;

// Inlined: on its own, a function that only prefetches reads as pure to GCC and its calls vanish.
// A prefetch never faults, so the hint needs no check. The first line is skipped: it holds the
// object's header (vtable, name), which a transform's setters do not touch.
[[gnu::always_inline]] inline void PrefetchTarget(const Lane& lane, const FastLane& fast) {
  if (lane.op != LaneOp::Move && lane.op != LaneOp::LocalMove && lane.op != LaneOp::Scale) return;
  for (std::size_t at = 64; at < sizeof(Transform); at += 64) {
    __builtin_prefetch(reinterpret_cast<const void*>(fast.value.vec.hint + at), 1);
  }
}

void CallLargeSetter(void* setter, const float* value) {
  (*static_cast<InlineFunction<void(const float*)>*>(setter))(value);
}

// Uniform Catmull-Rom on P1..P2, with P0 and P3 the neighbours.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return 0.5f * (2.f * p1 + (p2 - p0) * u + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * u2 +
                 (3.f * p1 - p0 - 3.f * p2 + p3) * u3);
}

Vec3 PathPoint(const std::vector<Vec3>& pts, bool catmull, std::size_t segment, float u) {
  const Vec3& a = pts[segment];
  const Vec3& b = pts[segment + 1];
  if (!catmull) return a * (1.f - u) + b * u;
  // Phantom end points mirror the neighbour, so the curve leaves and arrives along the path.
  const Vec3 before = segment > 0 ? pts[segment - 1] : 2.f * a - b;
  const Vec3 after = segment + 2 < pts.size() ? pts[segment + 2] : 2.f * b - a;
  return CatmullRom(before, a, b, after, u);
}

void BuildArcTable(Cold& c, bool catmull, int resolution) {
  const std::size_t segments = c.points.size() - 1;
  const std::size_t res = static_cast<std::size_t>(std::max(1, resolution));
  c.arc.resize(segments * res + 1);
  c.arc[0] = 0.f;
  Vec3 previous = c.points[0];
  for (std::size_t s = 0; s < segments; ++s) {
    for (std::size_t k = 1; k <= res; ++k) {
      const Vec3 p =
          k == res ? c.points[s + 1] : PathPoint(c.points, catmull, s, static_cast<float>(k) / res);
      const std::size_t j = s * res + k;
      c.arc[j] = c.arc[j - 1] + glm::length(p - previous);
      previous = p;
    }
  }
}

Vec3 EvaluatePath(const Cold& c, bool catmull, int resolution, float e) {
  if (e <= 0.f) return c.points.front();
  if (e >= 1.f || c.arc.back() <= 0.f) return c.points.back();
  const std::size_t res = static_cast<std::size_t>(std::max(1, resolution));
  const float s = e * c.arc.back();
  const auto it = std::upper_bound(c.arc.begin(), c.arc.end(), s);
  const std::size_t j = static_cast<std::size_t>(it - c.arc.begin()) - 1;
  const float span = c.arc[j + 1] - c.arc[j];
  const float frac = span > 0.f ? (s - c.arc[j]) / span : 0.f;
  const std::size_t segment = j / res;
  const float u = (static_cast<float>(j % res) + frac) / static_cast<float>(res);
  return PathPoint(c.points, catmull, segment, u);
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
  if (fast_.size() < lanes_.size()) fast_.resize(lanes_.capacity());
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
    return fast_[r.activePos].position;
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
      if (lanes_[i].op != LaneOp::Slow) fast_[out] = fast_[i];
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

  FastLane& lane = fast_[r.activePos];
  LaneOp op = LaneOp::Record;
  switch (r.kind) {
    case Kind::Generic: {
      if (r.width != 1) break;
      InlineSetter& setter = setters_[slot];
      Cold* cold = FindCold(r);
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
  const bool reversed = r.loopType == LoopType::Yoyo && (r.completedLoops & 1);
  lane.position = r.position;
  lane.base = reversed ? start + d : start;
  lane.scale = (reversed ? -1.0 : 1.0) / d;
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
    const double dt = step.wide[lane.realtime];
    if (dt <= 0.0) continue;
    const double position = lane.position + dt;
    if (!(position < lane.limit)) {
      // Close to the loop's end: the exact test decides.
      const std::uint32_t slot = lanes_[i].slot;
      Demote(slot);
      StepSlow(slot, step);
      continue;
    }
    lane.position = position;
    const auto lt = static_cast<float>((position - lane.base) * lane.scale);
    const float e = detail::EaseAt(lane.ease, lt, lane.easeA, lane.easeB);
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

// ---------------------------------------------------------------------------------------------
// Values by kind
// ---------------------------------------------------------------------------------------------

void TweenSystem::StartValues(std::uint32_t slot) {
  records_[slot].flags |= kStarted;
  Record& r = records_[slot];
  const bool relative = r.flags & kRelative;
  Object* target = (r.flags & kHasTarget) ? r.target.GetObject() : nullptr;
  if ((r.flags & kHasTarget) && !target) {
    MarkDead(slot);
    return;
  }
  auto addFrom = [](Record& rec, int n) {
    for (int k = 0; k < n; ++k) rec.to[k] += rec.from[k];
  };
  switch (r.kind) {
    case Kind::Generic: {
      float from[4] = {0, 0, 0, 0};
      if (InlineGetter& get = getters_[slot]; get.fn) {
        get.fn(get.buffer, from);  // may create tweens
      } else if (Cold* c = FindCold(r); c && c->getter) {
        c->getter(from);
      }
      Record& rec = records_[slot];
      std::copy(from, from + 4, rec.from);
      if (relative) addFrom(rec, rec.width);
      break;
    }
    case Kind::Move:
    case Kind::Jump:
      FromVec3(AsTransform(target).position(), r.from);
      if (relative) addFrom(r, 3);
      break;
    case Kind::LocalMove:
    case Kind::LocalJump:
      FromVec3(AsTransform(target).localPosition(), r.from);
      if (relative) addFrom(r, 3);
      break;
    case Kind::Scale:
      FromVec3(AsTransform(target).localScale(), r.from);
      if (relative) addFrom(r, 3);
      break;
    case Kind::Rotate:
    case Kind::LocalRotate: {
      const Quat from = r.kind == Kind::Rotate ? AsTransform(target).rotation()
                                               : AsTransform(target).localRotation();
      FromQuat(from, r.from);
      if (relative) FromQuat(from * ToQuat(r.to), r.to);
      break;
    }
    case Kind::LocalRotateBy:
      FromQuat(AsTransform(target).localRotation(), r.from);
      break;
    case Kind::Path:
    case Kind::LocalPath: {
      const Vec3 start = r.kind == Kind::Path ? AsTransform(target).position()
                                              : AsTransform(target).localPosition();
      Cold& c = *FindCold(r);
      if (relative) {
        for (Vec3& p : c.points) p += start;
      }
      c.points.insert(c.points.begin(), start);
      BuildArcTable(c, static_cast<PathType>(r.aux[0]) == PathType::CatmullRom,
                    static_cast<int>(r.aux[1]));
      break;
    }
    case Kind::Float: {
      const float v = static_cast<FloatTarget*>(r.iface)->GetTweenFloat();
      Record& rec = records_[slot];
      rec.from[0] = v;
      if (relative) addFrom(rec, 1);
      break;
    }
    case Kind::Color: {
      const Color v = static_cast<ColorTarget*>(r.iface)->GetTweenColor();
      Record& rec = records_[slot];
      FromColor(v, rec.from);
      if (relative) addFrom(rec, 4);
      break;
    }
    case Kind::MaterialFloat:
    case Kind::MaterialColor: {
      auto* m = static_cast<MaterialTarget*>(r.iface);
      const std::string& property = FindCold(r)->property;
      float from[4] = {0, 0, 0, 0};
      if (r.kind == Kind::MaterialFloat) {
        from[0] = m->GetFloat(property);
      } else {
        FromColor(m->GetColor(property), from);
      }
      Record& rec = records_[slot];
      std::copy(from, from + 4, rec.from);
      if (relative) addFrom(rec, rec.kind == Kind::MaterialFloat ? 1 : 4);
      break;
    }
    case Kind::Sequence:
      break;
  }
}

void TweenSystem::ApplyValue(std::uint32_t slot, int loop, double loopPosition) {
  float lt = records_[slot].duration > 0.f
                 ? static_cast<float>(loopPosition / records_[slot].duration)
                 : 1.f;
  if (records_[slot].loopType == LoopType::Yoyo && (loop & 1)) lt = 1.f - lt;
  float e;
  if (records_[slot].ease == Ease::Custom) {
    Cold* c = FindCold(records_[slot]);
    e = c && c->customEase ? c->customEase(lt) : lt;
  } else {
    e = detail::EaseAt(records_[slot].ease, lt, records_[slot].easeA, records_[slot].easeB);
  }
  Record& r = records_[slot];
  if (r.kind == Kind::Sequence) {
    EvaluateSequence(slot, static_cast<double>(e) * r.duration, loop);
    return;
  }
  Object* target = nullptr;
  if (r.flags & kHasTarget) {
    target = r.target.GetObject();
    if (!target) {
      MarkDead(slot);
      return;
    }
  }
  ApplyKind(slot, target, e, r.loopType == LoopType::Incremental ? loop : 0);
}

void TweenSystem::ApplyKind(std::uint32_t slot, Object* target, float e, int inc) {
  Record& r = records_[slot];
  switch (r.kind) {
    case Kind::Generic: {
      float v[4];
      const int width = r.width;
      for (int k = 0; k < width; ++k) {
        v[k] = Lerp(r.from[k], r.to[k], e) + (r.to[k] - r.from[k]) * static_cast<float>(inc);
      }
      if (InlineSetter& set = setters_[slot]; set.fn) {
        set.fn(set.buffer, v);
      } else {
        FindCold(r)->largeSetter(v);
      }
      break;
    }
    case Kind::Move:
      AsTransform(target).SetPosition(LerpVec3(r.from, r.to, e, inc));
      break;
    case Kind::LocalMove:
      AsTransform(target).SetLocalPosition(LerpVec3(r.from, r.to, e, inc));
      break;
    case Kind::Scale:
      AsTransform(target).SetLocalScale(LerpVec3(r.from, r.to, e, inc));
      break;
    case Kind::Rotate:
    case Kind::LocalRotate: {
      const Quat a = ToQuat(r.from);
      const Quat b = ToQuat(r.to);
      Quat q = e == 0.f ? a : e == 1.f ? b : glm::slerp(a, b, e);
      if (inc > 0) q = Power(b * glm::inverse(a), inc) * q;
      if (r.kind == Kind::Rotate) {
        AsTransform(target).SetRotation(q);
      } else {
        AsTransform(target).SetLocalRotation(q);
      }
      break;
    }
    case Kind::LocalRotateBy: {
      const Vec3 delta(r.to[0], r.to[1], r.to[2]);
      AsTransform(target).SetLocalRotation(ToQuat(r.from) *
                                           math::Euler(delta * (e + static_cast<float>(inc))));
      break;
    }
    case Kind::Jump:
    case Kind::LocalJump: {
      Vec3 p = LerpVec3(r.from, r.to, e, inc);
      const float jumps = r.aux[1];
      const float along = std::clamp(e, 0.f, 1.f) * jumps;
      const float hop = along >= jumps ? 0.f : along - std::floor(along);
      p.y += r.aux[0] * 4.f * hop * (1.f - hop);
      if (r.kind == Kind::Jump) {
        AsTransform(target).SetPosition(p);
      } else {
        AsTransform(target).SetLocalPosition(p);
      }
      break;
    }
    case Kind::Path:
    case Kind::LocalPath: {
      const Cold& c = *FindCold(r);
      Vec3 p = EvaluatePath(c, static_cast<PathType>(r.aux[0]) == PathType::CatmullRom,
                            static_cast<int>(r.aux[1]), e);
      if (inc > 0) p += (c.points.back() - c.points.front()) * static_cast<float>(inc);
      if (r.kind == Kind::Path) {
        AsTransform(target).SetPosition(p);
      } else {
        AsTransform(target).SetLocalPosition(p);
      }
      break;
    }
    case Kind::Float:
      static_cast<FloatTarget*>(r.iface)->SetTweenFloat(
          Lerp(r.from[0], r.to[0], e) + (r.to[0] - r.from[0]) * static_cast<float>(inc));
      break;
    case Kind::Color: {
      float v[4];
      for (int k = 0; k < 4; ++k) {
        v[k] = Lerp(r.from[k], r.to[k], e) + (r.to[k] - r.from[k]) * static_cast<float>(inc);
      }
      static_cast<ColorTarget*>(r.iface)->SetTweenColor(ToColor(v));
      break;
    }
    case Kind::MaterialFloat:
    case Kind::MaterialColor: {
      float v[4];
      for (int k = 0; k < 4; ++k) {
        v[k] = Lerp(r.from[k], r.to[k], e) + (r.to[k] - r.from[k]) * static_cast<float>(inc);
      }
      auto* m = static_cast<MaterialTarget*>(r.iface);
      const std::string& property = FindCold(r)->property;
      if (r.kind == Kind::MaterialFloat) {
        m->SetFloat(property, v[0]);
      } else {
        m->SetColor(property, ToColor(v));
      }
      break;
    }
    case Kind::Sequence:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// Sequences: items sorted by start time. Forwards, items are visited in order so that chained
// tweens read the end of the one before; backwards, in reverse. Callbacks run forwards only.
// ---------------------------------------------------------------------------------------------

void TweenSystem::EvaluateSequence(std::uint32_t slot, double time, int loop) {
  const std::uint32_t generation = records_[slot].generation;
  Cold& c = *ColdAt(records_[slot].cold);  // stable: side records never move
  if (loop != c.lastLoop) {
    if (loop > c.lastLoop && records_[slot].loopType != LoopType::Yoyo && c.lastTime >= 0.0) {
      EvaluateSequence(slot, 0.0, c.lastLoop);  // rewind the children for the new loop
      if (!Alive(slot, generation)) return;
      c.lastTime = -1.0;
    }
    c.lastLoop = loop;
  }
  const double last = c.lastTime;
  c.lastTime = time;
  if (time >= last) {
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      SequenceItem& item = c.items[i];
      if (item.child == kNone) {
        if (item.callback && last < item.start && item.start <= time) {
          item.callback();
          if (!Alive(slot, generation)) return;
        }
        continue;
      }
      if (!Alive(item.child, item.childGeneration)) continue;
      if (time >= item.start && last < item.start + item.span) {
        Goto(item.child, std::min(time - item.start, item.span));
        if (!Alive(slot, generation)) return;
      }
    }
  } else {
    for (std::size_t i = c.items.size(); i-- > 0;) {
      SequenceItem& item = c.items[i];
      if (item.child == kNone || !Alive(item.child, item.childGeneration)) continue;
      if (last > item.start && time < item.start + item.span) {
        Goto(item.child, std::max(time - item.start, 0.0));
        if (!Alive(slot, generation)) return;
      }
    }
  }
}

bool TweenSystem::AddToSequence(std::uint32_t seq, std::uint32_t child, double start, bool join) {
  Record& s = records_[seq];
  Record& r = records_[child];
  if (seq == child || (s.flags & kStarted) || r.parent != kNone || (r.flags & kStarted)) {
    Log::Error("Tween: a tween can join one sequence, before either has started");
    return false;
  }
  Demote(child);
  if (r.activePos != kNone) {
    lanes_[r.activePos].slot = kNone;
    ++holes_;
    r.activePos = kNone;
  }
  r.parent = seq;
  r.flags = static_cast<std::uint16_t>((r.flags | kInSequence | kPlaying) & ~kAutoKill);
  double span = r.TotalDuration();
  if (r.loops < 0) {
    Log::Warning("Tween: infinite loops inside a sequence play once");
    r.loops = 1;
    span = r.TotalDuration();
  }
  const std::uint32_t childGeneration = r.generation;
  Cold& c = ColdOf(seq);
  if (!join) c.lastAppend = start;
  SequenceItem item;
  item.start = start;
  item.span = span;
  item.child = child;
  item.childGeneration = childGeneration;
  const auto at = std::upper_bound(c.items.begin(), c.items.end(), start,
                                   [](double t, const SequenceItem& i) { return t < i.start; });
  c.items.insert(at, std::move(item));
  Record& sequence = records_[seq];
  sequence.duration = std::max(sequence.duration, static_cast<float>(start + span));
  return true;
}

void TweenSystem::AddSequenceCallback(std::uint32_t seq, double start, Callback fn) {
  if (records_[seq].flags & kStarted) {
    Log::Error("Tween: a sequence takes no items once it has started");
    return;
  }
  Cold& c = ColdOf(seq);
  SequenceItem item;
  item.start = start;
  item.callback = std::move(fn);
  const auto at = std::upper_bound(c.items.begin(), c.items.end(), start,
                                   [](double t, const SequenceItem& i) { return t < i.start; });
  c.items.insert(at, std::move(item));
  records_[seq].duration = std::max(records_[seq].duration, static_cast<float>(start));
}

void TweenSystem::AddSequenceInterval(std::uint32_t seq, double seconds) {
  if (records_[seq].flags & kStarted) return;
  records_[seq].duration += static_cast<float>(std::max(0.0, seconds));
}

// ---------------------------------------------------------------------------------------------
// Control
// ---------------------------------------------------------------------------------------------

void TweenSystem::Play(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  const bool done = (r.flags & kBackwards) ? r.position <= 0.0 : (r.flags & kComplete);
  if (!done) r.flags |= kPlaying;
}

void TweenSystem::Pause(std::uint32_t slot) {
  Demote(slot);
  records_[slot].flags &= static_cast<std::uint16_t>(~kPlaying);
}

void TweenSystem::Restart(std::uint32_t slot) {
  Demote(slot);
  Busy busy(*this);
  const std::uint32_t generation = records_[slot].generation;
  if (records_[slot].flags & kStarted) {
    // Rewind the values to the start (a sequence rewinds its children).
    records_[slot].flags &= static_cast<std::uint16_t>(~kBackwards);
    Goto(slot, 0.0, false);  // silent: a restart from on-update must not recurse
    if (!Alive(slot, generation)) return;
  }
  Record& r = records_[slot];
  r.position = 0.0;
  r.completedLoops = 0;
  if (r.cold != kNone) {
    ColdAt(r.cold)->lastTime = -1.0;
    ColdAt(r.cold)->lastLoop = 0;
  }
  r.flags = static_cast<std::uint16_t>((r.flags | kPlaying) & ~(kComplete | kBackwards));
  // Counted like a new tween: from the frame after this one.
  r.createdFrame = engine::detail::gFrameSerial;
}

void TweenSystem::PlayBackwards(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  if (r.position <= 0.0) return;
  r.flags = static_cast<std::uint16_t>((r.flags | kBackwards | kPlaying) & ~kComplete);
}

void TweenSystem::PlayForward(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  r.flags &= static_cast<std::uint16_t>(~kBackwards);
  if (!(r.flags & kComplete)) r.flags |= kPlaying;
}

void TweenSystem::Complete(std::uint32_t slot) {
  Demote(slot);
  Record& r = records_[slot];
  if (r.loops < 0 || (r.flags & (kComplete | kCompleting))) return;
  Busy busy(*this);
  const std::uint32_t generation = r.generation;
  r.flags = static_cast<std::uint16_t>((r.flags | kCompleting) & ~kBackwards);
  Goto(slot, r.TotalDuration());
  if (!Alive(slot, generation)) return;
  Record& done = records_[slot];
  done.flags &= static_cast<std::uint16_t>(~kCompleting);
  if (done.flags & kKillAfterComplete) MarkDead(slot);
}

void TweenSystem::Kill(std::uint32_t slot, bool complete) {
  Demote(slot);
  Busy busy(*this);
  const std::uint32_t generation = records_[slot].generation;
  // Asked again from a callback of the completion under way: finish it first.
  if (complete && (records_[slot].flags & kCompleting)) {
    records_[slot].flags |= kKillAfterComplete;
    return;
  }
  if (complete) Complete(slot);
  if (Alive(slot, generation)) MarkDead(slot);
}

void TweenSystem::Apply(Op op, std::uint32_t slot) {
  switch (op) {
    case Op::Kill:
      Kill(slot, false);
      break;
    case Op::KillComplete:
      Kill(slot, true);
      break;
    case Op::Pause:
      Pause(slot);
      break;
    case Op::Play:
      Play(slot);
      break;
    case Op::Restart:
      Restart(slot);
      break;
    case Op::PlayBackwards:
      PlayBackwards(slot);
      break;
    case Op::PlayForward:
      PlayForward(slot);
      break;
    case Op::Complete:
      Complete(slot);
      break;
  }
}

int TweenSystem::ApplyToTarget(Op op, const RefBase& target) {
  Busy busy(*this);
  int count = 0;
  const std::size_t n = lanes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone || (records_[slot].flags & kDead) || !(records_[slot].target == target)) {
      continue;
    }
    Apply(op, slot);
    ++count;
  }
  return count;
}

int TweenSystem::ApplyToId(Op op, std::string_view id) {
  Busy busy(*this);
  int count = 0;
  const std::size_t n = lanes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone || (records_[slot].flags & kDead) || records_[slot].cold == kNone ||
        ColdAt(records_[slot].cold)->id != id) {
      continue;
    }
    Apply(op, slot);
    ++count;
  }
  return count;
}

int TweenSystem::ApplyToAll(Op op) {
  Busy busy(*this);
  int count = 0;
  const std::size_t n = lanes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t slot = lanes_[i].slot;
    if (slot == kNone || (records_[slot].flags & kDead)) continue;
    Apply(op, slot);
    ++count;
  }
  return count;
}

bool TweenSystem::HasTweenOn(const RefBase& target) const {
  for (const Record& r : records_) {
    if (!(r.flags & kDead) && (r.flags & kHasTarget) && r.target == target) return true;
  }
  return false;
}

}  // namespace engine::tween
