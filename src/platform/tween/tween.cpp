/*
 * Turns the public tween calls into work on the records held by TweenSystem; time is not advanced
 * here. Creation functions get a slot from the system, write the end value and kind-specific
 * extras into its record, and put bulkier data such as waypoints into its Cold part. Calls on a
 * handle resolve it first: queries read the live record, setters ask for an editable one, and
 * playback controls also require a top-level tween. With a dead handle, queries answer zero or
 * false and the other calls do nothing. Calls by target or id become an Op that the system
 * applies.
 */
#include "platform/tween/tween.h"

#include <algorithm>

#include "platform/runtime/log.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_system.h"

// Sections: handles and settings / sequences / creation / control by target or id.

namespace engine::tween {
namespace {

// Handles outlive engines in tests and teardown: no system means no tween.
const Record* Live(Tween t) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->Resolve(t) : nullptr;
}

// For changing a record: the update's copy of it is dropped.
Record* Editable(Tween t) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->Edit(t) : nullptr;
}

// Controls act on top-level tweens only: a sequence drives its children.
const Record* Controllable(Tween t) {
  const Record* r = Live(t);
  return r && r->parent == kNone ? r : nullptr;
}

// The component order is a contract with whatever reads these floats back: a quaternion goes in as
// w, x, y, z.
void Store(const Vec3& v, float* f) { f[0] = v.x, f[1] = v.y, f[2] = v.z; }
void Store(const Quat& q, float* f) { f[0] = q.w, f[1] = q.x, f[2] = q.y, f[3] = q.z; }
void Store(const Color& c, float* f) { f[0] = c.r, f[1] = c.g, f[2] = c.b, f[3] = c.a; }

// The type of `end` picks the Store overload, so three or four floats of `to` are written. The
// kind must therefore match the type passed: quaternions for Rotate and LocalRotate, a Vec3 for
// the others.
template <class V>
Tween TransformTween(Kind kind, Transform& target, const V& end, float duration) {
  TweenSystem& s = TweenSystem::Get();
  const Tween t = s.Create(kind, &target, duration);
  Store(end, s.At(t.slot()).to);
  return t;
}

template <class I>
Tween InterfaceTween(Kind kind, I& target, float duration, const char* what) {
  // The cast goes from the interface to the Object that implements it, and gives null if the
  // dynamic type has no such base. Both pointers are kept, the owner through Create and the
  // interface in `iface`, because the two base subobjects may lie at different addresses.
  const auto* owner = dynamic_cast<const Object*>(&target);
  if (!owner) {
    Log::Error("Tween: the {} target is not an Object", what);
    // The empty handle reads as inactive, so callers must test it before they touch the record.
    return {};
  }
  TweenSystem& s = TweenSystem::Get();
  const Tween t = s.Create(kind, owner, duration);
  s.At(t.slot()).iface = &target;
  return t;
}

Tween PathTween(Kind kind, Transform& target, std::span<const Vec3> waypoints, float duration,
                PathType type, int resolution) {
  if (waypoints.empty()) {
    Log::Error("Tween: a path needs at least one waypoint");
    return {};
  }
  TweenSystem& s = TweenSystem::Get();
  const Tween t = s.Create(kind, &target, duration);
  Record& r = s.At(t.slot());
  // What `aux` means depends on the kind: here the path type and the samples per segment, for
  // jumps the height and the hop count. A resolution of 0 or less becomes 1.
  r.aux[0] = static_cast<float>(type);
  r.aux[1] = static_cast<float>(std::max(1, resolution));
  Cold& c = s.ColdOf(t.slot());
  c.points.reserve(waypoints.size() + 1);  // the start point joins when the tween starts
  c.points.assign(waypoints.begin(), waypoints.end());
  return t;
}

Tween JumpTween(Kind kind, Transform& target, const Vec3& end, float height, int jumps,
                float duration) {
  // A jump is stored as a move to `end` plus two extras. A count of 0 or less becomes 1, so there
  // is at least one hop.
  const Tween t = TransformTween(kind, target, end, duration);
  Record& r = TweenSystem::Get().At(t.slot());
  r.aux[0] = height;
  r.aux[1] = static_cast<float>(std::max(1, jumps));
  return t;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Handles and settings
// ---------------------------------------------------------------------------------------------

bool Tween::IsActive() const { return Live(*this) != nullptr; }
bool Tween::IsPlaying() const {
  const Record* r = Live(*this);
  return r && (r->flags & kPlaying);
}
bool Tween::IsComplete() const {
  const Record* r = Live(*this);
  return r && (r->flags & kComplete);
}
bool Tween::IsBackwards() const {
  const Record* r = Live(*this);
  return r && (r->flags & kBackwards);
}
float Tween::Duration() const {
  const Record* r = Live(*this);
  return r ? r->duration : 0.f;
}
double Tween::Position() const {
  // Find cannot return null at this point: Live has just resolved the handle through the same
  // system.
  return Live(*this) ? TweenSystem::Find()->PositionOf(slot_) : 0.0;
}
int Tween::CompletedLoops() const {
  const Record* r = Live(*this);
  return r ? r->completedLoops : 0;
}
bool Tween::IsInSequence() const {
  const Record* r = Live(*this);
  return r && r->parent != kNone;
}

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
  if (Record* r = Editable(*this)) {
    // Ease::Custom needs a function, and this overload brings none, so it falls back to linear.
    // Use the EaseFunction overload for a custom ease.
    r->ease = ease == Ease::Custom ? Ease::Linear : ease;
    r->easeA = overshootOrAmplitude;
    r->easeB = period;
  }
  return *this;
}

Tween& Tween::SetEase(EaseFunction fn) {
  // An empty function is ignored and the ease set before stays in force, so Ease::Custom is not
  // chosen here without a function to call.
  if (Record* r = Editable(*this); r && fn) {
    r->ease = Ease::Custom;
    TweenSystem::Get().ColdOf(slot_).customEase = std::move(fn);
  }
  return *this;
}

Tween& Tween::SetEase(const EaseCurve& curve) {
  // The curve is captured by value, so the caller's curve need not outlive the tween.
  return SetEase(EaseFunction([curve](float t) { return curve.Evaluate(t); }));
}

Tween& Tween::SetDelay(float seconds) {
  // Ignored once the tween has started, when its delay has already run out. Negative delays become
  // 0.
  if (Record* r = Editable(*this); r && !(r->flags & kStarted)) r->delay = std::max(0.f, seconds);
  return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
  // A tween already inside a sequence keeps its loops, so set them before adding it.
  if (Record* r = Editable(*this); r && r->parent == kNone) {
    // Any negative count means endless and is stored as -1; 0 becomes 1. So -5 gives -1, 0 gives 1
    // and 3 stays 3.
    r->loops = loops < 0 ? -1 : std::max(1, loops);
    r->loopType = type;
  }
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  // Start values are read when the tween starts, so whether the end counts from them has to be
  // settled before that.
  if (Record* r = Editable(*this); r && !(r->flags & kStarted)) {
    r->flags =
        static_cast<std::uint16_t>(relative ? (r->flags | kRelative) : (r->flags & ~kRelative));
  }
  return *this;
}

Tween& Tween::SetUpdate(bool realtime) {
  if (Record* r = Editable(*this)) {
    r->flags =
        static_cast<std::uint16_t>(realtime ? (r->flags | kRealtime) : (r->flags & ~kRealtime));
  }
  return *this;
}

Tween& Tween::SetId(std::string_view id) {
  if (Editable(*this)) TweenSystem::Get().ColdOf(slot_).id.assign(id);
  return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
  if (Record* r = Editable(*this)) {
    r->flags =
        static_cast<std::uint16_t>(autoKill ? (r->flags | kAutoKill) : (r->flags & ~kAutoKill));
  }
  return *this;
}

Tween& Tween::SetTarget(const Object& target) {
  // The other kinds receive their object in Create. Replacing it here would part the stored
  // reference from the object the tween drives, so the call is ignored for them.
  if (Record* r = Editable(*this); r && (r->kind == Kind::Generic || r->kind == Kind::Sequence)) {
    r->target = RefBase(&target);
    r->flags |= kHasTarget;
  }
  return *this;
}

Tween& Tween::OnUpdate(Callback fn) {
  if (Record* r = Editable(*this)) {
    // The flag records in the main record that a callback sits in the Cold part. The step and
    // completion callbacks below set no such flag.
    r->flags |= kHasUpdateCallback;
    TweenSystem::Get().ColdOf(slot_).onUpdate = std::move(fn);
  }
  return *this;
}

Tween& Tween::OnStepComplete(Callback fn) {
  if (Editable(*this)) TweenSystem::Get().ColdOf(slot_).onStepComplete = std::move(fn);
  return *this;
}

Tween& Tween::OnComplete(Callback fn) {
  if (Editable(*this)) TweenSystem::Get().ColdOf(slot_).onComplete = std::move(fn);
  return *this;
}

// The controls below share one pattern: check the whole handle, then pass on just the slot. The
// check cannot be dropped, because a slot number without its generation does not tell a killed
// tween from a later one in the same place.
void Tween::Play() const {
  if (Controllable(*this)) TweenSystem::Get().Play(slot_);
}
void Tween::Pause() const {
  if (Controllable(*this)) TweenSystem::Get().Pause(slot_);
}
void Tween::Restart() const {
  if (Controllable(*this)) TweenSystem::Get().Restart(slot_);
}
void Tween::PlayBackwards() const {
  if (Controllable(*this)) TweenSystem::Get().PlayBackwards(slot_);
}
void Tween::PlayForward() const {
  if (Controllable(*this)) TweenSystem::Get().PlayForward(slot_);
}
void Tween::Complete() const {
  if (Controllable(*this)) TweenSystem::Get().Complete(slot_);
}
void Tween::Kill(bool complete) const {
  if (Controllable(*this)) TweenSystem::Get().Kill(slot_, complete);
}

// ---------------------------------------------------------------------------------------------
// Sequences
// ---------------------------------------------------------------------------------------------

Sequence& Sequence::Append(Tween t) {
  // Both handles must be live; if either is not, the sequence stays as it was and the chain goes
  // on.
  if (Live(*this) && Live(t)) {
    TweenSystem& s = TweenSystem::Get();
    // The current duration is the insertion time, which puts the tween at the end: in a sequence
    // 1.5 seconds long it begins at 1.5.
    s.AddToSequence(slot(), t.slot(), s.At(slot()).duration, false);
  }
  return *this;
}

Sequence& Sequence::Join(Tween t) {
  if (Live(*this) && Live(t)) {
    TweenSystem& s = TweenSystem::Get();
    // Starts together with the last appended item, not at the end of the sequence. The final
    // argument tells the system that this is a join; Append and Insert pass false.
    s.AddToSequence(slot(), t.slot(), s.ColdOf(slot()).lastAppend, true);
  }
  return *this;
}

Sequence& Sequence::Insert(float atSeconds, Tween t) {
  if (Live(*this) && Live(t)) {
    // Times before the start of the sequence are clamped, so -0.5 inserts at 0.
    TweenSystem::Get().AddToSequence(slot(), t.slot(), std::max(0.f, atSeconds), false);
  }
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  if (Live(*this)) TweenSystem::Get().AddSequenceInterval(slot(), seconds);
  return *this;
}

Sequence& Sequence::AppendCallback(Callback fn) {
  if (Live(*this)) {
    TweenSystem& s = TweenSystem::Get();
    // Placed at the current end, like an appended tween. Items appended later do not move it, as
    // the time is fixed now.
    s.AddSequenceCallback(slot(), s.At(slot()).duration, std::move(fn));
  }
  return *this;
}

Sequence& Sequence::InsertCallback(float atSeconds, Callback fn) {
  if (Live(*this))
    TweenSystem::Get().AddSequenceCallback(slot(), std::max(0.f, atSeconds), std::move(fn));
  return *this;
}

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

Tween Move(Transform& target, const Vec3& end, float duration) {
  return TransformTween(Kind::Move, target, end, duration);
}
Tween LocalMove(Transform& target, const Vec3& end, float duration) {
  return TransformTween(Kind::LocalMove, target, end, duration);
}
Tween Rotate(Transform& target, const Quat& end, float duration) {
  return TransformTween(Kind::Rotate, target, end, duration);
}
Tween Rotate(Transform& target, const Vec3& endEuler, float duration) {
  // Converting to a quaternion drops full turns: an end of 370 degrees about one axis is the same
  // orientation as 10. Use LocalRotateBy to turn further.
  return TransformTween(Kind::Rotate, target, math::Euler(endEuler), duration);
}
Tween LocalRotate(Transform& target, const Quat& end, float duration) {
  return TransformTween(Kind::LocalRotate, target, end, duration);
}
Tween LocalRotate(Transform& target, const Vec3& endEuler, float duration) {
  return TransformTween(Kind::LocalRotate, target, math::Euler(endEuler), duration);
}
Tween LocalRotateBy(Transform& target, const Vec3& eulerDelta, float duration) {
  // The delta stays in Euler degrees on purpose. As a quaternion, 270 degrees about one axis could
  // not be told from -90, and the long way round would be lost.
  return TransformTween(Kind::LocalRotateBy, target, eulerDelta, duration);
}
Tween Scale(Transform& target, const Vec3& end, float duration) {
  return TransformTween(Kind::Scale, target, end, duration);
}
Tween Scale(Transform& target, float end, float duration) {
  return TransformTween(Kind::Scale, target, Vec3(end), duration);
}
Tween Jump(Transform& target, const Vec3& end, float height, int jumps, float duration) {
  return JumpTween(Kind::Jump, target, end, height, jumps, duration);
}
Tween LocalJump(Transform& target, const Vec3& end, float height, int jumps, float duration) {
  return JumpTween(Kind::LocalJump, target, end, height, jumps, duration);
}
Tween Path(Transform& target, std::span<const Vec3> waypoints, float duration, PathType type,
           int resolution) {
  return PathTween(Kind::Path, target, waypoints, duration, type, resolution);
}
Tween LocalPath(Transform& target, std::span<const Vec3> waypoints, float duration, PathType type,
                int resolution) {
  return PathTween(Kind::LocalPath, target, waypoints, duration, type, resolution);
}

Tween Float(FloatTarget& target, float end, float duration) {
  const Tween t = InterfaceTween(Kind::Float, target, duration, "float");
  // If the target was not an Object, `t` is the empty handle and its slot 0 must not be written
  // to.
  if (t) TweenSystem::Get().At(t.slot()).to[0] = end;
  return t;
}
Tween Fill(FloatTarget& image, float end, float duration) { return Float(image, end, duration); }
Tween SliderValue(FloatTarget& slider, float end, float duration) {
  return Float(slider, end, duration);
}

Tween ColorTo(ColorTarget& target, const Color& end, float duration) {
  const Tween t = InterfaceTween(Kind::Color, target, duration, "colour");
  if (t) Store(end, TweenSystem::Get().At(t.slot()).to);
  return t;
}

Tween MaterialFloat(MaterialTarget& material, std::string_view property, float end,
                    float duration) {
  const Tween t = InterfaceTween(Kind::MaterialFloat, material, duration, "material");
  // Same guard as in Float: the end value and the property name are stored just for a tween that
  // was really created.
  if (t) {
    TweenSystem& s = TweenSystem::Get();
    s.At(t.slot()).to[0] = end;
    s.ColdOf(t.slot()).property.assign(property);
  }
  return t;
}

Tween MaterialColor(MaterialTarget& material, std::string_view property, const Color& end,
                    float duration) {
  const Tween t = InterfaceTween(Kind::MaterialColor, material, duration, "material");
  if (t) {
    TweenSystem& s = TweenSystem::Get();
    Store(end, s.At(t.slot()).to);
    s.ColdOf(t.slot()).property.assign(property);
  }
  return t;
}

Sequence NewSequence() {
  TweenSystem& s = TweenSystem::Get();
  // A sequence begins with no target and zero length, so the first Append lands at time 0.
  // SetTarget can bind it to an object later.
  const Tween t = s.Create(Kind::Sequence, nullptr, 0.f);
  s.ColdOf(t.slot());  // sequences always have items
  return Sequence(t);
}

namespace detail {

GenericSlots CreateGeneric(int width, const float* end, float duration) {
  TweenSystem& s = TweenSystem::Get();
  const Tween t = s.Create(Kind::Generic, nullptr, duration);
  Record& r = s.At(t.slot());
  r.width = static_cast<std::uint8_t>(width);
  // Four floats are copied whatever the width, so `end` must point to at least four. To passes a
  // zero-filled array of four: for a Vec2 the last two stay 0.
  std::copy(end, end + 4, r.to);
  InlineSetter& set = s.SetterOf(t.slot());
  InlineGetter& get = s.GetterOf(t.slot());
  // Both start out null, and To fills in those whose closure is small enough. One that stays null
  // has its accessor in the Cold part, put there by SetLargeAccessors.
  set.fn = nullptr;
  get.fn = nullptr;
  return {t, set, get};
}

void SetLargeAccessors(Tween t, InlineFunction<void(float*)> getter,
                       InlineFunction<void(const float*)> setter) {
  TweenSystem& s = TweenSystem::Get();
  Cold& c = s.ColdOf(t.slot());
  // To calls this when at least one accessor is too large, and the small one then arrives empty.
  // With a 40-byte getter and an 8-byte setter, `getter` alone is stored and the setter stays in
  // its in-place slot.
  if (getter) c.getter = std::move(getter);
  if (setter) c.largeSetter = std::move(setter);
}

}  // namespace detail

// ---------------------------------------------------------------------------------------------
// Control by target or id
// ---------------------------------------------------------------------------------------------

namespace {
using Op = TweenSystem::Op;
// Without a system there are no tweens to touch, so the count is 0; OnId does the same.
int OnTarget(Op op, const Object& target) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ApplyToTarget(op, RefBase(&target)) : 0;
}
int OnId(Op op, std::string_view id) {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ApplyToId(op, id) : 0;
}
}  // namespace

// The `complete` flag is turned into an operation of its own, so completing and killing reach the
// system as one request for each tween instead of two passes.
int Kill(const Object& target, bool complete) {
  return OnTarget(complete ? Op::KillComplete : Op::Kill, target);
}
int KillById(std::string_view id, bool complete) {
  return OnId(complete ? Op::KillComplete : Op::Kill, id);
}
int KillAll(bool complete) {
  // Needs no key to match, so it goes to the system directly instead of through OnTarget or OnId.
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ApplyToAll(complete ? Op::KillComplete : Op::Kill) : 0;
}
int Pause(const Object& target) { return OnTarget(Op::Pause, target); }
int PauseById(std::string_view id) { return OnId(Op::Pause, id); }
int Play(const Object& target) { return OnTarget(Op::Play, target); }
int PlayById(std::string_view id) { return OnId(Op::Play, id); }
int Restart(const Object& target) { return OnTarget(Op::Restart, target); }
int RestartById(std::string_view id) { return OnId(Op::Restart, id); }
int PlayBackwards(const Object& target) { return OnTarget(Op::PlayBackwards, target); }
int PlayBackwardsById(std::string_view id) { return OnId(Op::PlayBackwards, id); }
int PlayForward(const Object& target) { return OnTarget(Op::PlayForward, target); }
int PlayForwardById(std::string_view id) { return OnId(Op::PlayForward, id); }
int Complete(const Object& target) { return OnTarget(Op::Complete, target); }
int CompleteById(std::string_view id) { return OnId(Op::Complete, id); }

int ActiveCount() {
  TweenSystem* s = TweenSystem::Find();
  return s ? s->ActiveCount() : 0;
}

bool IsTweening(const Object& target) {
  // A missing system answers false, in line with the zero counts above, so this may be called
  // during teardown.
  TweenSystem* s = TweenSystem::Find();
  return s && s->HasTweenOn(RefBase(&target));
}

}  // namespace engine::tween
