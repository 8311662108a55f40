/*
 * Runs the level screen: it opens the buttons that the saved progress allows and loads the scene
 * picked. Start stores the level count, reads the progress and finds the scene table; PlayLevel
 * then turns a level number into a scene name through that table. PlayLevel, BackButton and
 * LoadScene hand their scene to the Loading routine, whose loading_ flag turns further requests
 * away until the load fails.
 */
#include "shell/level_selection.h"

#include "platform/audio/audio_source.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/text.h"
#include "shell/scene_data_handler.h"
#include "shell/settings_keys.h"

using namespace engine;

void LevelSelection::Start() {
  SettingsKeys::kTotalLevels.Set(static_cast<int>(levels.size()));
  unlockLevelNum = SettingsKeys::kUnlockLevel.Get();
  Log::Info("{}", unlockLevelNum);
  Log::Info("Unlocked Level : {}", unlockLevelNum);
  // The saved number is an index and is itself included: 3 opens buttons 0 to 3. The size check
  // covers a number past the last button.
  for (int i = 0; i <= unlockLevelNum && i < static_cast<int>(levels.size()); ++i) {
    if (ui::Button* b = levels[static_cast<std::size_t>(i)].Get()) Unlock(*b);
  }
  // Needed when the saved number is negative: at -1 the loop above opens nothing.
  if (!levels.empty()) {
    if (ui::Button* first = levels.front().Get()) Unlock(*first);
  }
  DataHandler = SceneDataHandler::Instance();
}

void LevelSelection::Unlock(ui::Button& button) {
  button.interactable = true;
  Transform* t = button.transform();
  if (t->childCount() > 0) t->GetChild(0)->gameObject()->SetActive(true);
  if (t->childCount() > 1) t->GetChild(1)->gameObject()->SetActive(false);
}

void LevelSelection::PressButton() {
  if (!ButtonSound) return;
  if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(ButtonSound);
}

void LevelSelection::PlayLevel(int levelnumber) {
  if (loading_) return;
  PressButton();
  // Stored before the lookup, which reads the level back from this setting.
  SettingsKeys::kActivity.Set(levelnumber);
  ShowLoading(true);
  SceneDataHandler* table = DataHandler ? DataHandler.Get() : SceneDataHandler::Instance();
  const std::string* scene = table ? table->SceneOf(SettingsKeys::kActivity.Get()) : nullptr;
  if (!scene) {
    // Content fault: a button with no scene behind it. Say so and keep the screen usable.
    Log::Error("Level {} has no scene in the scene table", levelnumber);
    ShowLoading(false);
    return;
  }
  StartRoutine(Loading(*scene));
}

void LevelSelection::BackButton() {
  if (loading_) return;
  PressButton();
  ShowLoading(true);
  StartRoutine(Loading(kCharacterSelectionScene));
}

void LevelSelection::LoadScene(const std::string& name) {
  if (loading_) return;
  StartRoutine(Loading(name));
}

void LevelSelection::ShowLoading(bool shown) {
  if (GameObject* overlay = loading.Get()) overlay->SetActive(shown);
}

// Takes the name by value because the routine outlives the call that started it; a reference could
// dangle while it waits.
Routine LevelSelection::Loading(std::string name) {
  // The time scale is global, so a scene loaded from a paused or slowed one would otherwise keep
  // that speed.
  Time::timeScale = 1.f;
  loading_ = true;
  ShowLoading(true);
  asynLoading = SceneManager::LoadSceneAsync(name);
  while (!asynLoading.isDone()) co_await NextFrame();
  if (asynLoading.failed()) {
    Log::Warning("Scene \"{}\" could not be loaded", name);
    ShowLoading(false);
    loading_ = false;
  }
}

void LevelSelection::Reflect(Reflector<LevelSelection>& r) {
  r.Field("loading", &LevelSelection::loading);
  r.Field("LoadingText", &LevelSelection::LoadingText);
  r.Field("levels", &LevelSelection::levels);
  r.Field("ButtonSound", &LevelSelection::ButtonSound);
  r.Method("PressButton", &LevelSelection::PressButton);
  r.Method("PlayLevel", &LevelSelection::PlayLevel);
  r.Method("BackButton", &LevelSelection::BackButton);
  r.Method("LoadScene", &LevelSelection::LoadScene);
  r.Method("ShowAds", &LevelSelection::ShowAds);
  r.Method("ShowRewarded", &LevelSelection::ShowRewarded);
}

ORCHARD_REGISTER_TYPE(LevelSelection, "LevelSelection")
