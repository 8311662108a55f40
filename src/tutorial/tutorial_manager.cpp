/*
 * Runs the first-run tutorial: it hides the tools and action controls, starts the first dialogue,
 * and offers methods that bring the tools back. ToolsToActivate is the shared state, a list of
 * slots whose index also selects the matching entry of particlesActivate. Activate_Tools reveals
 * the slots one by one, Enable_tools_intrections all at once, and both end in PopIn. Start does
 * nothing beyond finding the UI manager once the completion key is set.
 */
#include "tutorial/tutorial_manager.h"

#include "clinic/ui_manager.h"
#include "platform/content/type_registry.h"
#include "platform/physics/physics.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween.h"
#include "shell/settings_keys.h"

using namespace engine;

namespace {

constexpr float kRevealIntervalSeconds = 1.f;

// Only box and mesh colliders are switched; a tool may have either, both or neither.
void SetColliders(GameObject& tool, bool on) {
  if (auto* box = tool.GetComponent<BoxCollider>()) box->SetEnabled(on);
  if (auto* mesh = tool.GetComponent<MeshCollider>()) mesh->SetEnabled(on);
}

}  // namespace

void TutorialManager::Start() {
  UI_manager = FP::UIManager::Instance();
  if (SettingsKeys::kTutorialCompleted.Get() != 0) return;
  Deactivate_Tools();
  currentDialogue = start_Dilouge;
  // The controls must be hidden before the dialogue starts. A dialogue without lines ends inside
  // StartTutorial and shows them again; hiding them afterwards would undo that.
  SetActionControls(false);
  StartTutorial();
}

void TutorialManager::StartTutorial() {
  if (TutorialDialogue* dialogue = currentDialogue.Get()) dialogue->StartDialogue();
}

void TutorialManager::ContinueTutorial() {
  TutorialDialogue* dialogue = currentDialogue.Get();
  // At the end of the chain currentDialogue stays on the last dialogue, and nothing restarts.
  if (!dialogue || !dialogue->nextDialogue) return;
  currentDialogue = dialogue->nextDialogue;
  currentDialogue->StartDialogue();
}

void TutorialManager::Deactivate_Tools() {
  for (const auto& tool : ToolsToActivate) {
    if (GameObject* go = tool.Get()) go->SetActive(false);
  }
  for (const auto& effect : particlesActivate) {
    if (GameObject* go = effect.Get()) go->SetActive(false);
  }
}

void TutorialManager::Activate_Tools() { StartRoutine(RevealTray()); }

Routine TutorialManager::RevealTray() {
  // The slot count is read each round: the list may change while the reveal runs.
  for (std::size_t i = 0; i < ToolsToActivate.size(); ++i) {
    // The wait precedes each slot, so slot 0 appears after 1 s and slot 2 after 3 s. An empty slot
    // still takes its second.
    co_await Wait(kRevealIntervalSeconds);
    // Checked again because the list may have shrunk during the wait, and PopIn indexes it
    // unchecked.
    if (i < ToolsToActivate.size()) PopIn(i);
  }
}

// Leaves at most one slot's tool detectable: every collider goes off first, then those of slot `i`
// come back on. An index outside the list, such as -1, leaves them all off.
void TutorialManager::Tools_Dedection_Disable(int i) {
  for (const auto& tool : ToolsToActivate) {
    GameObject* go = tool.Get();
    if (!go) continue;
    SetColliders(*go, false);
    // A body without colliders would fall through the scene under gravity; kinematic, it stays
    // put. This includes the chosen tool.
    if (auto* body = go->GetComponent<Rigidbody>()) body->isKinematic = true;
  }
  if (i < 0 || static_cast<std::size_t>(i) >= ToolsToActivate.size()) return;
  if (GameObject* go = ToolsToActivate[static_cast<std::size_t>(i)].Get()) SetColliders(*go, true);
}

void TutorialManager::AddToolToEmptySlot(GameObject* tool) {
  if (!tool) return;
  for (auto& slot : ToolsToActivate) {
    // Only the first empty slot is filled. A full list ignores the tool, since growing it would
    // add slots with no matching effect.
    if (!slot) {
      slot = tool;
      return;
    }
  }
}

void TutorialManager::Enable_tools_intrections() {
  for (std::size_t i = 0; i < ToolsToActivate.size(); ++i) {
    GameObject* go = ToolsToActivate[i].Get();
    if (!go) continue;
    go->SetActive(true);
    SetColliders(*go, true);
    // No wait separates the slots here, so all tools pop in together; one already on show shrinks
    // to nothing and grows again.
    PopIn(i);
  }
}

void TutorialManager::Toturial_complete() {
  // This key is what makes Start here and in Toutorial return early on later runs.
  SettingsKeys::kTutorialCompleted.Set(1);
  Enable_tools_intrections();
}

bool TutorialManager::DialogueShowing() const {
  const GameObject* panel = dialoguePanel.Get();
  // A panel that is active itself but sits under a hidden parent counts as not showing.
  return panel && panel->activeInHierarchy();
}

// The caller must pass an index below ToolsToActivate.size().
void TutorialManager::PopIn(std::size_t i) {
  if (GameObject* go = ToolsToActivate[i].Get()) {
    go->SetActive(true);
    Transform& t = *go->transform();
    // Zeroed so that the tween grows the tool from nothing; it ends at scale 1, whatever scale the
    // tool had before.
    t.SetLocalScale(Vec3(0.f));
    tween::Scale(t, 1.f, scaleDuration).SetEase(scaleEase);
  }
  // The effect list may be shorter: with five tools and three effects, slots 3 and 4 appear
  // without one. An effect is switched on even if its tool slot is empty.
  if (i < particlesActivate.size()) {
    if (GameObject* effect = particlesActivate[i].Get()) effect->SetActive(true);
  }
}

void TutorialManager::SetActionControls(bool visible) {
  const FP::UIManager* ui = UI_manager.Get();
  // Without a UI manager or an action group, the call does nothing.
  if (GameObject* group = ui ? ui->Action_Group.Get() : nullptr) group->SetActive(visible);
}

void TutorialManager::Reflect(Reflector<TutorialManager>& r) {
  r.Field("dialoguePanel", &TutorialManager::dialoguePanel);
  r.Field("dialogueText", &TutorialManager::dialogueText);
  r.Field("nextButton", &TutorialManager::nextButton);
  r.Field("currentDialogue", &TutorialManager::currentDialogue);
  r.Field("UI_manager", &TutorialManager::UI_manager);
  r.Field("Toutorial_Fruit", &TutorialManager::Toutorial_Fruit);
  r.Field("Dummy_Fruit", &TutorialManager::Dummy_Fruit);
  r.Field("start_Dilouge", &TutorialManager::start_Dilouge);
  r.Field("Buzzer_Dilouge", &TutorialManager::Buzzer_Dilouge);
  r.Field("Tools_Dilouge", &TutorialManager::Tools_Dilouge);
  r.Field("Babygrab_Dilouge", &TutorialManager::Babygrab_Dilouge);
  r.Field("Stich_Dilouge", &TutorialManager::Stich_Dilouge);
  r.Field("Complete_Dilouge", &TutorialManager::Complete_Dilouge);
  r.Field("ToolsToActivate", &TutorialManager::ToolsToActivate);
  r.Field("particlesActivate", &TutorialManager::particlesActivate);
  r.Field("scaleDuration", &TutorialManager::scaleDuration);
  r.Field("scaleEase", &TutorialManager::scaleEase);
  // DialogueShowing is not among the registered methods, so it is reached from C++ only.
  r.Method("StartTutorial", &TutorialManager::StartTutorial);
  r.Method("ContinueTutorial", &TutorialManager::ContinueTutorial);
  r.Method("Deactivate_Tools", &TutorialManager::Deactivate_Tools);
  r.Method("Activate_Tools", &TutorialManager::Activate_Tools);
  r.Method("Tools_Dedection_Disable", &TutorialManager::Tools_Dedection_Disable);
  r.Method("AddToolToEmptySlot", &TutorialManager::AddToolToEmptySlot);
  r.Method("Enable_tools_intrections", &TutorialManager::Enable_tools_intrections);
  r.Method("Toturial_complete", &TutorialManager::Toturial_complete);
}

ORCHARD_REGISTER_TYPE(TutorialManager, "TutorialManager")
