#pragma once
// Splash: the first scene. It keeps the screen awake, animates its "Loading" text and, after a
// fixed 10 s of game time (however fast the machine), loads `Scene_Name` in place of itself.

#include <string>

#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace engine::ui {
class Text;
}

class Splash : public engine::Behaviour {
 public:
  static constexpr float kSplashSeconds = 10.f;

  /// Not used by code (the splash always waits kSplashSeconds).
  float fillDuration = 10.f;
  /// The scene loaded after the splash; scene-set.
  std::string Scene_Name;
  engine::Ref<engine::ui::Text> loadingText;
  engine::AsyncOperation operation;

  void Start() override;
  engine::Routine LoadingScene(std::string scene);
  engine::Routine AnimateLoadingText();

  static void Reflect(engine::Reflector<Splash>& r);
};
