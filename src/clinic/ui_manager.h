#pragma once
// FP::UIManager: the clinic HUD: the controls the interaction and tool code drive, the pause menu
// with home and restart, the pop-ups, the cash counter and the loading panel shown on leaving.

#include <optional>
#include <string>
#include <vector>

#include "core/scene_singleton.h"
#include "platform/runtime/routine.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/text.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {

class UIManager : public SceneSingleton<UIManager> {
 public:
  static constexpr const char* kGamePlayScene = "GamePlay";
  static constexpr const char* kMainMenuScene = "MainMenu";

  /// The HUD group; scripted hand moves hide its object.
  engine::Ref<engine::ui::CanvasGroup> _canvasGroup;
  bool initFromGameManager = true;
  engine::Ref<engine::GameObject> Action_Group;
  engine::Ref<engine::ui::Button> throughTool_btn;
  std::vector<engine::Ref<engine::GameObject>> fpsShooting_btns;
  engine::Ref<engine::ui::Button> actionButton;
  engine::Ref<engine::ui::Button> actionPickButton;
  engine::Ref<engine::ui::Button> subtask_action_Button;
  engine::Ref<engine::GameObject> joyStick;
  engine::Ref<engine::GameObject> _crossHair;
  /// While set, time stays frozen whatever else sets the time scale.
  bool _isPaused = false;
  engine::Ref<engine::GameObject> LoadingPanal;
  engine::Ref<engine::ui::Text> loadingText;
  engine::Ref<engine::GameObject> approveImg;
  engine::Ref<engine::GameObject> rejectImg;
  engine::Ref<engine::ui::Text> currentCashTxt;
  engine::Ref<engine::GameObject> attackBtn;
  engine::Ref<engine::ui::Button> _pauseBtn;
  engine::Ref<engine::GameObject> pausePanel;
  engine::Ref<engine::GameObject> alertPanel;
  engine::Ref<engine::ui::Text> alertPanel_txt;
  engine::Ref<engine::GameObject> _objectiveHolder;
  engine::Ref<engine::GameObject> interactible_infoHolder;
  engine::Ref<engine::ui::Text> interactible_infoText;
  engine::Ref<engine::ui::Button> infoBtn;
  engine::Ref<engine::GameObject> infoPanel;
  engine::Ref<engine::ui::Text> infoTxt;
  engine::Ref<engine::ui::Text> currentCoinsText;
  /// The washing panel (progress slider and percentage).
  engine::Ref<engine::GameObject> washing;
  bool isFocus = false;
  /// The store page of the rate-us link; a setting of the scene.
  std::string RateUsLink =
      "https://play.google.com/store/apps/details?id=com.tinyheron.orchardinfirmary";
  /// The running scene load; run-time state, not scene data.
  engine::AsyncOperation operation;

  void Awake() override;
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  void PauseGame();
  void ResumeGame();
  void GoToHome();
  void RestartGame();
  void LoadScene(const std::string& Name);
  /// Restores time, shows the loading panel and loads `scene` in place of this one. A request
  /// while another load runs is ignored; a failed load takes the panel down again.
  engine::Routine LoadingScenee(std::string scene);
  void RateUs();
  void SetTimeScale(float scale);
  void SetControls(bool status);
  void Focus(bool focus);
  void Approve();
  void Reject();
  void ShowAlert(const std::string& str);
  void ShowInfo(const std::string& str);
  /// Opens the info pop-up with NextStepHint() as its text.
  void OnClickInfoBtn();
  /// What the player is to do next, from the clinic's state: call a patient, wait for one, take an
  /// instrument, use the one in hand.
  std::string NextStepHint() const;
  void AddCoins(int amount);
  /// Shows the washing panel and the wash slider for a patient still to be washed.
  void Activate_Gun_UI();
  engine::Routine AnimateLoadingText();
  void Clean_UI(bool i);

  static void Reflect(engine::Reflector<UIManager>& r);

 private:
  engine::Routine ShowInfoSequence(std::string str);
  engine::Routine InfoButtonSequence();
  void StartLoad(const std::string& scene);
  /// The cash counter shows the stored balance, whoever changed it.
  void ShowCash();

  bool loading_ = false;
  std::optional<int> shownCash_;
};

}  // namespace FP
