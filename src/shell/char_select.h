#pragma once
// CharSelect: the character screen. Entering it resets "Character" to 0; picking a character
// records its index; the screen's targets load behind the loading overlay after 1 s.

#include <memory>
#include <string>

#include "platform/audio/audio_clip.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace engine::ui {
class Text;
}

class CharSelect : public engine::Behaviour {
 public:
  static constexpr float kLoadDelay = 1.f;

  engine::Ref<engine::GameObject> loading;
  engine::AsyncOperation asynLoading;
  /// Not used by code.
  engine::Ref<engine::ui::Text> NameText;
  std::string RateUsLink;
  std::shared_ptr<engine::AudioClip> ButtonSound;

  void Start() override;

  void SelectCharacter(int index);
  int GetCharInd() const;
  void SceneLoad(const std::string& name);
  void PressButton();
  void RateUs_();

  engine::Routine LoadingScene(std::string name);

  static void Reflect(engine::Reflector<CharSelect>& r);

 private:
  bool loading_ = false;
};
