/*
 * Handles the menu's buttons and volume slider, and moves the player into another scene behind a
 * loading overlay. A press enters through LoadScene or SceneLoad, each of which starts a routine
 * that raises loading_, shows the overlay and hands over to AwaitLoad. AwaitLoad polls the load
 * once a frame and undoes both steps if it fails. While loading_ is set, further load requests are
 * dropped.
 */
#include "shell/main_menu.h"

#include "ads/ads_manager.h"
#include "platform/app/application.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/view/screen.h"
#include "shell/loading_text.h"

using namespace engine;

namespace {

constexpr const char* kStore = "https://play.google.com/store/apps/";
constexpr const char* kDeveloper = "Tiny+Heron+Games";
constexpr const char* kPrivacyPolicy = "https://tinyheron.games/orchard-infirmary/privacy";
constexpr const char* kDesktopProfile = "desktop";

}  // namespace

MainMenu::MainMenu()
    : PrivacyPolicyLink(kPrivacyPolicy),
      RateUsLink(std::string(kStore) + "details?id=" + Application::identifier()),
      MoreGamesLink(std::string(kStore) + "developer?id=" + kDeveloper) {}

void MainMenu::Start() {
  if (GameObject* bgm = GameObject::FindWithTag(kBgmTag)) {
    if (auto* music = bgm->GetComponent<AudioSource>()) music->mute = false;
  }
  // Setting the value without notifying keeps this first sync from firing the slider's own change
  // event.
  if (ui::Slider* slider = VolumeSlider.Get()) slider->SetValueWithoutNotify(AudioListener::volume);
  // SetActive receives the comparison either way, so a button left active in the scene is hidden
  // on other profiles.
  if (GameObject* quit = QuitButton.Get())
    quit->SetActive(Screen::profileName() == kDesktopProfile);
}

void MainMenu::Sound(float value) { AudioListener::volume = value; }

void MainMenu::PressButton() {
  if (!ButtonSound) return;
  if (auto* source = gameObject()->GetComponent<AudioSource>()) source->PlayOneShot(ButtonSound);
}

void MainMenu::Play() {
  // A second press while the first load runs would ask for a second ad and a second load.
  if (loading_) return;
  PressButton();
  AdsManager::Interstitial_Ad();
  AdsManager::Analytics(kPlayEvent);
  LoadScene(Mainmenu_scene_name);
}

// Loads the same scene as Play, but with no click sound, ad or event.
void MainMenu::Next() { LoadScene(Mainmenu_scene_name); }

void MainMenu::LoadScene(const std::string& name) {
  // The flag tested here is raised inside the routine, not by this method.
  if (loading_) return;
  StartRoutine(LoadingScenee(name));
  StartRoutine(AnimateLoadingText());
}

void MainMenu::SceneLoad(const std::string& name) {
  if (loading_) return;
  // Unlike LoadScene, this starts no dot animation and lets the overlay stand for kSceneLoadDelay
  // first.
  StartRoutine(LoadingScene(name));
}

void MainMenu::PrivacyPolicy() {
  PressButton();
  Application::OpenURL(PrivacyPolicyLink);
}

void MainMenu::RateUs() {
  PressButton();
  Application::OpenURL(RateUsLink);
}

void MainMenu::MoreGames() {
  PressButton();
  Application::OpenURL(MoreGamesLink);
}

void MainMenu::Quit() {
  PressButton();
  // Saving comes before the quit request, so the flush does not depend on what shutdown does.
  Prefs::Save();
  Log::Info("Quit from the main menu");
  Application::Quit();
}

void MainMenu::ShowLoading(bool shown) {
  if (GameObject* overlay = Loading.Get()) overlay->SetActive(shown);
}

// The name is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first suspension.
Routine MainMenu::LoadingScenee(std::string name) {
  // The time scale is global: a value of 0 left by a pause would freeze the loading dots, which
  // wait in game time, and carry over into the next scene.
  Time::timeScale = 1.f;
  loading_ = true;
  ShowLoading(true);
  co_await AwaitLoad(std::move(name));
}

Routine MainMenu::LoadingScene(std::string name) {
  loading_ = true;
  ShowLoading(true);
  // Real time is used because this path does not reset the time scale; a game-time wait would
  // never end at scale 0.
  co_await WaitRealtime(kSceneLoadDelay);
  co_await AwaitLoad(std::move(name));
}

Routine MainMenu::AwaitLoad(std::string name) {
  operation = SceneManager::LoadSceneAsync(name);
  while (!operation.isDone()) co_await NextFrame();
  // A single load that worked has taken the menu down; a failed one leaves it usable.
  if (operation.failed()) {
    Log::Warning("Scene \"{}\" could not be loaded", name);
    ShowLoading(false);
    loading_ = false;
  }
}

Routine MainMenu::AnimateLoadingText() { co_await LoadingText::Animate(loadingText); }

// The strings are independent of the C++ identifiers, so a member can be renamed without changing
// its registered name. The load state, operation and loading_, is left out.
void MainMenu::Reflect(Reflector<MainMenu>& r) {
  r.Field("Mainmenu_scene_name", &MainMenu::Mainmenu_scene_name);
  r.Field("Loading", &MainMenu::Loading);
  r.Field("ButtonSound", &MainMenu::ButtonSound);
  r.Field("loadingText", &MainMenu::loadingText);
  r.Field("QuitButton", &MainMenu::QuitButton);
  r.Field("VolumeSlider", &MainMenu::VolumeSlider);
  r.Field("PrivacyPolicyLink", &MainMenu::PrivacyPolicyLink);
  r.Field("RateUsLink", &MainMenu::RateUsLink);
  r.Field("MoreGamesLink", &MainMenu::MoreGamesLink);
  r.Method("Sound", &MainMenu::Sound);
  r.Method("PressButton", &MainMenu::PressButton);
  r.Method("Play", &MainMenu::Play);
  r.Method("Next", &MainMenu::Next);
  r.Method("LoadScene", &MainMenu::LoadScene);
  r.Method("SceneLoad", &MainMenu::SceneLoad);
  r.Method("PrivacyPolicy", &MainMenu::PrivacyPolicy);
  r.Method("RateUs", &MainMenu::RateUs);
  r.Method("MoreGames", &MainMenu::MoreGames);
  r.Method("Quit", &MainMenu::Quit);
}

ORCHARD_REGISTER_TYPE(MainMenu, "MainMenu")
