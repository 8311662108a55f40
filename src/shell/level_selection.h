#pragma once
// LevelSelection: the level screen. Buttons 0 up to the saved "UnlockLevel" are playable (button
// 0 always); playing one records it in "Activity" and loads its scene from the persistent scene
// table; Back returns to "CharacterSelection".

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/audio_clip.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace engine::ui {
class Button;
class Text;
}  // namespace engine::ui

class SceneDataHandler;

class LevelSelection : public engine::Behaviour {
 public:
  static constexpr const char* kCharacterSelectionScene = "CharacterSelection";

  engine::Ref<engine::GameObject> loading;
  /// Not used by code.
  engine::Ref<engine::ui::Text> LoadingText;
  /// Level buttons in level order; child 0 is the unlocked look, child 1 the lock mark.
  std::vector<engine::Ref<engine::ui::Button>> levels;
  int unlockLevelNum = 0;
  engine::AsyncOperation asynLoading;
  std::shared_ptr<engine::AudioClip> ButtonSound;
  engine::Ref<SceneDataHandler> DataHandler;

  void Start() override;

  void PressButton();
  void PlayLevel(int levelnumber);
  void BackButton();
  void LoadScene(const std::string& name);
  void ShowAds() {}
  void ShowRewarded() {}

  engine::Routine Loading(std::string name);

  static void Reflect(engine::Reflector<LevelSelection>& r);

 private:
  void Unlock(engine::ui::Button& button);
  void ShowLoading(bool shown);
  bool loading_ = false;
};
