/*
 * Runs the removal as a chain in which each step starts the next: the glide of both hands, the
 * pull, Stretch, Yank, ReturnHands and Restore. The throw branches off at Yank through its own
 * short routine and reports the finished task, while the hands carry on with their return.
 * Store_transform has to record the hand positions before the glide, because ReturnHands sends the
 * hands back to them. Steps that follow a tween are called from its completion callback through a
 * Ref, so a destroyed caterpillar ends the chain.
 */
#include "procedures/catepillar_action.h"

#include <array>

#include "clinic/assign_roles.h"
#include "core/audio_player.h"
#include "core/transforms.h"
#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/random.h"
#include "platform/scene/layers.h"
#include "platform/tween/tween.h"
#include "procedures/hand_glide.h"
#include "procedures/procedure_steps.h"
#include "shell/settings_keys.h"
#include "tutorial/tutorial_manager.h"

using namespace engine;

namespace {

constexpr float kPullSeconds = 1.f;
constexpr float kHoldSeconds = 0.5f;
constexpr float kStretchSeconds = 0.8f;
constexpr float kShake = 0.2f;
// Far shorter than the twist, so the caterpillar leaves near the start of the yank and not after
// it.
constexpr float kThrowDelay = 0.02f;
const Vec3 kYankTwist{0.f, -90.f, -20.f};
constexpr float kYankSeconds = 0.3f;
constexpr float kReturnSeconds = 1.f;
// The throw arcs this far above the middle of its line.
constexpr float kThrowLift = 0.5f;
constexpr float kThrowSeconds = 1.f;
constexpr int kPathResolution = 10;
// The grip closes once both hands are this close to their poses.
constexpr float kGripReach = 0.1f;
constexpr const char* kGrabbedState = "Grabed";
constexpr float kGrabbedFade = 0.2f;
constexpr const char* kTweezerOpenId = "Tweezer_Open";

// Gives null for an empty reference, so callers have a single pointer to test.
Transform* HandOf(const Ref<GameObject>& hand) { return hand ? hand->transform() : nullptr; }

using procedure_steps::ShowHud;

}  // namespace

void Catepillar_Action::LateUpdate() {
  Interactible::LateUpdate();
  // Applied in the late update, after the base class has run, so the held pose replaces what moved
  // the hand earlier in the frame.
  if (gm) rightHold_.Apply(gm->Right_hand.Get());
}

// A request to hold without a manager takes the release branch.
void Catepillar_Action::HoldRightHand(bool hold) {
  if (hold && gm) {
    rightHold_.Hold(gm->Right_hand.Get());
  } else {
    rightHold_.Release();
  }
}

void Catepillar_Action::Execute() { Grab_Catepillar(); }

// Looks up only the references that are still empty, so those set in the scene are kept.
void Catepillar_Action::Assign_reff() {
  if (!gm) gm = FP::GameManager::Instance();
  if (!Um) Um = FP::UIManager::Instance();
  if (!toutorial_manager) toutorial_manager = TutorialManager::Instance();
}

// Needs gm to be set, which Grab_Catepillar checks first. World positions alone are stored, so the
// return moves the hands without turning them.
void Catepillar_Action::Store_transform() {
  if (Transform* right = HandOf(gm->Right_hand)) lastPosition = right->position();
  if (Transform* left = HandOf(gm->Left_hand)) lastPosition_left = left->position();
}

void Catepillar_Action::Grab_Catepillar() {
  Assign_reff();
  if (!gm) return;
  Store_transform();
  ShowHud(Um.Get(), false);
  // Switched off so that hand animation doesn't compete with the glide and the tweens; Restore
  // switches it on again.
  procedure_steps::SetHandAnimator(gm.Get(), false);
  StartRoutine(MoveAndRotate());
}

Routine Catepillar_Action::MoveAndRotate() {
  if (GameObject* cam = gm ? gm->Insects_hand_Camera.Get() : nullptr) cam->SetActive(true);
  co_await GlideHandsTo(gm, Left_hand_Transform, Right_hand_Transform, kGripReach);
  // Held only once the glide is over: an earlier hold would undo the right hand's glide in every
  // late update.
  HoldRightHand(true);
  // Tested again because the glide can take many frames, in which the manager or the hand may have
  // gone.
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  if (!left) co_return;

  Log::Info("ReachedComplete!");
  Play_audio(Catterpiller_audio);
  if (Transform* grip = Left_hand_Transform.Get()) transform()->SetParent(grip, true);
  if (Transform* back = Left_hand_backwards_tween.Get()) {
    tween::Move(*left, back->position(), kPullSeconds);
  }
  if (auto* animator = GetComponent<Animator>()) animator->CrossFade(kGrabbedState, kGrabbedFade);
  // gm needs no test of its own here, since without it left would be null and the routine would
  // have ended.
  if (GameObject* cam = gm->Insects_hand_Camera.Get()) cam->SetActive(false);
  // The wait is 0.5 s and the pull lasts 1 s, so Stretch begins its move about halfway through the
  // pull.
  co_await Wait(kHoldSeconds);
  Stretch();
}

void Catepillar_Action::Stretch() {
  Play_audio(grab_audio);
  if (gm) gm->Shake(kShake);
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  Transform* stretch = Left_hand_backwards_strech_tween.Get();
  if (!left) return;
  // Without a stretch pose there is no tween whose completion could start the yank, so it is
  // started directly.
  if (!stretch) {
    Yank();
    return;
  }
  tween::Move(*left, stretch->position(), kStretchSeconds)
      .SetEase(tween::Ease::Linear)
      .OnComplete([self = Ref<Catepillar_Action>(this)] {
        if (self) self->Yank();
      });
}

void Catepillar_Action::Yank() {
  // Started before the left hand is looked up, so the throw happens even when there is no hand to
  // twist.
  StartRoutine(Delaytets());
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  if (!left) return;
  // Two yoyo loops turn the hand by the twist and back again, so it ends at the rotation it had
  // before.
  tween::LocalRotateBy(*left, kYankTwist, kYankSeconds)
      .SetEase(tween::Ease::Linear)
      .SetLoops(2, tween::LoopType::Yoyo)
      .OnComplete([self = Ref<Catepillar_Action>(this)] {
        if (self) self->ReturnHands();
      });
}

void Catepillar_Action::ReturnHands() {
  // The hold has to end before the return tween starts, or LateUpdate would keep putting the right
  // hand back at its grip.
  HoldRightHand(false);
  tween::PlayBackwardsById(kTweezerOpenId);
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  if (left) tween::Move(*left, lastPosition_left, kReturnSeconds);
  Transform* right = gm ? HandOf(gm->Right_hand) : nullptr;
  // Restore waits for the right hand's tween alone. Without that hand it runs at once, even if the
  // left hand is still on its way.
  if (!right) {
    Restore();
    return;
  }
  tween::Move(*right, lastPosition, kReturnSeconds)
      .OnComplete([self = Ref<Catepillar_Action>(this)] {
        if (self) self->Restore();
      });
}

void Catepillar_Action::Restore() {
  procedure_steps::SetHandAnimator(gm.Get(), true);
  ShowHud(Um.Get(), true);
  gameObject()->layer = LayerMask::NameToLayer("Default");
}

Routine Catepillar_Action::Delaytets() {
  co_await Wait(kThrowDelay);
  ThrowObject();
}

void Catepillar_Action::ThrowObject() {
  Transforms* points = Transforms::Instance();
  if (!points || points->Left_Side_Transfoms.empty()) {
    // Leaves before Task_complete as well, so without a landing spot the ailment isn't reported as
    // done.
    Log::Warning("Catepillar_Action: no landing spot on the left; the caterpillar stays in hand");
    return;
  }
  const auto& spots = points->Left_Side_Transfoms;
  const Transform* spot =
      spots[static_cast<std::size_t>(Random::Range(0, static_cast<int>(spots.size())))].Get();
  if (!spot) return;
  // From a = (0, 1, 0) to b = (4, 0, 0) the middle waypoint is (2, 1, 0): the midpoint (2, 0.5, 0)
  // raised by kThrowLift.
  const Vec3 a = transform()->position();
  const Vec3 b = spot->position();
  // The path starts where the caterpillar is: the middle point and the landing spot follow.
  const std::array<Vec3, 2> waypoints{(a + b) * 0.5f + Vec3(0.f, kThrowLift, 0.f), b};
  tween::Path(*transform(), waypoints, kThrowSeconds, tween::PathType::CatmullRom, kPathResolution)
      .SetEase(tween::Ease::Linear);
  // Detached so that the grip no longer carries the caterpillar along while it follows the path.
  transform()->SetParent(nullptr, true);
  // The task is reported as the throw starts, not when the caterpillar lands.
  Task_complete();
}

void Catepillar_Action::Task_complete() {
  // While the stored flag is still 0, finishing also hides the action buttons and moves the
  // tutorial on. The dialogue is assigned first so that it is in place when StartTutorial runs.
  if (SettingsKeys::kTutorialCompleted.Get() == 0) {
    if (FP::UIManager* ui = Um.Get()) {
      if (GameObject* group = ui->Action_Group.Get()) group->SetActive(false);
    }
    if (TutorialManager* tutorial = toutorial_manager.Get()) {
      tutorial->Tools_Dedection_Disable(0);
      tutorial->currentDialogue = tutorial->Tools_Dilouge;
      tutorial->StartTutorial();
    }
  }
  Assign_roles* roles = FindObjectOfType<Assign_roles>();
  if (!roles) return;
  // The delayed completion runs as a routine of the roles object, not of this caterpillar.
  roles->StartRoutine(roles->Complete_delay(Assign_roles::CustomEnum::Insects));
  if (gm) gm->Play_audio_complete();
}

void Catepillar_Action::Play_audio(std::shared_ptr<AudioClip> clip) {
  AudioPlayer::PlayAudio_test(std::move(clip));
}

// The stored hand positions and the right-hand hold are not registered, as they are working state
// that each procedure sets anew.
void Catepillar_Action::Reflect(Reflector<Catepillar_Action>& r) {
  r.Base<Interactible>();
  r.Field("gm", &Catepillar_Action::gm);
  r.Field("Um", &Catepillar_Action::Um);
  r.Field("Left_hand_Transform", &Catepillar_Action::Left_hand_Transform);
  r.Field("Right_hand_Transform", &Catepillar_Action::Right_hand_Transform);
  r.Field("Left_hand_backwards_tween", &Catepillar_Action::Left_hand_backwards_tween);
  r.Field("Left_hand_backwards_strech_tween", &Catepillar_Action::Left_hand_backwards_strech_tween);
  r.Field("Catterpiller_audio", &Catepillar_Action::Catterpiller_audio);
  r.Field("grab_audio", &Catepillar_Action::grab_audio);
  r.Field("toutorial_manager", &Catepillar_Action::toutorial_manager);
  r.Method("Execute", &Catepillar_Action::Execute);
  r.Method("Grab_Catepillar", &Catepillar_Action::Grab_Catepillar);
  r.Method("ThrowObject", &Catepillar_Action::ThrowObject);
  r.Method("Task_complete", &Catepillar_Action::Task_complete);
}

ORCHARD_REGISTER_TYPE(Catepillar_Action, "Catepillar_Action")
