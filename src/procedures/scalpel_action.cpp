/*
 * Runs the incision as a chain of tweens: Cut takes the right hand to the start of the line,
 * AtCutStart plays sound and reaction and moves it along, AtCutEnd brings it back, and HandBack
 * restores the controls and completes the task. Each stage is started by the previous tween's
 * callback, which does nothing if the action is gone by then. A stage that lacks the hand or the
 * line ends in Abandon, which restores the controls but unlocks no next step.
 */
#include "procedures/scalpel_action.h"

#include "interaction/attachables.h"
#include "interaction/next_tool_activation.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/tween/tween.h"
#include "procedures/animator_refference.h"
#include "procedures/procedure_steps.h"
#include "procedures/scalpel_target.h"

using namespace engine;
namespace steps = procedure_steps;

namespace {
constexpr float kStrokeSeconds = 1.f;
constexpr float kReactionFade = 0.2f;
}  // namespace

void Scalpel_action::Start() { Assign_reff(); }

// Fills only the references that are still empty, so repeated calls are harmless and managers
// assigned by content are kept.
void Scalpel_action::Assign_reff() {
  if (!gm) gm = FP::GameManager::Instance();
  if (!Um) Um = FP::UIManager::Instance();
  if (!toutorial_manager) toutorial_manager = TutorialManager::Instance();
}

void Scalpel_action::Cut() {
  Assign_reff();
  FP::GameManager* game = gm.Get();
  if (!game) return;
  GameObject* fruit = game->Current_Fruit.Get();
  // A fruit without a Scalpel_target leaves both points as they were, set by content or by an
  // earlier cut.
  if (auto* target = fruit ? fruit->GetComponent<Scalpel_target>() : nullptr) {
    Scalpel_cut_point = target->cut_start_transfom;
    cut_Range = target->cut_End_transfom;
  }
  aimed_ = game->Current_patient;
  steps::DisableColliders(aimed_.Get());
  if (auto* marks = fruit ? fruit->GetComponent<Attachables>() : nullptr) {
    if (GameObject* decal = marks->Cut_Decal.Get()) decal->SetActive(false);
  }
  if (GameObject* closeUp = game->Scalp_hand_camera.Get()) closeUp->SetActive(true);
  steps::ShowHud(Um.Get(), false);
  // The resting pose must be read before the first tween moves the hand, because AtCutEnd returns
  // to the stored local position.
  Store_transform();
  steps::SetHandAnimator(game, false);

  GameObject* hand = game->Right_hand.Get();
  Transform* from = Scalpel_cut_point.Get();
  // By now the HUD, the close-up camera and the hand animator have been switched over, so a plain
  // return would leave the player without controls.
  if (!hand || !from || !cut_Range) {
    Log::Warning("Scalpel: no hand or no incision line to cut along");
    Abandon();
    return;
  }
  tween::Move(*hand->transform(), from->position(), kStrokeSeconds)
      .OnComplete([self = Ref<Scalpel_action>(this)] {
        if (self) self->AtCutStart();
      });
}

void Scalpel_action::AtCutStart() {
  Play_audio();
  Patient_reaction();
  // A second has passed since Cut, so the hand and the end point are looked up again instead of
  // being carried over in the callback.
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  Transform* to = cut_Range.Get();
  if (!hand || !to) return Abandon();
  tween::Move(*hand->transform(), to->position(), kStrokeSeconds)
      .OnComplete([self = Ref<Scalpel_action>(this)] {
        if (self) self->AtCutEnd();
      });
}

void Scalpel_action::AtCutEnd() {
  if (GameObject* closeUp = gm ? gm->Scalp_hand_camera.Get() : nullptr) closeUp->SetActive(false);
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return Abandon();
  // Back beside the player, wherever the view turned meanwhile.
  tween::LocalMove(*hand->transform(), lastLocalPosition_, kStrokeSeconds)
      .OnComplete([self = Ref<Scalpel_action>(this)] {
        if (self) self->HandBack();
      });
}

void Scalpel_action::HandBack() {
  steps::SetHandAnimator(gm.Get(), true);
  steps::ShowHud(Um.Get(), true);
  Task_complete();
}

void Scalpel_action::Abandon() {
  if (GameObject* closeUp = gm ? gm->Scalp_hand_camera.Get() : nullptr) closeUp->SetActive(false);
  steps::SetHandAnimator(gm.Get(), true);
  steps::ShowHud(Um.Get(), true);
}

void Scalpel_action::Store_transform() {
  GameObject* hand = gm ? gm->Right_hand.Get() : nullptr;
  if (!hand) return;
  const steps::HandRest rest = steps::StoreHand(*hand);
  lastPosition = rest.world;
  lastLocalPosition_ = rest.local;
}

void Scalpel_action::Play_audio() { steps::PlayRandom(cut_audio); }

void Scalpel_action::Patient_reaction() {
  Animator_Refference::React(aimed_.Get(), kReactionState, kReactionFade);
}

// The next step is unlocked whether or not the tutorial is running; only the dialogue part depends
// on it.
void Scalpel_action::Task_complete() {
  Activate_next();
  if (!steps::TutorialRunning()) return;
  Assign_reff();
  if (GameObject* controls = Um ? Um->Action_Group.Get() : nullptr) controls->SetActive(false);
  TutorialManager* tutorial = toutorial_manager.Get();
  if (!tutorial) return;
  tutorial->currentDialogue = tutorial->Babygrab_Dilouge;
  tutorial->StartTutorial();
}

// Uses the mark stored in aimed_, so turning the view during the cut does not unlock another
// patient's step. A mark without Next_tool_activation unlocks nothing.
void Scalpel_action::Activate_next() {
  GameObject* mark = aimed_.Get();
  if (auto* next = mark ? mark->GetComponent<Next_tool_activation>() : nullptr) {
    next->Activate_Next.Invoke();
  }
}

// aimed_ and lastLocalPosition_ are not registered: they hold values for the cut in progress and
// are set anew by each one.
void Scalpel_action::Reflect(Reflector<Scalpel_action>& r) {
  r.Base<FP::Action>();
  r.Field("Scalpel_cut_point", &Scalpel_action::Scalpel_cut_point);
  r.Field("cut_Range", &Scalpel_action::cut_Range);
  r.Field("gm", &Scalpel_action::gm);
  r.Field("Um", &Scalpel_action::Um);
  r.Field("lastPosition", &Scalpel_action::lastPosition);
  r.Field("cut_audio", &Scalpel_action::cut_audio);
  r.Field("toutorial_manager", &Scalpel_action::toutorial_manager);
  r.Method("Cut", &Scalpel_action::Cut);
  r.Method("Store_transform", &Scalpel_action::Store_transform);
  r.Method("Play_audio", &Scalpel_action::Play_audio);
  r.Method("Patient_reaction", &Scalpel_action::Patient_reaction);
  r.Method("Task_complete", &Scalpel_action::Task_complete);
  r.Method("Activate_next", &Scalpel_action::Activate_next);
}

ORCHARD_REGISTER_TYPE(Scalpel_action, "Scalpel_action")
