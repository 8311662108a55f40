// The bot's part of the first-run tutorial: it reads every dialogue as a person would, waiting
// for each line to be typed before pressing the box's next button.

#include "clinic/ui_manager.h"
#include "main/autoplay.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "shell/settings_keys.h"
#include "tutorial/tutorial_manager.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::Ref;

// A reader's pause once a line is fully typed.
constexpr float kReadSeconds = 0.4f;
// A line longer than this to type means the box is stuck.
constexpr float kLineLimitSeconds = 10.f;

bool PanelShows(const TutorialManager* tutorial) {
  return tutorial && tutorial->dialoguePanel && tutorial->dialoguePanel->activeInHierarchy();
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
      engine::Log::Error("Autoplay: the tutorial's dialogue shows no next button to press");
      co_return;
    }
    ++tally_.dialogueLinesRead;
  }
}

}  // namespace orchard
