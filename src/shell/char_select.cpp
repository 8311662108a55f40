/*
 * Stores the picked character's index in a setting and loads scenes by name. SceneLoad starts the
 * LoadingScene routine, which shows the overlay, waits, then polls the load once a frame, while
 * loading_ turns away further requests.
 */
#include "shell/char_select.h"

#include "platform/app/application.h"
#include "platform/audio/audio_source.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/text.h"
#include "shell/settings_keys.h"

using namespace engine;

void CharSelect::Start() { SettingsKeys::kCharacter.Set(0); }

void CharSelect::SelectCharacter(int index) { SettingsKeys::kCharacter.Set(index); }

int CharSelect::GetCharInd() const { return SettingsKeys::kCharacter.Get(); }

void CharSelect::SceneLoad(const std::string& name) {
  if (loading_) return;
  StartRoutine(LoadingScene(name));
}

void CharSelect::PressButton() {
  if (!ButtonSound) return;
  if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(ButtonSound);
}

void CharSelect::RateUs_() { Application::OpenURL(RateUsLink); }

// Takes the name by value: the routine outlives the SceneLoad call, so a reference could dangle
// after the first wait.
Routine CharSelect::LoadingScene(std::string name) {
  loading_ = true;
  // The time scale is global, so a pause or slow motion would otherwise carry over.
  Time::timeScale = 1.f;
  if (GameObject* overlay = loading.Get()) overlay->SetActive(true);
  co_await Wait(kLoadDelay);
  asynLoading = SceneManager::LoadSceneAsync(name);
  while (!asynLoading.isDone()) co_await NextFrame();
  // Only a failed load takes down the overlay and clears loading_, so the player can try again;
  // after a success requests stay blocked.
  if (asynLoading.failed()) {
    Log::Warning("Scene \"{}\" could not be loaded", name);
    if (GameObject* overlay = loading.Get()) overlay->SetActive(false);
    loading_ = false;
  }
}

void CharSelect::Reflect(Reflector<CharSelect>& r) {
  r.Field("loading", &CharSelect::loading);
  r.Field("NameText", &CharSelect::NameText);
  r.Field("RateUsLink", &CharSelect::RateUsLink);
  r.Field("ButtonSound", &CharSelect::ButtonSound);
  r.Method("SelectCharacter", &CharSelect::SelectCharacter);
  r.Method("SceneLoad", &CharSelect::SceneLoad);
  r.Method("PressButton", &CharSelect::PressButton);
  r.Method("RateUs_", &CharSelect::RateUs_);
}

ORCHARD_REGISTER_TYPE(CharSelect, "CharSelect")
