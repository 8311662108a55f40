// The bot's part of the first-run tutorial. It reads every dialogue as a person would (waiting
// for each line to be typed before pressing the box's next button) and does what the dialogues
// ask, through the same HUD: the caterpillar by hand, the scalpel along the cut mark, the baby
// with both hands, the stapler along the cut. A step the game does not offer is an error.

#include <string>

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/scalpel.h"
#include "interaction/stiching_gun.h"
#include "interaction/tools_manager.h"
#include "main/autoplay.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/text.h"
#include "procedures/catepillar_action.h"
#include "procedures/pregnent_action.h"
#include "procedures/stich_points.h"
#include "shell/settings_keys.h"
#include "tutorial/tutorial_manager.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::GameObject;
using engine::Log;
using engine::Ref;

// A reader's pause once a line is fully typed.
constexpr float kReadSeconds = 0.4f;
// A line longer than this to type means the box is stuck.
constexpr float kLineLimitSeconds = 10.f;
// The longest a procedure may take before its dialogue follows (the hands glide, then work).
constexpr float kProcedureSeconds = 25.f;
// The tray reveal: one tool per second, five tools.
constexpr float kTrayRevealSeconds = 7.f;
// The bot's instrument kinds (autoplay.cpp): where each lay is remembered by kind.
constexpr std::size_t kScalpelKind = 1;
constexpr std::size_t kStaplerKind = 2;
// The longest camera blend of the clinic, with a margin.
constexpr double kViewSettleSeconds = 4.0;

bool PanelShows(const TutorialManager* tutorial) {
  return tutorial && tutorial->dialoguePanel && tutorial->dialoguePanel->activeInHierarchy();
}

/// The first component T under the patient on the hook that a player can see.
template <class T>
Ref<GameObject> PatientPart() {
  FP::GameManager* gm = FindObjectOfType<FP::GameManager>();
  GameObject* patient = gm ? gm->Current_Fruit.Get() : nullptr;
  if (!patient) return {};
  for (T* part : patient->GetComponentsInChildren<T>()) {
    if (part->gameObject()->activeInHierarchy()) return Ref<GameObject>(part->gameObject());
  }
  return {};
}

/// The tray pick-up of kind T the tutorial leaves takeable.
template <class T>
Ref<GameObject> TrayTool(const TutorialManager& tutorial) {
  for (const auto& slot : tutorial.ToolsToActivate) {
    GameObject* tool = slot.Get();
    if (tool && tool->activeInHierarchy() && tool->GetComponent<T>()) return Ref<GameObject>(tool);
  }
  return {};
}

}  // namespace

bool Autoplay::TutorialDialogueShows() const {
  return PanelShows(FindObjectOfType<TutorialManager>());
}

engine::Routine Autoplay::ReadTutorialDialogue() {
  Ref<TutorialManager> tutorial(FindObjectOfType<TutorialManager>());
  while (PanelShows(tutorial.Get())) {
    // The text stops changing once the line is typed.
    std::string last;
    double steadySince = engine::Time::time;
    const double giveUp = engine::Time::time + kLineLimitSeconds;
    while (tutorial && engine::Time::time < giveUp) {
      const engine::ui::Text* text = tutorial->dialogueText.Get();
      const std::string now = text ? text->text : std::string();
      if (now != last) {
        last = now;
        steadySince = engine::Time::time;
      } else if (engine::Time::time - steadySince >= kReadSeconds) {
        break;
      }
      co_await engine::NextFrame();
    }
    if (!PanelShows(tutorial.Get())) break;
    Ref<engine::ui::Button> next = tutorial->nextButton;
    co_await Click(next);
    if (!clicked_) {
      Log::Error("Autoplay: the tutorial's dialogue shows no next button to press");
      co_return;
    }
    ++tally_.dialogueLinesRead;
  }
  // Closing a dialogue may hand the view back from a tutorial camera: let the blend settle, as a
  // person would before aiming.
  const double until = engine::Time::time + kViewSettleSeconds;
  co_await engine::Until([until] {
    const engine::CameraBrain* brain = FindObjectOfType<engine::CameraBrain>();
    return !brain || !brain->IsBlending() || engine::Time::time >= until;
  });
}

engine::Routine Autoplay::TutorialStepDone(const char* step) {
  co_await WaitFor([this] { return TutorialDialogueShows(); }, kProcedureSeconds);
  if (!held_) {
    Log::Error("Autoplay: tutorial: no dialogue followed {}", step);
    co_return;
  }
  co_await ReadTutorialDialogue();
}

engine::Routine Autoplay::UseInTutorial(Ref<GameObject> target, const char* what) {
  held_ = false;
  if (!target) {
    Log::Error("Autoplay: tutorial: there is no {} to aim at", what);
    co_return;
  }
  co_await AimToExecute(target);
  if (!held_) {
    Log::Error("Autoplay: tutorial: aiming at the {} shows no action button", what);
    co_return;
  }
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  co_await Click(hud->actionButton);
  held_ = clicked_;
}

engine::Routine Autoplay::TreatInTutorial(Ref<GameObject> target, const char* what) {
  held_ = false;
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  if (!target || !hud) {
    Log::Error("Autoplay: tutorial: there is no {} to treat", what);
    co_return;
  }
  co_await AimAt(target->transform()->position());
  co_await WaitFor([hud] { return hud && Shown(hud->subtask_action_Button); }, 1.f);
  if (!held_) {
    Log::Error("Autoplay: tutorial: aiming at the {} shows no subtask button", what);
    co_return;
  }
  co_await Click(hud->subtask_action_Button);
  held_ = clicked_;
}

engine::Routine Autoplay::PutToolDown(engine::Vec3 home) {
  Ref<FP::UIManager> hud(FindObjectOfType<FP::UIManager>());
  Ref<ToolsManager> tools(FindObjectOfType<ToolsManager>());
  if (!hud || !tools || !tools->CurrentTool()) co_return;
  // Back towards where it lay, so it can be taken again from the desk.
  co_await AimAt(home + engine::Vec3(0.f, kTossLift, 0.f));
  if (!Shown(hud->throughTool_btn)) {
    Log::Error("Autoplay: tutorial: no throw button to put the instrument down");
    co_return;
  }
  co_await HoldThrow();
  if (!held_) Log::Error("Autoplay: tutorial: the throw button kept the instrument in the hand");
  ++tally_.instrumentsThrown;
  co_await engine::Wait(0.5f);
}

engine::Routine Autoplay::PlayTutorialPatient() {
  Ref<TutorialManager> tutorial(FindObjectOfType<TutorialManager>());
  if (!tutorial) co_return;
  Log::Info("Autoplay: the first-run tutorial has the controls; following it");
  co_await ReadTutorialDialogue();

  // Insects, by hand.
  co_await UseInTutorial(PatientPart<Catepillar_Action>(), "caterpillar");
  if (!held_) co_return;
  co_await TutorialStepDone("the caterpillar");
  if (!held_ || !tutorial) co_return;

  // The incision: the scalpel from the tray, once the tray is out.
  co_await WaitFor([tutorial] { return tutorial && TrayTool<Scalpel>(*tutorial); },
                   kTrayRevealSeconds);
  Ref<GameObject> scalpel = tutorial ? TrayTool<Scalpel>(*tutorial) : Ref<GameObject>();
  if (scalpel && !home_[kScalpelKind]) home_[kScalpelKind] = scalpel->transform()->position();
  co_await UseInTutorial(scalpel, "scalpel");
  if (!held_) co_return;
  ++tally_.instrumentsTaken;
  FP::GameManager* gm = FindObjectOfType<FP::GameManager>();
  GameObject* patient = gm ? gm->Current_Fruit.Get() : nullptr;
  engine::Transform* mark = patient ? patient->transform()->Find("Marks/Cut_Decal") : nullptr;
  co_await TreatInTutorial(Ref<GameObject>(mark ? mark->gameObject() : nullptr), "cut mark");
  if (!held_) co_return;
  co_await TutorialStepDone("the incision");
  if (!held_) co_return;

  // The delivery takes both hands.
  co_await PutToolDown(home_[kScalpelKind].value_or(engine::Vec3(-0.45f, 0.85f, -0.5f)));
  co_await UseInTutorial(PatientPart<Pregnent_Action>(), "baby");
  if (!held_) co_return;
  co_await TutorialStepDone("the delivery");
  if (!held_ || !tutorial) co_return;

  // Stitching the cut with the stapler.
  Ref<GameObject> stapler = tutorial ? TrayTool<Stiching_Gun>(*tutorial) : Ref<GameObject>();
  if (stapler && !home_[kStaplerKind]) home_[kStaplerKind] = stapler->transform()->position();
  co_await UseInTutorial(stapler, "stapler");
  if (!held_) co_return;
  ++tally_.instrumentsTaken;
  co_await TreatInTutorial(PatientPart<Stich_points>(), "cut");
  if (!held_) co_return;
  co_await TutorialStepDone("the stitching");
  co_await PutToolDown(home_[kStaplerKind].value_or(engine::Vec3(-0.45f, 0.85f, -0.5f)));
  if (SettingsKeys::kTutorialCompleted.Get() != 1) {
    Log::Error("Autoplay: tutorial: the last dialogue did not complete the tutorial");
    co_return;
  }
  Log::Info("Autoplay: the first-run tutorial is done");
}

}  // namespace orchard
