/*
 * Runs the clinic's on-screen controls: it freezes and restores game time, loads other scenes,
 * shows timed pop-ups and keeps the cash counter in step with the stored balance. Pausing rests on
 * one flag, _isPaused, which Update and a per-frame engine system both turn into time scale 0, so
 * the flag must be cleared before time can run again. Scene changes go through LoadingScenee,
 * whose loading_ flag turns away pauses and further loads until it ends. Panels and texts may be
 * unset in a scene, so they are checked before use.
 */
#include "clinic/ui_manager.h"

#include "platform/app/application.h"

#include <algorithm>
#include <limits>

#include "ads/ads_manager.h"
#include "clinic/assign_roles.h"
#include "clinic/game_economy.h"
#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "clinic/washed_status.h"
#include "core/sound_player.h"
#include "core/transforms.h"
#include "interaction/tools_manager.h"
#include "platform/content/type_registry.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/ui/slider.h"
#include "shell/settings_keys.h"

using namespace engine;

namespace {

constexpr float kPopUpSeconds = 3.f;
constexpr float kLoadingDotSeconds = 0.5f;
constexpr const char* kGamePausedEvent = "GamePaused";
constexpr const char* kLevelRestartedEvent = "Level_Restarted";

/// Re-freezes time at the start of each frame, before the engine scales it: a time scale set by
/// anyone between two HUD updates would otherwise let one frame of game time through.
class PauseGuard final : public EngineSystem {
 public:
  // Late in the poll phase, so a resume pressed this frame is already seen.
  static constexpr int kOrder = 1000;

  // Set by PauseGame and by Update. It is not cleared on resume, because Poll reads _isPaused
  // itself.
  Ref<FP::UIManager> hud;

  void Poll() override {
    // With no HUD, or with a disabled one, time is left alone, so a stale pause flag cannot freeze
    // a scene whose HUD is off.
    const FP::UIManager* ui = hud.Get();
    if (ui && ui->_isPaused && ui->isActiveAndEnabled()) Time::timeScale = 0.f;
  }
};

// Returns views of string literals, so the result stays valid after the call. Tools without
// wording of their own, None included, fall to "instrument".
std::string_view InstrumentName(ToolsTitles tool) {
  switch (tool) {
    case ToolsTitles::waterGun:
      return "water gun";
    case ToolsTitles::Stiching_Gun:
      return "stapler";
    case ToolsTitles::Tweezer:
      return "tweezers";
    case ToolsTitles::Scalpel:
      return "scalpel";
    case ToolsTitles::Scanner:
      return "scanner";
    default:
      return "instrument";
  }
}

void SetActive(const Ref<GameObject>& go, bool active) {
  if (GameObject* g = go.Get()) g->SetActive(active);
}

// Switches the whole object that carries the component, not just the component, so a button or
// slider disappears with it.
template <class C>
void SetObjectActive(const Ref<C>& component, bool active) {
  if (C* c = component.Get()) c->gameObject()->SetActive(active);
}

// Adds in 64 bits and clamps afterwards, since a signed int overflow would be undefined. For
// example, 2147483600 + 100 gives 2147483700, which is returned as 2147483647.
int SaturatingAdd(int a, int b) {
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<int>(
      std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

namespace FP {

// The counter is right from the scene's first frame, before the economy's first-launch grant
// (which waits for Start) has run.
void UIManager::Awake() { ShowCash(); }

void UIManager::Start() { SetObjectActive(throughTool_btn, false); }

// Runs after the frame's Update calls, so a balance changed by other code during them is shown in
// the same frame.
void UIManager::LateUpdate() { ShowCash(); }

void UIManager::ShowCash() {
  // Until a balance has been stored, the counter shows the starting cash.
  const int cash = Prefs::HasKey(SettingsKeys::kCash.name) ? SettingsKeys::kCash.Get()
                                                           : GameEconomy::kStartingCash;
  // shownCash_ starts empty and so differs from any balance, even 0; the first call therefore goes
  // on to write the text. Later calls cost one comparison while the balance stands still.
  if (shownCash_ == cash) return;
  ui::Text* text = currentCoinsText.Get();
  // Returns before shownCash_ is set, so a counter that is assigned later still gets its text on
  // the next call.
  if (!text) return;
  text->text = std::to_string(cash);
  shownCash_ = cash;
}

// Repeats the freeze every frame and hands this HUD to the guard. As _isPaused is also a reflected
// field, it can be true without PauseGame having run, and then this is where the guard learns of
// the HUD.
void UIManager::Update() {
  if (!_isPaused) return;
  Time::timeScale = 0.f;
  Engine::Current().System<PauseGuard>().hud = this;
}

void UIManager::PauseGame() {
  // A pause during a load would carry time scale 0 into the next scene.
  if (loading_) return;
  _isPaused = true;
  Time::timeScale = 0.f;
  Engine::Current().System<PauseGuard>().hud = this;
  SetActive(pausePanel, true);
  SoundPlayer::PlayClickSound();
  AdsManager::Analytics(kGamePausedEvent);
  AdsManager::Interstitial_Ad();
}

void UIManager::ResumeGame() {
  // The flag has to drop as well as the scale: with it still set, the next Poll or Update would
  // put the scale back to 0.
  _isPaused = false;
  Time::timeScale = 1.f;
  SetActive(pausePanel, false);
  SoundPlayer::PlayClickSound();
}

void UIManager::GoToHome() {
  if (loading_) return;  // the scene is already on its way out
  // Cleared so that neither Update nor the guard freezes time during the load; LoadingScenee sets
  // the scale back to 1 itself.
  _isPaused = false;
  StartLoad(kMainMenuScene);
  SoundPlayer::PlayClickSound();
}

void UIManager::RestartGame() {
  // A second tap would report a restart that never happens.
  if (loading_) return;
  _isPaused = false;
  StartLoad(kGamePlayScene);
  SoundPlayer::PlayClickSound();
  Time::timeScale = 1.f;
  AdsManager::Analytics(kLevelRestartedEvent);
}

void UIManager::LoadScene(const std::string& Name) { StartLoad(Name); }

void UIManager::StartLoad(const std::string& scene) { StartRoutine(LoadingScenee(scene)); }

// Takes the name by value because the coroutine outlives the call that started it: a reference
// could dangle by the time the failure warning reads it.
Routine UIManager::LoadingScenee(std::string scene) {
  Time::timeScale = 1.f;
  if (loading_) co_return;
  // Set before the first co_await. From here until the load ends, PauseGame, GoToHome, RestartGame
  // and any second load return early.
  loading_ = true;
  SetActive(LoadingPanal, true);
  operation = SceneManager::LoadSceneAsync(scene);
  while (!operation.isDone()) co_await NextFrame();
  // A successful single load has taken this scene, and this sequence, down by now.
  loading_ = false;
  // After a failure the player stays in this scene: the panel comes down, and loading_ is already
  // false, so the load can be tried again.
  if (operation.failed()) {
    Log::Warning("Scene \"{}\" could not be loaded", scene);
    SetActive(LoadingPanal, false);
  }
}

void UIManager::RateUs() {
  Application::OpenURL(RateUsLink);
  SoundPlayer::PlayClickSound();
}

// While the game is paused, a value set here lasts only until the next Update or guard poll
// returns it to 0.
void UIManager::SetTimeScale(float scale) { Time::timeScale = scale; }

// Blocks or allows input without hiding anything; Focus also changes the group's alpha.
void UIManager::SetControls(bool status) {
  if (ui::CanvasGroup* group = _canvasGroup.Get()) group->interactable = status;
  GameManager::Instance()->PlayerControles(status);
}

// Focus on means the player's controls off and the HUD both invisible and unresponsive; focus off
// reverses all three. The game manager is searched for rather than taken from Instance(), and the
// step is skipped if there is none.
void UIManager::Focus(bool focus) {
  isFocus = focus;
  if (GameManager* gm = FindObjectOfType<GameManager>()) gm->PlayerControles(!focus);
  if (ui::CanvasGroup* group = _canvasGroup.Get()) {
    group->interactable = !focus;
    group->alpha = focus ? 0.f : 1.f;
  }
}

// Approve and Reject each hide the other's image first, so the two verdicts never show together.
void UIManager::Approve() {
  SetActive(rejectImg, false);
  SetActive(approveImg, true);
}

void UIManager::Reject() {
  SetActive(approveImg, false);
  SetActive(rejectImg, true);
}

void UIManager::ShowAlert(const std::string& str) {
  SetActive(alertPanel, true);
  if (ui::Text* text = alertPanel_txt.Get()) text->text = str;
  // Not cancelled by a later alert: the first one's end hides the panel the second one opened.
  Invoke([this] { SetActive(alertPanel, false); }, kPopUpSeconds);
}

void UIManager::ShowInfo(const std::string& str) { StartRoutine(ShowInfoSequence(str)); }

// The text is held by value, as the sequence runs on after ShowInfo has returned. The info button
// is both hidden and made unresponsive for the 3 seconds, and both are undone at the end.
Routine UIManager::ShowInfoSequence(std::string str) {
  SetObjectActive(infoBtn, false);
  SetActive(infoPanel, true);
  if (ui::Text* text = infoTxt.Get()) text->text = str;
  if (ui::Button* button = infoBtn.Get()) button->interactable = false;
  co_await Wait(kPopUpSeconds);
  SetActive(infoPanel, false);
  if (ui::Button* button = infoBtn.Get()) button->interactable = true;
  SetObjectActive(infoBtn, true);
}

void UIManager::OnClickInfoBtn() {
  // Written before the sequence starts, because InfoButtonSequence opens the panel without
  // touching its text.
  if (ui::Text* text = infoTxt.Get()) text->text = NextStepHint();
  StartRoutine(InfoButtonSequence());
}

// The first matching state wins, so the order matters: with the hook moving and no patient
// present, the player is told to wait, not to call a patient.
std::string UIManager::NextStepHint() const {
  const GameManager* gm = FindObjectOfType<GameManager>();
  const Hanger* hanger = FindObjectOfType<Hanger>();
  if (hanger && hanger->ismoving) return "The hook is moving. Wait for it to stop.";
  if (!gm || !gm->Current_Fruit) {
    return "Aim at the buzzer and press Use to call a patient.";
  }
  const ToolsManager* tools = FindObjectOfType<ToolsManager>();
  // Without a tools manager the hand counts as empty, which leads to the advice to take an
  // instrument.
  const ToolsTitles tool = tools ? tools->GetCurrentToolType() : ToolsTitles::None;
  if (tool != ToolsTitles::None) {
    return "Aim the " + std::string(InstrumentName(tool)) +
           " at the patient and press its button. Throw it to put it down.";
  }
  return "Take an instrument from the tray for a task on the board. When all are done, press "
         "the buzzer to send the patient home.";
}

Routine UIManager::InfoButtonSequence() {
  if (ui::Button* button = infoBtn.Get()) button->interactable = true;
  SetActive(infoPanel, true);
  SetObjectActive(infoBtn, false);
  co_await Wait(kPopUpSeconds);
  SetActive(infoPanel, false);
  if (ui::Button* button = infoBtn.Get()) button->interactable = true;
  SetObjectActive(infoBtn, true);
}

// A negative amount lowers the balance. The new value is stored first and then shown at once,
// without waiting for LateUpdate.
void UIManager::AddCoins(int amount) {
  // Saturates: an overflowing sum would wrap the balance to the other sign.
  const int cash = SaturatingAdd(SettingsKeys::kCash.Get(), amount);
  SettingsKeys::kCash.Set(cash);
  if (ui::Text* text = currentCoinsText.Get()) text->text = std::to_string(cash);
  // Records the value as shown, so the next ShowCash has nothing to do unless the balance changes
  // again.
  shownCash_ = cash;
  SoundPlayer::PlayClickSound();
  SoundPlayer::PlayCashSound();
}

// Shows the washing controls only if there is a current patient, its selected tasks include
// Washing and it is not marked as washed; otherwise the UI is left as it is.
void UIManager::Activate_Gun_UI() {
  GameObject* patient = GameManager::Instance()->Current_Fruit.Get();
  if (!patient) return;
  const Assign_roles* roles = patient->GetComponent<Assign_roles>();
  if (!roles || std::find(roles->selectedEnums.begin(), roles->selectedEnums.end(),
                          Assign_roles::CustomEnum::Washing) == roles->selectedEnums.end()) {
    return;
  }
  // A patient without a Washed_status component counts as not yet washed.
  if (const Washed_status* status = patient->GetComponent<Washed_status>();
      status && status->Washed) {
    return;
  }
  SetActive(washing, true);
  // If the scene has no Transforms, Instance() creates a bare one whose wash_slider is unset, and
  // SetObjectActive then does nothing.
  SetObjectActive(Transforms::Instance()->wash_slider, true);
}

// Has no end of its own. The dots run 0, 1, 2, 3 and back to 0, from "Loading" to "Loading...", so
// at 0.5 seconds a step one cycle takes 2 seconds.
Routine UIManager::AnimateLoadingText() {
  for (int dots = 0;; dots = (dots + 1) % 4) {
    if (ui::Text* text = loadingText.Get()) text->text = "Loading" + std::string(dots, '.');
    co_await Wait(kLoadingDotSeconds);
  }
}

void UIManager::Clean_UI(bool) {}

// The strings are the names the members are known by outside C++, so renaming a member here need
// not change its string. The load operation, loading_ and shownCash_ are left out, being run-time
// state.
void UIManager::Reflect(Reflector<UIManager>& r) {
  r.Field("_canvasGroup", &UIManager::_canvasGroup);
  r.Field("initFromGameManager", &UIManager::initFromGameManager);
  r.Field("Action_Group", &UIManager::Action_Group);
  r.Field("throughTool_btn", &UIManager::throughTool_btn);
  r.Field("fpsShooting_btns", &UIManager::fpsShooting_btns);
  r.Field("actionButton", &UIManager::actionButton);
  r.Field("actionPickButton", &UIManager::actionPickButton);
  r.Field("subtask_action_Button", &UIManager::subtask_action_Button);
  r.Field("joyStick", &UIManager::joyStick);
  r.Field("_crossHair", &UIManager::_crossHair);
  r.Field("_isPaused", &UIManager::_isPaused);
  r.Field("LoadingPanal", &UIManager::LoadingPanal);
  r.Field("loadingText", &UIManager::loadingText);
  r.Field("approveImg", &UIManager::approveImg);
  r.Field("rejectImg", &UIManager::rejectImg);
  r.Field("currentCashTxt", &UIManager::currentCashTxt);
  r.Field("attackBtn", &UIManager::attackBtn);
  r.Field("_pauseBtn", &UIManager::_pauseBtn);
  r.Field("pausePanel", &UIManager::pausePanel);
  r.Field("alertPanel", &UIManager::alertPanel);
  r.Field("alertPanel_txt", &UIManager::alertPanel_txt);
  r.Field("_objectiveHolder", &UIManager::_objectiveHolder);
  r.Field("interactible_infoHolder", &UIManager::interactible_infoHolder);
  r.Field("interactible_infoText", &UIManager::interactible_infoText);
  r.Field("infoBtn", &UIManager::infoBtn);
  r.Field("infoPanel", &UIManager::infoPanel);
  r.Field("infoTxt", &UIManager::infoTxt);
  r.Field("currentCoinsText", &UIManager::currentCoinsText);
  r.Field("washing", &UIManager::washing);
  r.Field("isFocus", &UIManager::isFocus);

  r.Method("PauseGame", &UIManager::PauseGame);
  r.Method("ResumeGame", &UIManager::ResumeGame);
  r.Method("GoToHome", &UIManager::GoToHome);
  r.Method("RestartGame", &UIManager::RestartGame);
  r.Method("LoadScene", &UIManager::LoadScene);
  r.Method("LoadingScenee", &UIManager::LoadingScenee);
  r.Method("RateUs", &UIManager::RateUs);
  r.Field("RateUsLink", &UIManager::RateUsLink);
  r.Method("SetTimeScale", &UIManager::SetTimeScale);
  r.Method("SetControls", &UIManager::SetControls);
  r.Method("Focus", &UIManager::Focus);
  r.Method("Approve", &UIManager::Approve);
  r.Method("Reject", &UIManager::Reject);
  r.Method("ShowAlert", &UIManager::ShowAlert);
  r.Method("ShowInfo", &UIManager::ShowInfo);
  r.Method("OnClickInfoBtn", &UIManager::OnClickInfoBtn);
  r.Method("AddCoins", &UIManager::AddCoins);
  r.Method("Activate_Gun_UI", &UIManager::Activate_Gun_UI);
  r.Method("AnimateLoadingText", &UIManager::AnimateLoadingText);
  r.Method("Clean_UI", &UIManager::Clean_UI);
}

}  // namespace FP

ORCHARD_REGISTER_TYPE(FP::UIManager, "FP::UIManager")
