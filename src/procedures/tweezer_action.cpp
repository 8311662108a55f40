/*
 * Runs one worm pluck as a chain of tweens and one timed wait, each stage started when the one
 * before completes. PLuck_worms sends the hand out, AtWorm works the jaws, PluckingDelay grips and
 * wiggles, and Yank throws the worm halfway and then sends the hand home, where Returned gives
 * back the HUD and the hand animator. The worm and the hand's rest position are stored at the
 * start and shared by the later stages. The callbacks hold a Ref to the action and do nothing once
 * it is gone.
 */
#include "procedures/tweezer_action.h"

#include <array>

#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/tween/tween.h"
#include "platform/tween/tween_animation.h"
#include "procedures/animator_refference.h"
#include "procedures/belly_worms.h"
#include "procedures/procedure_steps.h"

using namespace engine;
namespace steps = procedure_steps;

namespace {
// Used for the way out and the way back. A pluck takes 1 s out, 1 s grip, 8 x 0.3 = 2.4 s wiggle,
// 2 x 0.3 = 0.6 s yank and 1 s back, 6 s in all; the throw runs alongside and adds nothing.
constexpr float kReachSeconds = 1.f;
constexpr float kGripSeconds = 1.f;
constexpr Vec3 kWiggle{0.f, 5.f, 0.f};
constexpr float kWiggleSeconds = 0.3f;
// Even, because each yoyo loop is one way only: an odd count would leave the hand turned by
// kWiggle. The same holds for kYankLoops.
constexpr int kWiggleLoops = 8;
constexpr Vec3 kYank{0.f, 90.f, 20.f};
constexpr float kYankSeconds = 0.3f;
constexpr int kYankLoops = 2;
constexpr float kThrowSeconds = 1.f;
constexpr float kThrowArc = 0.5f;
constexpr int kPathResolution = 10;
constexpr float kReactionFade = 0.2f;
}  // namespace

void Tweezer_action::Start() { Assign_reff(); }

void Tweezer_action::Assign_reff() {
  if (!gm) gm = FP::GameManager::Instance();
  if (!Um) Um = FP::UIManager::Instance();
}

void Tweezer_action::PLuck_worms() {
  // Repeated here for managers that did not exist yet when Start ran.
  Assign_reff();
  FP::GameManager* game = gm.Get();
  if (!game) return;
  // Cleared for each pluck, or OnYankStep would take the throw as already done.
  isthrow = false;
  steps::ShowHud(Um.Get(), false);
  // Kept for the whole pluck, so a change of Current_patient meanwhile does not swap the worm.
  worm_ = game->Current_patient;
  steps::DisableColliders(worm_.Get());
  // Has to run before the hand moves, as HandBack returns to the position stored here.
  Store_transform();
  steps::SetHandAnimator(game, false);
  GameObject* hand = game->Right_hand.Get();
  GameObject* worm = worm_.Get();
  // No tween will start on this path, so Returned never runs and the animator and HUD must be
  // restored here.
  if (!hand || !worm) {
    Log::Warning("Tweezers: no hand or no worm to reach");
    steps::SetHandAnimator(game, true);
    steps::ShowHud(Um.Get(), true);
    return;
  }
  tween::Move(*hand->transform(), worm->transform()->position() + offset, kReachSeconds)
      .OnComplete([self = Ref<Tweezer_action>(this)] {
        if (self) self->AtWorm();
      });
}

void Tweezer_action::AtWorm() {
  TweenAnimation::RestartById(kJawTweenId);
  StartRoutine(PluckingDelay());
}

Routine Tweezer_action::PluckingDelay() {
  co_await Wait(kGripSeconds);
  // Looked up again, since the hand may have gone during the wait.
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) co_return;
  GameObject* tip = gm->tweezer_worm_pos.Get();
  // Hung on the tip, the worm follows the wiggle and the first half of the yank.
  if (GameObject* worm = worm_.Get())
    worm->transform()->SetParent(tip ? tip->transform() : nullptr);
  tween::LocalRotateBy(*hand->transform(), kWiggle, kWiggleSeconds)
      .SetEase(tween::Ease::Linear)
      .SetLoops(kWiggleLoops, tween::LoopType::Yoyo)
      .OnComplete([self = Ref<Tweezer_action>(this)] {
        if (self) self->Yank();
      });
}

void Tweezer_action::Yank() {
  Play_audio();
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return;
  const Ref<Tweezer_action> self(this);
  // The step callback fires after each 0.3 s leg: the first, at the far end of the yank, throws
  // the worm, and the second is ignored.
  tween::LocalRotateBy(*hand->transform(), kYank, kYankSeconds)
      .SetEase(tween::Ease::Linear)
      .SetLoops(kYankLoops, tween::LoopType::Yoyo)
      .OnStepComplete([self] {
        if (self) self->OnYankStep();
      })
      .OnComplete([self] {
        if (self) self->HandBack();
      });
}

void Tweezer_action::OnYankStep() {
  // The yank's way back ends a loop too: only the first end throws.
  if (isthrow) return;
  isthrow = true;
  // Detached before the throw, so that the returning hand does not drag the worm off its path.
  if (GameObject* worm = worm_.Get()) worm->transform()->SetParent(nullptr);
  ThrowObject();
}

void Tweezer_action::HandBack() {
  // The tween AtWorm started, run in reverse.
  TweenAnimation::PlayBackwardsById(kJawTweenId);
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return;
  // Back beside the player, wherever the view turned meanwhile.
  tween::LocalMove(*hand->transform(), lastLocalPosition_, kReachSeconds)
      .OnComplete([self = Ref<Tweezer_action>(this)] {
        if (self) self->Returned();
      });
}

void Tweezer_action::Returned() {
  steps::SetHandAnimator(gm.Get(), true);
  steps::ShowHud(Um.Get(), true);
  GameObject* fruit = gm ? gm->Current_Fruit.Get() : nullptr;
  // Reported last, after the hand is home. The fruit is looked up now, unlike the worm, and one
  // without Belly_Worms is passed over.
  if (auto* worms = fruit ? fruit->GetComponent<Belly_Worms>() : nullptr) worms->ReduceWormLength();
}

void Tweezer_action::ThrowObject() {
  GameObject* worm = worm_.Get();
  if (!worm || targets.empty()) return;
  // The size is passed as the upper bound, so the index relies on Range leaving that bound out.
  Transform* spot =
      targets[static_cast<std::size_t>(Random::Range(0, static_cast<int>(targets.size())))].Get();
  if (!spot) return;
  GameObject* tip = gm ? gm->tweezer_worm_pos.Get() : nullptr;
  const Vec3 a = tip ? tip->transform()->position() : worm->transform()->position();
  const Vec3 b = spot->position();
  // The midpoint raised by kThrowArc: from (0, 1, 0) to (2, 0, 0) the path passes through (1, 1,
  // 0).
  const Vec3 m = (a + b) * 0.5f + Vec3(0.f, kThrowArc, 0.f);
  const std::array<Vec3, 3> path{a, m, b};
  tween::Path(*worm->transform(), path, kThrowSeconds, tween::PathType::CatmullRom, kPathResolution)
      .SetEase(tween::Ease::OutQuad);
}

void Tweezer_action::Store_transform() {
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return;
  const steps::HandRest rest = steps::StoreHand(*hand);
  // The way back uses the local position; the world one is only recorded here.
  lastPosition = rest.world;
  lastLocalPosition_ = rest.local;
}

void Tweezer_action::Play_audio() { steps::PlayRandom(Pluck_audio); }

void Tweezer_action::Patient_reaction() {
  Assign_reff();
  GameObject* aimed = gm ? gm->Current_patient.Get() : nullptr;
  if (Animator_Refference::React(aimed, kSadState, kReactionFade)) Log::Info("Fruit Reaction");
}

void Tweezer_action::Reflect(Reflector<Tweezer_action>& r) {
  r.Base<FP::Action>();
  r.Field("gm", &Tweezer_action::gm);
  r.Field("Um", &Tweezer_action::Um);
  r.Field("offset", &Tweezer_action::offset);
  r.Field("lastPosition", &Tweezer_action::lastPosition);
  r.Field("isthrow", &Tweezer_action::isthrow);
  r.Field("targets", &Tweezer_action::targets);
  r.Field("Pluck_audio", &Tweezer_action::Pluck_audio);
  r.Method("PLuck_worms", &Tweezer_action::PLuck_worms);
  r.Method("Store_transform", &Tweezer_action::Store_transform);
  r.Method("PluckingDelay", &Tweezer_action::PluckingDelay);
  r.Method("ThrowObject", &Tweezer_action::ThrowObject);
  r.Method("Play_audio", &Tweezer_action::Play_audio);
  r.Method("Patient_reaction", &Tweezer_action::Patient_reaction);
}

ORCHARD_REGISTER_TYPE(Tweezer_action, "Tweezer_action")
