/*
 * Captures the value a tween starts from, then turns a time within a loop into the value to write.
 * StartValues fills the record's from, makes relative ends absolute and, for paths, builds the
 * arc-length table that EvaluatePath needs, so it has to run before any value is applied.
 * ApplyValue converts loop time to eased progress and passes it to EvaluateSequence or, with the
 * resolved target, to ApplyKind, which switches on the kind and writes. Getters, setters and
 * custom eases are outside code that may create tweens and move the records, so record references
 * are fetched again after such calls.
 */
#include <algorithm>
#include <cmath>

#include "platform/scene/transform.h"
#include "platform/tween/ease_eval.h"
#include "platform/tween/tween_system.h"

// The values each kind of tween starts from and writes: transforms, paths, colours, materials,
// generic getters and setters.

namespace engine::tween {
namespace {

// Progress is not clamped, so an overshooting ease extrapolates: 0 to 10 at e = 1.1 gives 11. At e
// = 0 and e = 1 this form lands on a and b without rounding error.
float Lerp(float a, float b, float e) { return a * (1.f - e) + b * e; }

// Each completed incremental loop adds one whole from-to distance: 2 to 5 at e = 0.5 with 2
// increments is 3.5 + 6 = 9.5.
Vec3 LerpVec3(const float* a, const float* b, float e, int increments) {
  Vec3 v;
  for (int k = 0; k < 3; ++k)
    v[k] = Lerp(a[k], b[k], e) + (b[k] - a[k]) * static_cast<float>(increments);
  return v;
}

// Slot 0 holds w; FromQuat has to keep the same order.
Quat ToQuat(const float* f) { return Quat(f[0], f[1], f[2], f[3]); }
void FromQuat(const Quat& q, float* f) { f[0] = q.w, f[1] = q.x, f[2] = q.y, f[3] = q.z; }
void FromVec3(const Vec3& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
void FromColor(const Color& c, float* f) { f[0] = c.r, f[1] = c.g, f[2] = c.b, f[3] = c.a; }
Color ToColor(const float* f) { return Color(f[0], f[1], f[2], f[3]); }

// Raises a rotation to the n-th power by repeated squaring: n = 5 (binary 101) multiplies q by
// q^4. Zero or a negative n gives the identity.
Quat Power(Quat q, int n) {
  Quat result = math::Identity();
  while (n > 0) {
    if (n & 1) result = result * q;
    q = q * q;
    n >>= 1;
  }
  return result;
}

// Unchecked cast: the caller must have a live target and a kind that drives a transform.
Transform& AsTransform(Object* target) { return *static_cast<Transform*>(target); }

// Uniform Catmull-Rom on P1..P2, with P0 and P3 the neighbours.
Vec3 CatmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return 0.5f * (2.f * p1 + (p2 - p0) * u + (2.f * p0 - 5.f * p1 + 4.f * p2 - p3) * u2 +
                 (3.f * p1 - p0 - 3.f * p2 + p3) * u3);
}

// Needs segment + 1 to be a valid index, so at least two points.
Vec3 PathPoint(const std::vector<Vec3>& pts, bool catmull, std::size_t segment, float u) {
  const Vec3& a = pts[segment];
  const Vec3& b = pts[segment + 1];
  if (!catmull) return a * (1.f - u) + b * u;
  // Phantom end points mirror the neighbour, so the curve leaves and arrives along the path.
  const Vec3 before = segment > 0 ? pts[segment - 1] : 2.f * a - b;
  const Vec3 after = segment + 2 < pts.size() ? pts[segment + 2] : 2.f * b - a;
  return CatmullRom(before, a, b, after, u);
}

// Entry s * res + k is the length travelled up to sample k of segment s; with 10 samples per
// segment, entry 13 is segment 1 at u = 0.3. There must be at least one point, or the segment
// count wraps around; a single point leaves a one-entry table of length 0.
void BuildArcTable(Cold& c, bool catmull, int resolution) {
  const std::size_t segments = c.points.size() - 1;
  const std::size_t res = static_cast<std::size_t>(std::max(1, resolution));
  c.arc.resize(segments * res + 1);
  c.arc[0] = 0.f;
  Vec3 previous = c.points[0];
  for (std::size_t s = 0; s < segments; ++s) {
    for (std::size_t k = 1; k <= res; ++k) {
      // A segment's last sample is the waypoint itself, which avoids evaluating the curve there.
      const Vec3 p =
          k == res ? c.points[s + 1] : PathPoint(c.points, catmull, s, static_cast<float>(k) / res);
      const std::size_t j = s * res + k;
      c.arc[j] = c.arc[j - 1] + glm::length(p - previous);
      previous = p;
    }
  }
}

// Maps progress to distance along the path, so speed follows the ease and not the spacing of the
// points. Progress outside 0..1 stops at the ends, unlike in Lerp, and a path of zero length
// yields its last point.
Vec3 EvaluatePath(const Cold& c, bool catmull, int resolution, float e) {
  if (e <= 0.f) return c.points.front();
  if (e >= 1.f || c.arc.back() <= 0.f) return c.points.back();
  const std::size_t res = static_cast<std::size_t>(std::max(1, resolution));
  const float s = e * c.arc.back();
  const auto it = std::upper_bound(c.arc.begin(), c.arc.end(), s);
  // The last sample at or before s. Where duplicate points give equal lengths, upper_bound passes
  // them all, so the span that follows is not empty.
  const std::size_t j = static_cast<std::size_t>(it - c.arc.begin()) - 1;
  const float span = c.arc[j + 1] - c.arc[j];
  const float frac = span > 0.f ? (s - c.arc[j]) / span : 0.f;
  // Splits the sample index back into segment and u: j = 13 and frac = 0.5 with res = 10 give
  // segment 1, u = 0.35.
  const std::size_t segment = j / res;
  const float u = (static_cast<float>(j % res) + frac) / static_cast<float>(res);
  return PathPoint(c.points, catmull, segment, u);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Values by kind
// ---------------------------------------------------------------------------------------------

void TweenSystem::StartValues(std::uint32_t slot) {
  records_[slot].flags |= kStarted;
  Record& r = records_[slot];
  const bool relative = r.flags & kRelative;
  Object* target = (r.flags & kHasTarget) ? r.target.GetObject() : nullptr;
  // The interface pointer may be read only once the target resolves, so a destroyed target ends
  // the tween here, before any value is read.
  if ((r.flags & kHasTarget) && !target) {
    MarkDead(slot);
    return;
  }
  // Turns an offset into an end value, from 3 and to 2 becoming 5. It needs from filled first, and
  // a second pass would add the start again.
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
      // The getter may have grown the record vector, leaving r dangling.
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
      // Quaternion components cannot be added, so the offset is composed instead; on the right, it
      // turns about the object's own axes.
      if (relative) FromQuat(from * ToQuat(r.to), r.to);
      break;
    }
    // Here to holds angles, not a quaternion, and is already an offset, so the relative flag
    // changes nothing.
    case Kind::LocalRotateBy:
      FromQuat(AsTransform(target).localRotation(), r.from);
      break;
    case Kind::Path:
    case Kind::LocalPath: {
      const Vec3 start = r.kind == Kind::Path ? AsTransform(target).position()
                                              : AsTransform(target).localPosition();
      Cold& c = *FindCold(r);
      // Offsets are shifted before the start is inserted, or the start would be shifted too: start
      // 5 with points 1 and 3 gives 5, 6, 8. The table comes last because it measures the final
      // list.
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
  // A zero duration counts as finished, which also avoids dividing by zero.
  float lt = records_[slot].duration > 0.f
                 ? static_cast<float>(loopPosition / records_[slot].duration)
                 : 1.f;
  // Mirrored before easing, so the way back retraces the same curve: 0.5 s into a 2 s odd loop
  // gives 0.75, not 0.25.
  if (records_[slot].loopType == LoopType::Yoyo && (loop & 1)) lt = 1.f - lt;
  float e;
  if (records_[slot].ease == Ease::Custom) {
    Cold* c = FindCold(records_[slot]);
    e = c && c->customEase ? c->customEase(lt) : lt;
  } else {
    e = detail::EaseAt(records_[slot].ease, lt, records_[slot].easeA, records_[slot].easeB);
  }
  // Fetched after the ease, since a custom one may have moved the records. The target is likewise
  // resolved after it.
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
      // The setter's storage keeps its address even if the call creates tweens; r may not survive
      // the call and is not used after it.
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
      // The ends bypass slerp so that they match the stored rotations exactly.
      Quat q = e == 0.f ? a : e == 1.f ? b : glm::slerp(a, b, e);
      // One loop's turn, repeated inc times, goes on the left: with inc = 1 and e = 0 the result
      // is b, where the previous loop ended.
      if (inc > 0) q = Power(b * glm::inverse(a), inc) * q;
      if (r.kind == Kind::Rotate) {
        AsTransform(target).SetRotation(q);
      } else {
        AsTransform(target).SetLocalRotation(q);
      }
      break;
    }
    case Kind::LocalRotateBy: {
      // Scaling angles keeps turns beyond a full circle, which a slerp between end rotations would
      // lose.
      const Vec3 delta(r.to[0], r.to[1], r.to[2]);
      AsTransform(target).SetLocalRotation(ToQuat(r.from) *
                                           math::Euler(delta * (e + static_cast<float>(inc))));
      break;
    }
    case Kind::Jump:
    case Kind::LocalJump: {
      Vec3 p = LerpVec3(r.from, r.to, e, inc);
      const float jumps = r.aux[1];
      // Clamped so that an overshooting ease adds no extra hop. With 2 jumps, e = 0.25 gives hop
      // 0.5, where 4 * hop * (1 - hop) peaks at 1, the full height.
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
      // Each finished loop moves the whole path by its end minus its start, so the next one begins
      // where the last ended.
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
    // ApplyValue hands sequences to EvaluateSequence before reaching this switch.
    case Kind::Sequence:
      break;
  }
}

}  // namespace engine::tween
