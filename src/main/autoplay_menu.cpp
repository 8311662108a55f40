// The bot's way from the first scene into the clinic: it waits out the splash and clicks the main
// menu's Play button through the event system, then lets the load run.

#include "clinic/ui_manager.h"
#include "main/autoplay.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "shell/main_menu.h"
#include "shell/splash.h"

namespace orchard {
namespace {

using engine::FindObjectOfType;
using engine::Log;
using engine::Ref;

// The splash takes 10 s; a menu that has not opened well after that is stuck.
constexpr double kMenuPatience = Splash::kSplashSeconds + 5.0;
// How long a load the Play button started may take before the bot calls it stuck.
constexpr double kLoadPatience = 10.0;

/// The main menu's button whose click runs Play.
engine::ui::Button* PlayButton(const MainMenu& menu) {
  for (engine::ui::Button* b : engine::FindObjectsOfType<engine::ui::Button>()) {
    for (const auto& call : b->onClick.persistentCalls()) {
      if (call.methodName == "Play" && call.target.GetObject() == &menu) return b;
    }
  }
  return nullptr;
}

bool InClinic() { return FindObjectOfType<FP::UIManager>() != nullptr; }

}  // namespace

engine::Routine Autoplay::PassMenus() {
  if (InClinic()) co_return;
  // The first scene comes up at the end of the bot's first frame.
  co_await engine::NextFrame();
  if (InClinic()) co_return;
  if (FindObjectOfType<Splash>()) Log::Info("Autoplay: waiting for the splash to pass");
  const double since = engine::Time::time;
  while (!InClinic()) {
    Ref<MainMenu> menu(FindObjectOfType<MainMenu>());
    if (!menu) {
      if (engine::Time::time - since > kMenuPatience) {
        Log::Error("Autoplay: neither the main menu nor the clinic came up");
        co_await engine::Until([] { return InClinic() || FindObjectOfType<MainMenu>(); });
      }
      co_await engine::NextFrame();
      continue;
    }
    // A person looks at the menu for a moment before pressing Play.
    co_await engine::Wait(0.5f);
    Ref<engine::ui::Button> play(menu ? PlayButton(*menu) : nullptr);
    if (!play || !play->gameObject()->activeInHierarchy()) {
      Log::Error("Autoplay: the main menu shows no Play button");
      co_await engine::Until([] { return InClinic(); });
      co_return;
    }
    Log::Info("Autoplay: pressing Play on the main menu");
    co_await Click(play);
    ++tally_.menuPlays;
    co_await WaitFor([] { return InClinic(); }, static_cast<float>(kLoadPatience));
    if (!held_) Log::Error("Autoplay: pressing Play on the main menu did not open the clinic");
  }
}

}  // namespace orchard
