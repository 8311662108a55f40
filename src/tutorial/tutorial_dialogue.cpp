#include "tutorial/tutorial_dialogue.h"

#include <cmath>

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "tutorial/tutorial_manager.h"

using namespace engine;

namespace {

constexpr const char* kTutorialCompleteLog = "No more dialogues. Tutorial Complete!";

/// End of the character starting at `pos`: a whole UTF-8 sequence, or a whole rich-text tag, so
/// a half-typed line never shows a broken character or a raw tag.
std::size_t NextCharacterEnd(const std::string& line, std::size_t pos) {
  if (line[pos] == '<') {
    const std::size_t close = line.find('>', pos);
    if (close != std::string::npos && line.find('<', pos + 1) > close) return close + 1;
  }
  std::size_t end = pos + 1;
  while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) ++end;
  return end;
}

FP::UIManager* Hud(const TutorialManager& manager) {
  return manager.UI_manager ? manager.UI_manager.Get() : FP::UIManager::Instance();
}

void HoldLook(bool hold) {
  if (FP::GameManager* gm = engine::FindObjectOfType<FP::GameManager>()) gm->PlayerControles(!hold);
}

std::size_t CountCharacters(const std::string& line) {
  std::size_t n = 0;
  for (std::size_t pos = 0; pos < line.size(); pos = NextCharacterEnd(line, pos)) ++n;
  return n;
}

}  // namespace

void TutorialDialogue::StartDialogue() {
  TutorialManager* manager = TutorialManager::Instance();
  if (ui::Button* next = manager->nextButton.Get()) {
    next->onClick.RemoveAllListeners();
    next->onClick.AddListener(this, &TutorialDialogue::ShowNextLine);
  }
  if (GameObject* panel = manager->dialoguePanel.Get()) panel->SetActive(true);
  // The box has the player's attention: the look holds still and, on the desktop, the mouse is
  // free to press next. The HUD stays usable (pause).
  HoldLook(true);
  currentLine = 0;
  OnDialogueStart.Invoke();
  ShowNextLine();
}

void TutorialDialogue::ShowNextLine() {
  if (currentLine < 0 || currentLine >= static_cast<int>(dialogueLines.size())) {
    EndDialogue();
    return;
  }
  if (typing_) StopRoutine(typing_);
  typing_ = StartRoutine(TypeLine(dialogueLines[static_cast<std::size_t>(currentLine)]));
  currentLine += 1;
}

Routine TutorialDialogue::TypeLine(std::string line) {
  // Characters are due every 0.01 s of game time, the first at once; a frame longer than that
  // types every character that fell due in it, so a line takes the same time at any frame rate.
  const std::size_t total = CountCharacters(line);
  std::size_t typed = 0;
  std::size_t pos = 0;
  double elapsed = 0.0;
  if (ui::Text* text = TutorialManager::Instance()->dialogueText.Get()) text->text.clear();
  while (true) {
    const auto due =
        static_cast<std::size_t>(std::floor(elapsed / kSecondsPerCharacter + 1e-6)) + 1;
    ui::Text* text = TutorialManager::Instance()->dialogueText.Get();
    while (typed < total && typed < due) {
      const std::size_t end = NextCharacterEnd(line, pos);
      if (text) text->text.append(line, pos, end - pos);
      pos = end;
      ++typed;
    }
    // The wait after the last character belongs to the line too.
    if (typed == total && elapsed + 1e-6 >= static_cast<double>(total) * kSecondsPerCharacter) {
      co_return;
    }
    co_await NextFrame();
    elapsed += Time::deltaTime;
  }
}

void TutorialDialogue::EndDialogue() {
  // A line cut short by the last press stops here: left running it would type into the next
  // dialogue's line in the shared box.
  if (typing_) StopRoutine(typing_);
  typing_ = {};
  OnDialogueEnd.Invoke();
  if (TutorialDialogue* next = nextDialogue.Get()) {
    next->StartDialogue();
    return;
  }
  TutorialManager* manager = TutorialManager::Instance();
  FP::UIManager* ui = Hud(*manager);
  if (GameObject* actions = ui ? ui->Action_Group.Get() : nullptr) actions->SetActive(true);
  if (GameObject* panel = manager->dialoguePanel.Get()) panel->SetActive(false);
  HoldLook(false);
  Log::Info(kTutorialCompleteLog);
}

void TutorialDialogue::Reflect(Reflector<TutorialDialogue>& r) {
  r.Field("dialogueLines", &TutorialDialogue::dialogueLines);
  r.Field("OnDialogueStart", &TutorialDialogue::OnDialogueStart);
  r.Field("OnDialogueEnd", &TutorialDialogue::OnDialogueEnd);
  r.Field("nextDialogue", &TutorialDialogue::nextDialogue);
  r.Field("currentLine", &TutorialDialogue::currentLine);
  r.Method("StartDialogue", &TutorialDialogue::StartDialogue);
  r.Method("ShowNextLine", &TutorialDialogue::ShowNextLine);
}

ORCHARD_REGISTER_TYPE(TutorialDialogue, "TutorialDialogue")
