#pragma once
// Tweens: values driven over time by an ease, in phase 6 of the frame (after routines).
//
//   tween::Move(*transform, {0, 1, 0}, 1.f).SetEase(tween::Ease::OutBack).OnComplete([] { ... });
//   tween::Sequence s = tween::NewSequence();
//   s.Append(tween::Move(*a, p, 1.f)).AppendInterval(0.2f).Join(tween::Scale(*a, 2.f, 0.5f));
//
// Timing: a tween starts counting in the frame after the one it was created in, and completes in
// the first frame whose accumulated time (after its delay) reaches its duration times its loops.
// Start values are read when the tween starts (after its delay), so chained tweens begin where
// the previous one ended. Default ease: out-quad (sequences: linear). Game time by default
// (frozen at time scale 0); SetUpdate(true) runs on the unscaled clock.
//
// A Tween is a weak handle (slot + generation): it reads inactive once the tween is killed, and
// every call on an inactive handle does nothing. A tween whose target is destroyed is killed
// without callbacks. Callbacks may create and kill tweens, including their own.
//
// Sections: handles and settings / creation / control by target or id / generic tweens.

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/scene/math.h"
#include "platform/scene/object.h"
#include "platform/tween/ease.h"
#include "platform/tween/inline_function.h"
#include "platform/tween/tween_targets.h"

namespace engine {
class Transform;
}

namespace engine::tween {

enum class LoopType : std::uint8_t {
  /// Each loop starts again from the start value.
  Restart,
  /// Odd loops run backwards.
  Yoyo,
  /// Each loop adds the change again.
  Incremental,
};

enum class PathType : std::uint8_t { Linear, CatmullRom };

using Callback = InlineFunction<void()>;
using EaseFunction = InlineFunction<float(float)>;

// ---------------------------------------------------------------------------------------------
// Handles and settings
// ---------------------------------------------------------------------------------------------

class Tween {
 public:
  constexpr Tween() = default;
  constexpr Tween(std::uint32_t slot, std::uint32_t generation)
      : slot_(slot), generation_(generation) {}

  /// False once the tween has been killed (or for a handle never set).
  bool IsActive() const;
  explicit operator bool() const { return IsActive(); }
  bool IsPlaying() const;
  bool IsComplete() const;
  bool IsBackwards() const;
  /// Seconds of one loop (without delay).
  float Duration() const;
  /// Seconds since the start, delay and loops included.
  double Position() const;
  int CompletedLoops() const;
  /// Tweens inside a sequence are driven by it; controls on them do nothing.
  bool IsInSequence() const;

  Tween& SetEase(Ease ease, float overshootOrAmplitude = 0.f, float period = 0.f);
  Tween& SetEase(EaseFunction fn);
  Tween& SetEase(const EaseCurve& curve);
  Tween& SetDelay(float seconds);
  /// -1 loops for ever.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  /// End values count from the start values.
  Tween& SetRelative(bool relative = true);
  /// True: the unscaled clock (runs on at time scale 0).
  Tween& SetUpdate(bool realtime);
  Tween& SetId(std::string_view id);
  /// False: the tween stays after completing (to play it backwards or restart it).
  Tween& SetAutoKill(bool autoKill);
  /// Binds the tween to an object: killed silently with it, found by target queries.
  Tween& SetTarget(const Object& target);

  Tween& OnUpdate(Callback fn);
  /// After each loop, the last one included.
  Tween& OnStepComplete(Callback fn);
  Tween& OnComplete(Callback fn);

  void Play() const;
  void Pause() const;
  /// Back to the start (delay included) and playing forwards.
  void Restart() const;
  void PlayBackwards() const;
  void PlayForward() const;
  /// Jumps to the end, running the callbacks passed on the way. Infinite loops: nothing.
  void Complete() const;
  /// With `complete`, completes first (callbacks run).
  void Kill(bool complete = false) const;

  std::uint32_t slot() const { return slot_; }
  std::uint32_t generation() const { return generation_; }
  friend bool operator==(const Tween&, const Tween&) = default;

 private:
  std::uint32_t slot_ = 0;
  std::uint32_t generation_ = 0;
};

/// A tween of tweens. Items are placed on the sequence's timeline; nested tweens keep their own
/// eases, delays and loops. Items cannot be added once the sequence has started.
class Sequence : public Tween {
 public:
  constexpr Sequence() = default;
  explicit constexpr Sequence(Tween t) : Tween(t) {}

  /// At the end of the sequence.
  Sequence& Append(Tween t);
  /// At the start of the last appended item.
  Sequence& Join(Tween t);
  Sequence& Insert(float atSeconds, Tween t);
  Sequence& AppendInterval(float seconds);
  Sequence& AppendCallback(Callback fn);
  Sequence& InsertCallback(float atSeconds, Callback fn);
};

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

Tween Move(Transform& target, const Vec3& end, float duration);
Tween LocalMove(Transform& target, const Vec3& end, float duration);
/// Absolute rotations take the shortest path. Euler degrees compose as Qy * Qx * Qz.
Tween Rotate(Transform& target, const Quat& end, float duration);
Tween Rotate(Transform& target, const Vec3& endEuler, float duration);
Tween LocalRotate(Transform& target, const Quat& end, float duration);
Tween LocalRotate(Transform& target, const Vec3& endEuler, float duration);
/// Adds `eulerDelta` on the local axes (may turn more than 180 degrees).
Tween LocalRotateBy(Transform& target, const Vec3& eulerDelta, float duration);
Tween Scale(Transform& target, const Vec3& end, float duration);
Tween Scale(Transform& target, float end, float duration);
/// `jumps` parabolic hops of `height` (world up) on the way to `end`; lands exactly on it.
Tween Jump(Transform& target, const Vec3& end, float height, int jumps, float duration);
Tween LocalJump(Transform& target, const Vec3& end, float height, int jumps, float duration);
/// From the current position through `waypoints` at constant speed (by arc length); ends
/// exactly on the last waypoint. `resolution`: samples per segment for the arc length.
Tween Path(Transform& target, std::span<const Vec3> waypoints, float duration,
           PathType type = PathType::CatmullRom, int resolution = 10);
Tween LocalPath(Transform& target, std::span<const Vec3> waypoints, float duration,
                PathType type = PathType::CatmullRom, int resolution = 10);

/// `target` must be an Object (the image, slider, graphic or renderer that implements it).
Tween Float(FloatTarget& target, float end, float duration);
Tween Fill(FloatTarget& image, float end, float duration);
Tween SliderValue(FloatTarget& slider, float end, float duration);
Tween ColorTo(ColorTarget& target, const Color& end, float duration);
Tween MaterialFloat(MaterialTarget& material, std::string_view property, float end, float duration);
Tween MaterialColor(MaterialTarget& material, std::string_view property, const Color& end,
                    float duration);

Sequence NewSequence();

// ---------------------------------------------------------------------------------------------
// Control by target or id; each returns how many tweens it touched
// ---------------------------------------------------------------------------------------------

int Kill(const Object& target, bool complete = false);
int KillById(std::string_view id, bool complete = false);
int KillAll(bool complete = false);
int Pause(const Object& target);
int PauseById(std::string_view id);
int Play(const Object& target);
int PlayById(std::string_view id);
int Restart(const Object& target);
int RestartById(std::string_view id);
int PlayBackwards(const Object& target);
int PlayBackwardsById(std::string_view id);
int PlayForward(const Object& target);
int PlayForwardById(std::string_view id);
int Complete(const Object& target);
int CompleteById(std::string_view id);
/// Tweens alive (sequence children included).
int ActiveCount();
bool IsTweening(const Object& target);

// ---------------------------------------------------------------------------------------------
// Generic getter/setter tweens of float, Vec2, Vec3, Vec4 and Color
// ---------------------------------------------------------------------------------------------

namespace detail {

template <class T>
constexpr int WidthOf() {
  if constexpr (std::is_same_v<T, float>)
    return 1;
  else if constexpr (std::is_same_v<T, Vec2>)
    return 2;
  else if constexpr (std::is_same_v<T, Vec3>)
    return 3;
  else if constexpr (std::is_same_v<T, Vec4> || std::is_same_v<T, Color>)
    return 4;
  else
    static_assert(sizeof(T) == 0, "tween float, Vec2, Vec3, Vec4 or Color");
}

template <class T>
void Pack(const T& v, float* out) {
  if constexpr (std::is_same_v<T, float>)
    out[0] = v;
  else if constexpr (std::is_same_v<T, Color>)
    out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
  else
    for (int i = 0; i < WidthOf<T>(); ++i) out[i] = v[i];
}

template <class T>
T Unpack(const float* in) {
  if constexpr (std::is_same_v<T, float>)
    return in[0];
  else if constexpr (std::is_same_v<T, Color>)
    return Color(in[0], in[1], in[2], in[3]);
  else {
    T v{};
    for (int i = 0; i < WidthOf<T>(); ++i) v[i] = in[i];
    return v;
  }
}

inline constexpr std::size_t kInlineSetter = 16;

/// A small trivially copyable setter or getter, kept in place (at a stable address).
template <class Fn>
struct InlineAccessor {
  Fn fn = nullptr;
  alignas(8) unsigned char buffer[kInlineSetter] = {};
};
using InlineSetter = InlineAccessor<void (*)(void* buffer, const float* value)>;
using InlineGetter = InlineAccessor<void (*)(void* buffer, float* out)>;

/// A generic tween just made, its accessors empty: To writes them in place.
struct GenericSlots {
  Tween tween;
  InlineSetter& set;
  InlineGetter& get;
};
GenericSlots CreateGeneric(int width, const float* end, float duration);
/// Accessors too large to be kept in place go to the tween's side record.
void SetLargeAccessors(Tween t, InlineFunction<void(float*)> getter,
                       InlineFunction<void(const float*)> setter);

}  // namespace detail

/// Drives `setter` from `getter()` (read when the tween starts) to `end`.
template <class T, class G, class S>
requires std::is_invocable_r_v<T, G&> && std::is_invocable_v<S&, T> Tween To(G getter, S setter,
                                                                             const T& end,
                                                                             float duration) {
  constexpr bool kInlineSet =
      sizeof(S) <= detail::kInlineSetter && std::is_trivially_copyable_v<S> && alignof(S) <= 8;
  constexpr bool kInlineGet =
      sizeof(G) <= detail::kInlineSetter && std::is_trivially_copyable_v<G> && alignof(G) <= 8;
  float packed[4] = {0, 0, 0, 0};
  detail::Pack(end, packed);
  InlineFunction<void(const float*)> large;
  if constexpr (!kInlineSet) {
    large = [s = std::move(setter)](const float* v) mutable { s(detail::Unpack<T>(v)); };
  }
  InlineFunction<void(float*)> get;
  if constexpr (!kInlineGet) {
    get = [g = std::move(getter)](float* out) mutable { detail::Pack<T>(g(), out); };
  }
  // Small closures are copied straight into the tween's storage.
  const detail::GenericSlots slots = detail::CreateGeneric(detail::WidthOf<T>(), packed, duration);
  if constexpr (kInlineSet) {
    std::memcpy(slots.set.buffer, static_cast<const void*>(&setter), sizeof(S));
    // A byte copy of a trivially copyable closure is that closure (implicit object creation).
    slots.set.fn = [](void* buffer, const float* v) {
      (*std::launder(reinterpret_cast<S*>(buffer)))(detail::Unpack<T>(v));
    };
  }
  if constexpr (kInlineGet) {
    std::memcpy(slots.get.buffer, static_cast<const void*>(&getter), sizeof(G));
    slots.get.fn = [](void* buffer, float* out) {
      detail::Pack<T>((*std::launder(reinterpret_cast<G*>(buffer)))(), out);
    };
  }
  if constexpr (!kInlineSet || !kInlineGet) {
    detail::SetLargeAccessors(slots.tween, std::move(get), std::move(large));
  }
  return slots.tween;
}

}  // namespace engine::tween
