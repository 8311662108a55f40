#pragma once
// MainMenu: the menu between the splash and play. Play requests an interstitial and reports
// "Play" before it loads `Mainmenu_scene_name` behind the loading overlay; the links open the
// privacy policy and the store pages; on desktop a Quit button ends the game.

#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace engine::ui {
class Slider;
class Text;
}  // namespace engine::ui

class MainMenu : public engine::Behaviour {
 public:
  static constexpr const char* kBgmTag = "BGM";
  static constexpr const char* kPlayEvent = "Play";
  /// The real-time pause of SceneLoad before its load starts.
  static constexpr float kSceneLoadDelay = 2.5f;

  /// The scene that Play and Next load; scene-set.
  std::string Mainmenu_scene_name;
  engine::Ref<engine::GameObject> Loading;
  engine::AsyncOperation operation;
  std::shared_ptr<engine::AudioClip> ButtonSound;
  engine::Ref<engine::ui::Text> loadingText;
  /// Shown on desktop only; scene-set.
  engine::Ref<engine::GameObject> QuitButton;
  /// Shows the volume in effect when the menu opens; scene-set, optional.
  engine::Ref<engine::ui::Slider> VolumeSlider;
  // The addresses behind the links (settings with shipped defaults).
  std::string PrivacyPolicyLink;
  std::string RateUsLink;
  std::string MoreGamesLink;

  MainMenu();

  void Start() override;

  void Sound(float value);
  void PressButton();
  void Play();
  void Next();
  void LoadScene(const std::string& name);
  void SceneLoad(const std::string& name);
  void PrivacyPolicy();
  void RateUs();
  void MoreGames();
  /// Desktop: flushes the settings store and ends the game.
  void Quit();

  engine::Routine LoadingScenee(std::string name);
  engine::Routine LoadingScene(std::string name);
  engine::Routine AnimateLoadingText();

  /// True from the moment a load is asked for until it fails.
  bool isLoading() const { return loading_; }

  static void Reflect(engine::Reflector<MainMenu>& r);

 private:
  void ShowLoading(bool shown);
  engine::Routine AwaitLoad(std::string name);
  bool loading_ = false;
};
