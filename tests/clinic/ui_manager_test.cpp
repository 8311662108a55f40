// The clinic HUD played as a player plays it: pause, resume, home and restart pressed on a small
// stand-in of the clinic scene, the pop-ups, the coins, the washing panel, focus and verdicts.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "clinic/washed_status.h"
#include "core/transforms.h"
#include "hud_fixture.h"
#include "platform/content/type_registry.h"
#include "platform/input/first_person_controller.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::Time;
using hud_testing::ActiveScene;
using hud_testing::HudPartsTest;
using hud_testing::HudSceneTest;

// Each test drives the HUD by button clicks, by calls under a method's name or by direct calls,
// lets frames run, and then checks what a player would notice: active panels, texts, stored cash,
// the active scene and the flow of time. Tests on HudSceneTest look objects up by path in the
// loaded clinic scene, while HudPartsTest and WashingPanelTest build the few components they need
// by hand. The time scale is one global value shared by the HUD, the scenes and the tests, so many
// checks return to it after a pause, a resume or a load.
TEST_F(HudSceneTest, PauseFreezesTimeUntilResume) {
  GameObject* panel = At("HUD_Canvas/Pause_Panel");
  Click("HUD_Canvas/HUD/Pause_Button");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(Hud()->_isPaused);
  EXPECT_EQ(Time::timeScale, 0.f);
  // A scale of zero makes each frame's step exactly zero, so the comparison can be exact; after
  // the resume, summed frame steps need a tolerance.
  EXPECT_EQ(GameTimeOver(1.0), 0.0);

  Click("HUD_Canvas/Pause_Panel/Resume_Button");
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(Hud()->_isPaused);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_NEAR(GameTimeOver(1.0), 1.0, 1e-6);
}

/// Sets the time scale back to 1 at the end of every frame, as a stray tween or track might.
class ScaleResetter : public engine::Behaviour {
 public:
  // Writing this late in the frame overrides a zero that the HUD wrote earlier in the same frame.
  void LateUpdate() override { Time::timeScale = 1.f; }
};

// Pausing has to hold the scale, not just write zero once: with one component writing 1 in every
// frame and the test writing 1 between frames, no game time may pass before Resume.
TEST_F(HudSceneTest, WhilePausedTimeStaysFrozenWhateverElseSetsTheScale) {
  Click("HUD_Canvas/HUD/Pause_Button");
  world.Add<ScaleResetter>("Stray");
  EXPECT_EQ(GameTimeOver(1.0), 0.0);
  Time::timeScale = 1.f;  // between frames, too
  EXPECT_EQ(GameTimeOver(0.5), 0.0);

  Click("HUD_Canvas/Pause_Panel/Resume_Button");
  // The stray component still writes 1 here, so this shows that the HUD lets go of the scale. The
  // loose bound, 0.4 out of 0.5, asks just that time runs.
  EXPECT_GT(GameTimeOver(0.5), 0.4);
}

// Home is pressed while time is frozen, so the HUD has to lift the pause when the load starts and
// not when it ends: the scale is already 1 and the loading panel is up while GamePlay is still the
// active scene.
TEST_F(HudSceneTest, PauseThenHomeRunsTimeDuringTheLoadAndOpensTheMainMenu) {
  Click("HUD_Canvas/HUD/Pause_Button");
  // The click and its two frames are spelled out, so that the checks below fall between the start
  // of the load and the change of scene.
  ASSERT_TRUE(engine::ui::Click(*ButtonAt("HUD_Canvas/Pause_Panel/Home_Button")));
  world.Step();
  world.Step();  // released: the load has started
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(Hud()->_isPaused);
  EXPECT_TRUE(At("HUD_Canvas/Loading_Panel")->activeSelf());
  EXPECT_EQ(ActiveScene(), "GamePlay") << "the load is asynchronous";

  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 1.0));
  EXPECT_NE(At("Menu_Root"), nullptr);
  // The HUD went away with the scene it belonged to.
  EXPECT_EQ(Hud(), nullptr);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_GT(GameTimeOver(0.5), 0.4) << "time runs in the main menu";
}

TEST_F(HudSceneTest, RestartReloadsGamePlayWithTimeRunning) {
  // The scene is called GamePlay before and after the restart, so the old HUD's address is what
  // tells the reloaded scene from the old one.
  const FP::UIManager* before = Hud();
  int loads = 0;
  auto token = SceneManager::sceneLoaded().Connect([&](engine::Scene& s, engine::LoadSceneMode) {
    if (s.name() == "GamePlay") ++loads;
  });
  Click("HUD_Canvas/HUD/Pause_Button");
  Click("HUD_Canvas/Pause_Panel/Restart_Button");
  // The null test keeps the wait from ending in a moment when the old HUD is gone and the new one
  // is not there yet.
  ASSERT_TRUE(world.RunUntil([&] { return Hud() && Hud() != before; }, 1.0));
  // The listener holds a reference to a local counter, so it has to be disconnected before the
  // test returns.
  SceneManager::sceneLoaded().Disconnect(token);

  EXPECT_EQ(loads, 1);
  EXPECT_EQ(ActiveScene(), "GamePlay");
  EXPECT_FALSE(Hud()->_isPaused);
  EXPECT_FALSE(At("HUD_Canvas/Pause_Panel")->activeSelf());
  EXPECT_FALSE(At("HUD_Canvas/Loading_Panel")->activeSelf()) << "a fresh scene";
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_GT(GameTimeOver(0.5), 0.4);
}

// All three calls land in one frame. The first starts a load of GamePlay and the other two must be
// dropped: a queued GoToHome would raise the count to 2 or end in MainMenu, and an accepted
// PauseGame would carry a scale of 0 into the new scene.
TEST_F(HudSceneTest, CallsThatArriveDuringALoadDoNotCarryIntoTheNextScene) {
  int loads = 0;
  auto token =
      SceneManager::sceneLoaded().Connect([&](engine::Scene&, engine::LoadSceneMode) { ++loads; });
  // Scene events may fire several operations in one frame.
  FP::UIManager* hud = Hud();
  ASSERT_TRUE(engine::CallMethod(*hud, "RestartGame"));
  ASSERT_TRUE(engine::CallMethod(*hud, "GoToHome"));
  ASSERT_TRUE(engine::CallMethod(*hud, "PauseGame"));
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(hud->_isPaused);
  ASSERT_TRUE(world.RunUntil([&] { return Hud() && Hud() != hud; }, 1.0));
  // Running on for a while gives a wrongly queued second load the time to show up in the count.
  world.RunFor(0.2);
  SceneManager::sceneLoaded().Disconnect(token);

  EXPECT_EQ(loads, 1) << "one load: the first request";
  EXPECT_EQ(ActiveScene(), "GamePlay");
  EXPECT_EQ(Time::timeScale, 1.f);
}

// A scene that cannot be loaded has to leave things as they were: the loading panel goes up within
// the call and is down again after 0.1, with the same HUD object in the same scene. The Home click
// at the end shows that the failed request no longer blocks new ones, as a load in progress does.
TEST_F(HudSceneTest, AFailedLoadTakesTheLoadingPanelDownAndKeepsTheScene) {
  FP::UIManager* hud = Hud();
  ASSERT_TRUE(engine::CallMethod(*hud, "LoadScene", std::string("Nowhere")));
  EXPECT_TRUE(At("HUD_Canvas/Loading_Panel")->activeSelf());
  world.RunFor(0.1);
  EXPECT_FALSE(At("HUD_Canvas/Loading_Panel")->activeSelf());
  EXPECT_EQ(Hud(), hud);
  EXPECT_EQ(ActiveScene(), "GamePlay");

  // The HUD still leaves the scene afterwards.
  Click("HUD_Canvas/HUD/Pause_Button");
  Click("HUD_Canvas/Pause_Panel/Home_Button");
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 1.0));
}

TEST_F(HudSceneTest, TheThrowButtonStartsHidden) {
  EXPECT_FALSE(At("HUD_Canvas/HUD/Throw_Button")->activeSelf());
  EXPECT_TRUE(At("HUD_Canvas/HUD/Pause_Button")->activeSelf());
}

TEST_F(HudSceneTest, TheInfoButtonShowsThePanelForThreeSeconds) {
  GameObject* panel = At("HUD_Canvas/Info_Panel");
  GameObject* button = At("HUD_Canvas/HUD/Info_Button");
  Click("HUD_Canvas/HUD/Info_Button");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FALSE(button->activeSelf());
  // 2.8 is just short of the three seconds and the next 0.3 brings the total to 3.1, which
  // brackets the closing time and leaves room for whole frames.
  world.RunFor(2.8);
  EXPECT_TRUE(panel->activeSelf());
  world.RunFor(0.3);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(button->activeSelf());
  EXPECT_TRUE(button->GetComponent<engine::ui::Button>()->interactable);
}

// Here the panel is opened from code with a text of its own. The button is both hidden and made
// non-interactable, and the closing has to restore both, or the button would come back visible but
// dead.
TEST_F(HudSceneTest, ShowInfoLocksTheInfoButtonUntilThePanelCloses) {
  FP::UIManager* hud = Hud();
  hud->ShowInfo("Wash the pear");
  auto* button = ButtonAt("HUD_Canvas/HUD/Info_Button");
  EXPECT_EQ(hud->infoTxt->text, "Wash the pear");
  EXPECT_TRUE(At("HUD_Canvas/Info_Panel")->activeSelf());
  EXPECT_FALSE(button->gameObject()->activeSelf());
  EXPECT_FALSE(button->interactable);
  world.RunFor(3.1);
  EXPECT_FALSE(At("HUD_Canvas/Info_Panel")->activeSelf());
  EXPECT_TRUE(button->gameObject()->activeSelf());
  EXPECT_TRUE(button->interactable);
}

// Each alert runs its own countdown and a later one does not extend it. The first opens at 0 and
// the second at 2.0, so at 3.1 the panel is closed although the second alert is about one second
// old; at 5.1 the second countdown has run out too and changes nothing.
TEST_F(HudSceneTest, AlertsCloseThreeSecondsAfterTheyOpenEvenOverALaterOne) {
  FP::UIManager* hud = Hud();
  GameObject* panel = At("HUD_Canvas/Alert_Panel");
  hud->ShowAlert("Not enough cash");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(hud->alertPanel_txt->text, "Not enough cash");
  world.RunFor(2.0);
  hud->ShowAlert("Take the scalpel");
  EXPECT_EQ(hud->alertPanel_txt->text, "Take the scalpel");
  world.RunFor(1.1);
  EXPECT_FALSE(panel->activeSelf()) << "the first alert's end closes the panel";
  world.RunFor(2.0);
  EXPECT_FALSE(panel->activeSelf()) << "the second one's end finds it closed";
}

// One click adds 50, so 1200 becomes 1250 both in storage and in the text. From 10 below the
// largest int the same 50 would overflow, so the sum has to stop at the maximum.
TEST_F(HudSceneTest, CoinsAddToTheStoredCashAndShowTheTotal) {
  SettingsKeys::kCash.Set(1200);
  Click("HUD_Canvas/HUD/Coins_Button");
  EXPECT_EQ(SettingsKeys::kCash.Get(), 1250);
  EXPECT_EQ(Hud()->currentCoinsText->text, "1250");

  SettingsKeys::kCash.Set(std::numeric_limits<int>::max() - 10);
  Click("HUD_Canvas/HUD/Coins_Button");
  EXPECT_EQ(SettingsKeys::kCash.Get(), std::numeric_limits<int>::max()) << "saturates, no wrap";
}

TEST_F(HudSceneTest, RateUsLeavesTheGameRunning) {
  Click("HUD_Canvas/HUD/Pause_Button");
  Click("HUD_Canvas/Pause_Panel/Rate_Us_Button");
  EXPECT_EQ(ActiveScene(), "GamePlay");
  EXPECT_TRUE(Hud()->_isPaused);
}

TEST_F(HudSceneTest, TheLoadingTextCyclesItsDotsEveryHalfSecond) {
  FP::UIManager* hud = Hud();
  // Assigned here so that the animation has a text to write to, however the scene is wired.
  hud->loadingText = At("HUD_Canvas/Loading_Panel/Text")->GetComponent<engine::ui::Text>();
  ASSERT_TRUE(engine::CallMethod(*hud, "AnimateLoadingText"));
  // The cycle has four states, from no dots to three; the two extra entries check that it wraps
  // round to the bare word.
  const std::vector<std::string> expected = {"Loading",    "Loading.", "Loading..",
                                             "Loading...", "Loading",  "Loading."};
  for (const std::string& text : expected) {
    // The check comes before the wait, so the first entry has to be shown as soon as the animation
    // is started.
    EXPECT_EQ(hud->loadingText->text, text);
    world.RunFor(0.5, 0.05);
  }
}

// Builds what Activate_Gun_UI reads and changes: the washing panel, the slider and the current
// patient. Panel and slider start inactive, so finding them active later means that the call
// switched them on.
class WashingPanelTest : public HudPartsTest {
 protected:
  void SetUp() override {
    hud = world.Add<FP::UIManager>("HUD");
    hud->washing = world.Create("WashingPanel");
    hud->washing->SetActive(false);
    auto* transforms = world.Add<Transforms>("Transforms");
    slider = world.Create("WashSlider")->AddComponent<engine::ui::Slider>();
    slider->gameObject()->SetActive(false);
    // The HUD is not given the slider directly; it has to reach it through this component.
    transforms->wash_slider = slider;
    gm = world.Add<FP::GameManager>("GameManager");
  }

  /// A patient off the board: built inactive, so it puts no rows anywhere.
  GameObject* Patient(bool roles, std::vector<Assign_roles::CustomEnum> ailments, bool status,
                      bool washed) {
    GameObject* go = world.Create("Patient");
    go->SetActive(false);
    // Both components are optional, so a case can also describe a patient that lacks the ailment
    // list or the wash status.
    if (roles) go->AddComponent<Assign_roles>()->selectedEnums = std::move(ailments);
    if (status) go->AddComponent<Washed_status>()->Washed = washed;
    return go;
  }

  // Plain pointers to objects made in the world; the fixture does not delete them.
  FP::UIManager* hud = nullptr;
  engine::ui::Slider* slider = nullptr;
  FP::GameManager* gm = nullptr;
};

// The panel needs a patient whose ailments include Washing and who is not marked as washed. A
// missing wash status counts as not washed, so the second case shows the panel, whereas a missing
// ailment list or an empty hook leaves it hidden. The slider goes with the panel in each case.
TEST_F(WashingPanelTest, ShowsOnlyForAPatientStillToBeWashed) {
  using K = Assign_roles::CustomEnum;
  const struct {
    const char* name;
    bool patient, roles;
    std::vector<K> ailments;
    bool status, washed, shown;
  } cases[] = {
      {"dirty, to wash", true, true, {K::Insects, K::Washing}, true, false, true},
      {"no wash status yet", true, true, {K::Washing}, false, false, true},
      {"already washed", true, true, {K::Washing}, true, true, false},
      {"no washing ailment", true, true, {K::Belly_Worm, K::Stitch}, true, false, false},
      {"no ailments component", true, false, {}, true, false, false},
      {"empty hook", false, false, {}, false, false, false},
  };
  for (const auto& c : cases) {
    // Reset before each case, or a panel shown by one case would still be active in the next.
    hud->washing->SetActive(false);
    slider->gameObject()->SetActive(false);
    gm->Current_Fruit = c.patient ? Patient(c.roles, c.ailments, c.status, c.washed) : nullptr;
    hud->Activate_Gun_UI();
    EXPECT_EQ(hud->washing->activeSelf(), c.shown) << c.name;
    EXPECT_EQ(slider->gameObject()->activeSelf(), c.shown) << c.name;
  }
}

TEST_F(HudPartsTest, FocusHidesTheHudAndTakesControlOnlyFromAnExistingManager) {
  auto* hud = world.Add<FP::UIManager>("HUD");
  auto* group = world.Create("HudGroup")->AddComponent<engine::ui::CanvasGroup>();
  hud->_canvasGroup = group;

  hud->Focus(true);  // no game manager in the scene: none is made for this
  // FindObjectOfType searches without creating, so null here means that Focus made no manager.
  EXPECT_EQ(engine::FindObjectOfType<FP::GameManager>(), nullptr);
  EXPECT_TRUE(hud->isFocus);
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FALSE(group->interactable);

  auto* gm = world.Add<FP::GameManager>("GameManager");
  auto* controller = world.Add<engine::FirstPersonController>("Player");
  gm->_playerController = controller;
  // Focus is already on from the first call; repeating it must still reach the controller that was
  // added since.
  hud->Focus(true);
  EXPECT_FALSE(controller->canControl);
  hud->Focus(false);
  EXPECT_FALSE(hud->isFocus);
  EXPECT_TRUE(controller->canControl);
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_TRUE(group->interactable);

  hud->SetControls(false);
  EXPECT_FALSE(group->interactable);
  EXPECT_FALSE(controller->canControl);
  EXPECT_EQ(group->alpha, 1.f) << "controls only, the HUD stays visible";
  hud->SetControls(true);
  EXPECT_TRUE(group->interactable);
  EXPECT_TRUE(controller->canControl);
}

// Each verdict shows its own mark and hides the other. New objects start active, so the first
// Approve has to switch the reject mark off itself.
TEST_F(HudPartsTest, VerdictMarksShowOneAtATime) {
  auto* hud = world.Add<FP::UIManager>("HUD");
  hud->approveImg = world.Create("Approve");
  hud->rejectImg = world.Create("Reject");
  hud->Approve();
  EXPECT_TRUE(hud->approveImg->activeSelf());
  EXPECT_FALSE(hud->rejectImg->activeSelf());
  hud->Reject();
  EXPECT_FALSE(hud->approveImg->activeSelf());
  EXPECT_TRUE(hud->rejectImg->activeSelf());
}

}  // namespace
