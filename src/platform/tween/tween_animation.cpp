/*
 * Turns tween settings held as plain fields into a running tween and passes control calls on to
 * it. Build picks the tween by animationType, applies the shared timing and hooks up the events;
 * Start and Ensure keep the resulting handle in tween_. Controls that need a tween go through
 * Ensure, so they work before Start and after the tween has died. The calls by id walk a list held
 * by TweenSystem, which Awake and Ensure fill.
 */
#include "platform/tween/tween_animation.h"

#include <vector>

#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_system.h"

namespace engine {
namespace {

// Every component of the running engine that has awoken; Refs skip destroyed ones.
std::vector<Ref<TweenAnimation>>& Registry() { return tween::TweenSystem::Get().Animations(); }

// Awake and Ensure both come here, so the same component arrives many times. A second entry would
// make ForId run a control twice on it and count it twice.
void Register(TweenAnimation& a) {
  auto& reg = Registry();
  for (const auto& r : reg) {
    if (r.Get() == &a) return;
  }
  // Entries of destroyed components are swept here, when a new one joins, and not on destruction.
  std::erase_if(reg, [](const Ref<TweenAnimation>& r) { return !r; });
  reg.push_back(Ref<TweenAnimation>(a));
}

// An explicit target is final: if it is set but does not implement I, the result is null, even
// when a component on this object would do. Without one, the first match in component order wins.
template <class I>
I* FindInterface(const Ref<Component>& explicitTarget, const GameObject& go) {
  if (auto* c = explicitTarget.Get()) return dynamic_cast<I*>(c);
  for (Component* c : go.components()) {
    if (auto* i = dynamic_cast<I*>(c)) return i;
  }
  return nullptr;
}

struct EnumRegistrar {
  EnumRegistrar() {
    using tween::Ease;
    RegisterEnum<TweenAnimationType>("TweenAnimationType",
                                     {{"Move", TweenAnimationType::Move},
                                      {"LocalMove", TweenAnimationType::LocalMove},
                                      {"Rotate", TweenAnimationType::Rotate},
                                      {"LocalRotate", TweenAnimationType::LocalRotate},
                                      {"Scale", TweenAnimationType::Scale},
                                      {"Fill", TweenAnimationType::Fill},
                                      {"Color", TweenAnimationType::Color},
                                      {"Float", TweenAnimationType::Float}});
    RegisterEnum<tween::LoopType>("LoopType", {{"Restart", tween::LoopType::Restart},
                                               {"Yoyo", tween::LoopType::Yoyo},
                                               {"Incremental", tween::LoopType::Incremental}});
    RegisterEnum<Ease>("Ease", {{"Linear", Ease::Linear},
                                {"InSine", Ease::InSine},
                                {"OutSine", Ease::OutSine},
                                {"InOutSine", Ease::InOutSine},
                                {"InQuad", Ease::InQuad},
                                {"OutQuad", Ease::OutQuad},
                                {"InOutQuad", Ease::InOutQuad},
                                {"InCubic", Ease::InCubic},
                                {"OutCubic", Ease::OutCubic},
                                {"InOutCubic", Ease::InOutCubic},
                                {"InQuart", Ease::InQuart},
                                {"OutQuart", Ease::OutQuart},
                                {"InOutQuart", Ease::InOutQuart},
                                {"InQuint", Ease::InQuint},
                                {"OutQuint", Ease::OutQuint},
                                {"InOutQuint", Ease::InOutQuint},
                                {"InExpo", Ease::InExpo},
                                {"OutExpo", Ease::OutExpo},
                                {"InOutExpo", Ease::InOutExpo},
                                {"InCirc", Ease::InCirc},
                                {"OutCirc", Ease::OutCirc},
                                {"InOutCirc", Ease::InOutCirc},
                                {"InElastic", Ease::InElastic},
                                {"OutElastic", Ease::OutElastic},
                                {"InOutElastic", Ease::InOutElastic},
                                {"InBack", Ease::InBack},
                                {"OutBack", Ease::OutBack},
                                {"InOutBack", Ease::InOutBack},
                                {"InBounce", Ease::InBounce},
                                {"OutBounce", Ease::OutBounce},
                                {"InOutBounce", Ease::InOutBounce}});
  }
};
const EnumRegistrar gEnums;

}  // namespace

void TweenAnimation::Reflect(Reflector<TweenAnimation>& r) {
  r.Field("id", &TweenAnimation::id);
  r.Field("animationType", &TweenAnimation::animationType);
  r.Field("endValueV3", &TweenAnimation::endValueV3);
  r.Field("endValueFloat", &TweenAnimation::endValueFloat);
  r.Field("endValueColor", &TweenAnimation::endValueColor);
  r.Field("duration", &TweenAnimation::duration);
  r.Field("easeType", &TweenAnimation::easeType);
  r.Field("loops", &TweenAnimation::loops);
  r.Field("loopType", &TweenAnimation::loopType);
  r.Field("delay", &TweenAnimation::delay);
  r.Field("isRelative", &TweenAnimation::isRelative);
  r.Field("isIndependentUpdate", &TweenAnimation::isIndependentUpdate);
  r.Field("autoPlay", &TweenAnimation::autoPlay);
  r.Field("autoKill", &TweenAnimation::autoKill);
  r.Field("target", &TweenAnimation::target);
  r.Field("property", &TweenAnimation::property);
  r.Field("onStepComplete", &TweenAnimation::onStepComplete);
  r.Field("onComplete", &TweenAnimation::onComplete);
  r.Method("DORestart", &TweenAnimation::DORestart);
  r.Method("DOPlayBackwards", &TweenAnimation::DOPlayBackwards);
  r.Method("DOPlayForward", &TweenAnimation::DOPlayForward);
  r.Method("DOPlay", &TweenAnimation::DOPlay);
  r.Method("DOPause", &TweenAnimation::DOPause);
  r.Method("DOComplete", &TweenAnimation::DOComplete);
  r.Method("DOKill", &TweenAnimation::DOKill);
}

void TweenAnimation::Awake() { Register(*this); }

void TweenAnimation::Start() {
  // A control call before Start (a restart from another component's Start) has built the tween
  // and set it going; pausing it now would undo that.
  if (tween_) return;
  tween_ = Build();
  // New tweens are created playing, so autoPlay off needs an explicit pause. Build gives an
  // inactive handle when no target fits.
  if (tween_ && !autoPlay) tween_.Pause();
}

// The list entry stays behind: once the component is gone its Ref reads as null, so ForId passes
// over it until Register sweeps it.
void TweenAnimation::OnDestroy() { tween_.Kill(); }

tween::Tween TweenAnimation::Build() {
  Transform& t = *transform();
  tween::Tween tw;
  switch (animationType) {
    case TweenAnimationType::Move:
      tw = tween::Move(t, endValueV3, duration);
      break;
    case TweenAnimationType::LocalMove:
      tw = tween::LocalMove(t, endValueV3, duration);
      break;
    case TweenAnimationType::Rotate:
      tw = tween::Rotate(t, endValueV3, duration);
      break;
    case TweenAnimationType::LocalRotate:
      tw = tween::LocalRotate(t, endValueV3, duration);
      break;
    case TweenAnimationType::Scale:
      tw = tween::Scale(t, endValueV3, duration);
      break;
    case TweenAnimationType::Fill:
    case TweenAnimationType::Float:
    case TweenAnimationType::Color: {
      // Fill ignores property and drives a FloatTarget; Float and Color go to the material when a
      // property is named. With property "glow", Float becomes a MaterialFloat and Color a
      // MaterialColor, while Fill still uses the FloatTarget.
      const bool material = !property.empty() && animationType != TweenAnimationType::Fill;
      if (material) {
        auto* m = FindInterface<tween::MaterialTarget>(target, *gameObject());
        if (m && animationType == TweenAnimationType::Float) {
          tw = tween::MaterialFloat(*m, property, endValueFloat, duration);
        } else if (m) {
          tw = tween::MaterialColor(*m, property, endValueColor, duration);
        }
      } else if (animationType == TweenAnimationType::Color) {
        if (auto* c = FindInterface<tween::ColorTarget>(target, *gameObject())) {
          tw = tween::ColorTo(*c, endValueColor, duration);
        }
      } else if (auto* f = FindInterface<tween::FloatTarget>(target, *gameObject())) {
        tw = tween::Float(*f, endValueFloat, duration);
      }
      // The handle is still inactive if the lookup found no fitting component. Leaving here keeps
      // the settings below off an empty handle. Ensure tries again on the next control call, so
      // the error can be logged repeatedly.
      if (!tw) {
        Log::Error("TweenAnimation \"{}\" on {}: nothing here can be tweened that way", id,
                   gameObject()->name);
        return {};
      }
      break;
    }
  }
  // The update skips a tween in the frame it was created, so these settings are in place before
  // its first step. Delay counts once and duration per loop: delay 0.5, duration 1 and loops 3 end
  // at 3.5 seconds, while negative loops never end.
  tw.SetEase(easeType)
      .SetLoops(loops, loopType)
      .SetDelay(delay)
      .SetRelative(isRelative)
      .SetUpdate(isIndependentUpdate)
      .SetAutoKill(autoKill)
      .SetId(id);
  // The callbacks belong to the tween, not the component, so they hold a Ref instead of a raw
  // this: with the component gone, Get gives null and the event is skipped.
  const Ref<TweenAnimation> self(this);
  if (onStepComplete.PersistentCount() > 0) {
    tw.OnStepComplete([self] {
      if (auto* a = self.Get()) a->onStepComplete.Invoke();
    });
  }
  tw.OnComplete([self] {
    if (auto* a = self.Get()) a->onComplete.Invoke();
  });
  return tw;
}

// A handle goes stale when its tween dies, since MarkDead moves the generation on; the next
// control call then builds a new one from the current field values. False means Build found
// nothing to tween, and the caller drops the request.
bool TweenAnimation::Ensure() {
  // Comes before the build so that a component controlled before its Awake, or one whose build
  // fails, still belongs to its id group.
  Register(*this);
  if (!tween_) tween_ = Build();
  return static_cast<bool>(tween_);
}

void TweenAnimation::DORestart() {
  // Unlike Start, this does not look at autoPlay: a tween built by a control call is not paused
  // first.
  if (Ensure()) tween_.Restart();
}
void TweenAnimation::DOPlayBackwards() {
  if (Ensure()) tween_.PlayBackwards();
}
void TweenAnimation::DOPlayForward() {
  if (Ensure()) tween_.PlayForward();
}
void TweenAnimation::DOPlay() {
  if (Ensure()) tween_.Play();
}
// Pausing and killing skip Ensure, since building a tween just to stop it would serve nothing.
void TweenAnimation::DOPause() { tween_.Pause(); }
void TweenAnimation::DOComplete() {
  if (Ensure()) tween_.Complete();
}
void TweenAnimation::DOKill() { tween_.Kill(); }

template <class F>
int TweenAnimation::ForId(std::string_view id, F&& fn) {
  // A snapshot: a control may start other components' tweens, and so grow the registry.
  const std::vector<Ref<TweenAnimation>> group = Registry();
  int count = 0;
  for (const auto& ref : group) {
    // Looked up per entry, because an earlier fn may have destroyed a component that is still in
    // the snapshot.
    TweenAnimation* a = ref.Get();
    if (!a || a->id != id) continue;
    fn(*a);
    ++count;
  }
  return count;
}

int TweenAnimation::RestartById(std::string_view id) {
  return ForId(id, [](TweenAnimation& a) { a.DORestart(); });
}
int TweenAnimation::PlayBackwardsById(std::string_view id) {
  return ForId(id, [](TweenAnimation& a) { a.DOPlayBackwards(); });
}
int TweenAnimation::PlayForwardById(std::string_view id) {
  return ForId(id, [](TweenAnimation& a) { a.DOPlayForward(); });
}
int TweenAnimation::PlayById(std::string_view id) {
  return ForId(id, [](TweenAnimation& a) { a.DOPlay(); });
}
int TweenAnimation::PauseById(std::string_view id) {
  return ForId(id, [](TweenAnimation& a) { a.DOPause(); });
}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::TweenAnimation, "TweenAnimation")
