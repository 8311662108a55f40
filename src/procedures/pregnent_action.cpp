/*
 * Runs the delivery as a chain in which each step starts the next, from Execute through
 * MoveAndRotate, PullFree, Turn, Delay_throw and ThrowObject to ReturnHands and Delay_Restore.
 * Routines do the waiting, and tween callbacks pass control on when a move ends. Those callbacks
 * hold a Ref to this object and test it first, since the object may be gone by then. The steps
 * share the stored hand poses, currentPAtient, the right hand's hold and delivered_. The HUD and
 * hand animator go off at the start and come back in Delay_Restore.
 */
#include "procedures/pregnent_action.h"

#include "clinic/assign_roles.h"
#include "core/transforms.h"
#include "interaction/next_tool_activation.h"
#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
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

constexpr float kGripReach = 0.1f;
constexpr float kTugSeconds = 0.3f;
// Four loops of 0.3 s make about 1.2 s of tugging before the pull.
constexpr int kTugLoops = 4;
constexpr float kPullSeconds = 0.5f;
constexpr float kShake = 0.1f;
const Vec3 kTurnEuler{220.f, 180.f, 0.f};
constexpr float kTurnSeconds = 1.f;
constexpr float kSwingWait = 1.f;
const Vec3 kSwingEuler{180.f, -120.f, -60.f};
constexpr float kSwingSeconds = 1.f;
// The toss leaves while the swing is still going.
constexpr float kThrowAfter = 0.6f;
constexpr float kHopHeight = 1.f;
constexpr float kHopSeconds = 1.f;
constexpr float kReturnSeconds = 1.f;
// As long as kReturnSeconds, so the animator comes back when the hands have arrived; a shorter
// wait would let it take over hands that are still being tweened.
constexpr float kRestoreWait = 1.f;

// Gives null for an empty hand, so callers need a single check.
Transform* HandOf(const Ref<GameObject>& hand) { return hand ? hand->transform() : nullptr; }

using procedure_steps::ShowHud;

}  // namespace

void Pregnent_Action::LateUpdate() {
  Interactible::LateUpdate();
  // Runs every frame, but Apply moves the hand only while a hold is active.
  if (gm) rightHold_.Apply(gm->Right_hand.Get());
}

// Without a game manager a request to hold becomes a release.
void Pregnent_Action::HoldRightHand(bool hold) {
  if (hold && gm) {
    rightHold_.Hold(gm->Right_hand.Get());
  } else {
    rightHold_.Release();
  }
}

void Pregnent_Action::Execute() { GrabPragnent_Object(); }

// Fills only the references that are still empty, so those set in the scene are kept.
void Pregnent_Action::Assign_reff() {
  if (!gm) gm = FP::GameManager::Instance();
  if (!Um) Um = FP::UIManager::Instance();
  if (!toutorial_manager) toutorial_manager = TutorialManager::Instance();
}

// Keeps world poses for ReturnHands. The caller must have checked gm, and a missing hand leaves
// its stored values as they were.
void Pregnent_Action::Store_transform() {
  if (Transform* right = HandOf(gm->Right_hand)) {
    lastPosition = right->position();
    lastrotation = right->rotation();
  }
  if (Transform* left = HandOf(gm->Left_hand)) {
    lastPosition_left = left->position();
    lastRotation_left = left->rotation();
  }
}

void Pregnent_Action::GrabPragnent_Object() {
  Assign_reff();
  if (!gm) return;
  // With its collider off the object can no longer be found by a ray, which keeps a second press
  // from starting another delivery over this one.
  if (auto* collider = GetComponent<Collider>()) collider->SetEnabled(false);
  ShowHud(Um.Get(), false);
  procedure_steps::SetHandAnimator(gm.Get(), false);
  currentPAtient = gm->Current_patient;
  // Must come before MoveAndRotate, whose glide moves the hands away from the poses they return
  // to.
  Store_transform();
  StartRoutine(MoveAndRotate());
}

Routine Pregnent_Action::MoveAndRotate() {
  if (GameObject* cam = gm ? gm->Pregnent_hand_Camera.Get() : nullptr) cam->SetActive(true);
  co_await GlideHandsTo(gm, Left_hand_Transform, Right_hand_Transform, kGripReach);
  // Taken only after the glide, because the hold copies the pose the hand has now. Taken earlier,
  // it would pin the hand at its starting place.
  HoldRightHand(true);
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  if (!left) co_return;
  // The baby is the one aimed at at the press: the aim wanders during the glide.
  if (GameObject* baby = currentPAtient.Get()) baby->transform()->SetParent(left, true);
  Transform* tug = Left_hand_backwards_Rezistance_tween.Get();
  // Without a tug point the tugging is skipped and the pull starts at once.
  if (!tug) {
    PullFree();
    co_return;
  }
  tween::Move(*left, tug->position(), kTugSeconds)
      .SetEase(tween::Ease::Linear)
      .SetLoops(kTugLoops, tween::LoopType::Yoyo)
      .OnComplete([self = Ref<Pregnent_Action>(this)] {
        if (self) self->PullFree();
      });
}

void Pregnent_Action::PullFree() {
  if (GameObject* cam = gm ? gm->Pregnent_hand_Camera.Get() : nullptr) cam->SetActive(false);
  if (gm) gm->Shake(kShake);
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  Transform* free = Left_hand_PluckForced_tween.Get();
  if (!left) return;
  // Without a point to pull to, the chain goes straight on to the turn.
  if (!free) {
    Turn();
    return;
  }
  tween::Move(*left, free->position(), kPullSeconds)
      .SetEase(tween::Ease::OutBack)
      .OnComplete([self = Ref<Pregnent_Action>(this)] {
        if (self) self->Turn();
      });
}

void Pregnent_Action::Turn() {
  Transform* left = gm ? HandOf(gm->Left_hand) : nullptr;
  if (!left) return;
  // The angles are local, so the turn is relative to the hand's parent and not to the world.
  tween::LocalRotate(*left, kTurnEuler, kTurnSeconds)
      .OnComplete([self = Ref<Pregnent_Action>(this)] {
        if (!self) return;
        self->StartRoutine(self->Delay_throw());
        self->gameObject()->layer = LayerMask::NameToLayer("Default");
      });
}

Routine Pregnent_Action::Delay_throw() {
  co_await Wait(kSwingWait);
  if (Transform* left = gm ? HandOf(gm->Left_hand) : nullptr) {
    tween::LocalRotate(*left, kSwingEuler, kSwingSeconds);
  }
  // The swing above is not awaited, so both run side by side. The swing takes 1 s and the toss
  // comes after 0.6 s, leaving about 0.4 s of swing. Counted from the end of the turn, the toss
  // comes at about 1.6 s.
  Invoke(
      [self = Ref<Pregnent_Action>(this)] {
        if (self) self->ThrowObject();
      },
      kThrowAfter);
}

// Each way out leads to ReturnHands, but only a finished hop sets delivered_. A missing spot or
// baby therefore gives the hands and HUD back without completing the task.
void Pregnent_Action::ThrowObject() {
  Transforms* points = Transforms::Instance();
  if (!points || points->Left_Side_Transfoms.empty()) {
    // Without a spot the baby is let go where it is, and the hands and the HUD still come back.
    Log::Warning("Pregnent_Action: no landing spot on the left; the baby is let go in place");
    ReturnHands();
    return;
  }
  const auto& spots = points->Left_Side_Transfoms;
  // The upper bound is exclusive, so three spots give an index from 0 to 2. The list is known not
  // to be empty here, though the chosen entry may be, hence the check below.
  const Transform* spot =
      spots[static_cast<std::size_t>(Random::Range(0, static_cast<int>(spots.size())))].Get();
  GameObject* baby = currentPAtient.Get();
  if (!spot || !baby) {
    ReturnHands();
    return;
  }
  // The spot's place in its parent serves as the world target: the same for spots at the root.
  tween::Jump(*baby->transform(), spot->localPosition(), kHopHeight, 1, kHopSeconds)
      .OnComplete([self = Ref<Pregnent_Action>(this)] {
        if (!self) return;
        self->delivered_ = true;
        self->ReturnHands();
      });
}

void Pregnent_Action::ReturnHands() {
  // Released before the return tweens start; otherwise LateUpdate would put the right hand back at
  // its grip every frame.
  HoldRightHand(false);
  // The baby must leave the left hand before that hand moves, or it would be carried back with it.
  if (GameObject* baby = currentPAtient.Get()) baby->transform()->SetParent(nullptr, true);
  if (Transform* left = gm ? HandOf(gm->Left_hand) : nullptr) {
    tween::Move(*left, lastPosition_left, kReturnSeconds);
    tween::Rotate(*left, lastRotation_left, kReturnSeconds);
  }
  if (Transform* right = gm ? HandOf(gm->Right_hand) : nullptr) {
    tween::Move(*right, lastPosition, kReturnSeconds);
    tween::Rotate(*right, lastrotation, kReturnSeconds);
  }
  StartRoutine(Delay_Restore());
}

Routine Pregnent_Action::Delay_Restore() {
  co_await Wait(kRestoreWait);
  ShowHud(Um.Get(), true);
  procedure_steps::SetHandAnimator(gm.Get(), true);
  // Stands after the HUD and animator are restored, so a failed delivery still gives the player
  // back control but completes nothing.
  if (!delivered_) co_return;
  Task_complete();
  Activate_next();
}

void Pregnent_Action::Task_complete() {
  if (Assign_roles* roles = FindObjectOfType<Assign_roles>()) {
    // The routine is started on the Assign_roles object, so it belongs to that object and not to
    // this one.
    roles->StartRoutine(roles->Complete_delay(Assign_roles::CustomEnum::Pregnant));
    if (gm) gm->Play_audio_complete();
  }
  // The rest is for the first-run tutorial only; once it is completed, the action group and the
  // dialogue are left alone.
  if (SettingsKeys::kTutorialCompleted.Get() != 0) return;
  if (FP::UIManager* ui = Um.Get()) {
    if (GameObject* group = ui->Action_Group.Get()) group->SetActive(false);
  }
  if (TutorialManager* tutorial = toutorial_manager.Get()) {
    tutorial->Tools_Dedection_Disable(3);
    // The dialogue is chosen before StartTutorial, so it is already in place when the tutorial
    // starts.
    tutorial->currentDialogue = tutorial->Stich_Dilouge;
    tutorial->StartTutorial();
  }
}

// Uses the manager's patient at the time of this call, not the one kept in currentPAtient; with
// none, or without a Next_tool_activation on it, nothing is invoked.
void Pregnent_Action::Activate_next() {
  GameObject* aimed = gm ? gm->Current_patient.Get() : nullptr;
  if (!aimed) return;
  if (auto* next = aimed->GetComponent<Next_tool_activation>()) next->Activate_Next.Invoke();
}

// The stored poses, currentPAtient and delivered_ are not registered, as they are set while a
// delivery runs.
void Pregnent_Action::Reflect(Reflector<Pregnent_Action>& r) {
  r.Base<Interactible>();
  r.Field("gm", &Pregnent_Action::gm);
  r.Field("Um", &Pregnent_Action::Um);
  r.Field("Left_hand_Transform", &Pregnent_Action::Left_hand_Transform);
  r.Field("Right_hand_Transform", &Pregnent_Action::Right_hand_Transform);
  r.Field("Left_hand_backwards_Rezistance_tween",
          &Pregnent_Action::Left_hand_backwards_Rezistance_tween);
  r.Field("Left_hand_PluckForced_tween", &Pregnent_Action::Left_hand_PluckForced_tween);
  r.Field("Left_hand_rotation_tween", &Pregnent_Action::Left_hand_rotation_tween);
  r.Field("toutorial_manager", &Pregnent_Action::toutorial_manager);
  r.Method("Execute", &Pregnent_Action::Execute);
  r.Method("GrabPragnent_Object", &Pregnent_Action::GrabPragnent_Object);
  r.Method("ThrowObject", &Pregnent_Action::ThrowObject);
  r.Method("Task_complete", &Pregnent_Action::Task_complete);
  r.Method("Activate_next", &Pregnent_Action::Activate_next);
}

ORCHARD_REGISTER_TYPE(Pregnent_Action, "Pregnent_Action")
