#include "shell/splash.h"

#include "platform/ui/text.h"
#include "platform/view/screen.h"
#include "shell/loading_text.h"

using namespace engine;

void Splash::Start() {
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  StartRoutine(LoadingScene(Scene_Name));
  StartRoutine(AnimateLoadingText());
}

Routine Splash::LoadingScene(std::string scene) {
  co_await Wait(kSplashSeconds);
  operation = SceneManager::LoadSceneAsync(scene);
  // A failed load (a name not in the build list) is logged by the scene manager; the splash stays.
  while (!operation.isDone()) co_await NextFrame();
}

Routine Splash::AnimateLoadingText() { co_await LoadingText::Animate(loadingText); }

void Splash::Reflect(Reflector<Splash>& r) {
  r.Field("fillDuration", &Splash::fillDuration);
  r.Field("Scene_Name", &Splash::Scene_Name);
  r.Field("loadingText", &Splash::loadingText);
}

ORCHARD_REGISTER_TYPE(Splash, "Splash")
