// The clinic HUD played as a player plays it: pause, resume, home and restart pressed on a small
// stand-in of the clinic scene, the countdown, the animated texts, the fill bar and the cash.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/fill_image.h"
#include "clinic/game_economy.h"
#include "clinic/game_manager.h"
#include "clinic/text_animator.h"
#include "clinic/timer.h"
#include "clinic/ui_manager.h"
#include "clinic/washed_status.h"
#include "core/transforms.h"
#include "platform/content/content.h"
#include "platform/content/type_registry.h"
#include "platform/input/first_person_controller.h"
#include "platform/input/screen.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/time.h"
#include "platform/scene/scene.h"
#include "platform/scene/transform.h"
#include "platform/ui/ui.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::Time;
using engine::testing::TempDir;
using engine::testing::World;

/// A button anchored at the canvas's bottom-left, centred on (x, y), with scene-event calls.
std::string ButtonEntry(const std::string& id, const std::string& name, int x, int y,
                        const std::string& calls) {
  // With empty calls, as for the throw button, this yields "onClick": [], a button that can be
  // pressed but triggers no scene event.
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "transform": {}, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [160, 100]}},
      {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [)" +
         calls + R"(]}}]})";
}

std::string Stretched(const std::string& id, const std::string& name, bool active,
                      const std::string& extraComponents, const std::string& children) {
  // The active flag is written as a JSON literal, not a quoted string. Panels that a test expects
  // to see opened pass false here, so an open panel proves that some code opened it.
  return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", "active": )" +
         (active ? "true" : "false") + R"(, "transform": {}, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
        "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}})" +
         extraComponents + R"(], "children": [)" + children + "]}";
}

std::string Call(const std::string& method, const std::string& arg = "") {
  // Call("AddCoins", "50") gives {"target": "#ui:FP::UIManager", "method": "AddCoins", "arg": 50}.
  // The part after "#ui:" picks the component on the object with id "ui", so that id must match
  // the one in GamePlayScene().
  return R"({"target": "#ui:FP::UIManager", "method": ")" + method + R"(")" +
         (arg.empty() ? "" : R"(, "arg": )" + arg) + "}";
}

std::string TextEntry(const std::string& id, const std::string& name) {
  return R"({"id": ")" + id + R"(", "name": ")" + name +
         R"(", "transform": {}, "components": [{"type": "RectTransform"}, {"type": "Text"}]})";
}

/// The stand-in clinic scene: the HUD with its buttons, the pause menu, the pop-ups, a countdown
/// started by a button whose end shows "TimeUp", and the economy.
std::string GamePlayScene() {
  // The five buttons sit in one row 200 units apart and are 160 wide, which leaves 40 units
  // between neighbours, so a click lands on one button only.
  const std::string hud = Stretched(
      "hudGroup", "HUD", true, R"(, {"type": "CanvasGroup"})",
      ButtonEntry("pauseBtn", "Pause_Button", 100, 1000, Call("PauseGame")) + "," +
          ButtonEntry("infoBtn", "Info_Button", 300, 1000, Call("OnClickInfoBtn")) + "," +
          ButtonEntry("throwBtn", "Throw_Button", 500, 1000, "") + "," +
          ButtonEntry("coinsBtn", "Coins_Button", 700, 1000, Call("AddCoins", "50")) + "," +
          ButtonEntry("timerBtn", "Timer_Button", 900, 1000,
                      R"({"target": "#timer:Timer", "method": "StartTimer", "arg": true})") +
          "," + TextEntry("coinsText", "Coins_Text"));
  // These buttons share x = 960 and are spaced 160 units apart vertically; at 100 units high they
  // keep 60 units between them.
  const std::string pause =
      Stretched("pausePanel", "Pause_Panel", false, "",
                ButtonEntry("resumeBtn", "Resume_Button", 960, 700, Call("ResumeGame")) + "," +
                    ButtonEntry("homeBtn", "Home_Button", 960, 540, Call("GoToHome")) + "," +
                    ButtonEntry("restartBtn", "Restart_Button", 960, 380, Call("RestartGame")) +
                    "," + ButtonEntry("rateBtn", "Rate_Us_Button", 960, 220, Call("RateUs")));
  const std::string popUps =
      Stretched("loadingPanel", "Loading_Panel", false, "", TextEntry("loadingText", "Text")) +
      "," + Stretched("infoPanel", "Info_Panel", false, "", TextEntry("infoText", "Text")) + "," +
      Stretched("alertPanel", "Alert_Panel", false, "", TextEntry("alertText", "Text")) + "," +
      Stretched("timerHolder", "Timer_Holder", false, "", TextEntry("timerText", "Text")) + "," +
      Stretched("timeUp", "TimeUp", false, "", "");
  // The Timer entry sets only its text and its end event. The ten seconds that the countdown test
  // expects therefore come from the component's own default, not from this scene.
  return R"({"name": "GamePlay", "objects": [
    {"id": "canvas", "name": "HUD_Canvas", "transform": {}, "components": [
      {"type": "Canvas", "fields": {"uiScaleMode": "ScaleWithScreenSize",
        "referenceResolution": [1920, 1080]}}],
     "children": [)" +
         hud + "," + pause + "," + popUps + R"(]},
    {"id": "ui", "name": "UIManager", "transform": {}, "components": [
      {"type": "FP::UIManager", "fields": {
        "_canvasGroup": "#hudGroup", "throughTool_btn": "#throwBtn", "_pauseBtn": "#pauseBtn",
        "pausePanel": "#pausePanel", "LoadingPanal": "#loadingPanel",
        "loadingText": "#loadingText", "alertPanel": "#alertPanel",
        "alertPanel_txt": "#alertText", "infoBtn": "#infoBtn", "infoPanel": "#infoPanel",
        "infoTxt": "#infoText", "currentCoinsText": "#coinsText"}}]},
    {"id": "timer", "name": "Timer", "transform": {}, "components": [
      {"type": "Timer", "fields": {"timeText": "#timerText",
        "OnTimerEndEvents": [{"target": "#timeUp", "method": "SetActive", "arg": true}]}}]},
    {"id": "economy", "name": "GameEconomy", "transform": {}, "components": [
      {"type": "GameEconomy"}]}
  ]})";
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  // The stream is a temporary that closes at the end of this statement, so the text is written out
  // before the world reads the file.
  std::ofstream(file) << text;
}

const std::filesystem::path& WriteContent(const TempDir& dir) {
  WriteFile(dir.path() / "build.json", R"({"scenes": ["GamePlay", "MainMenu"]})");
  WriteFile(dir.path() / "scenes" / "GamePlay.scene.json", GamePlayScene());
  // The main menu holds a single object and no FP::UIManager, so Hud() returns null once this
  // scene has replaced GamePlay.
  WriteFile(dir.path() / "scenes" / "MainMenu.scene.json",
            R"({"name": "MainMenu", "objects": [{"id": "menu", "name": "Menu_Root"}]})");
  return dir.path();
}

std::string ActiveScene() {
  engine::Scene* s = SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

class HudSceneTest : public ::testing::Test {
 protected:
  // The resolution is set before the load so that the canvas has its scale of one from the start.
  // A fatal failure here keeps the test body from running, which is why the tests use Hud()
  // without a null check.
  void SetUp() override {
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(world.LoadScene("GamePlay"));
    world.Step();
    ASSERT_NE(Hud(), nullptr);
  }
  void TearDown() override { Time::timeScale = 1.f; }

  // Searches afresh on each call, because a scene load replaces the HUD object. A pointer kept
  // across a load may only be compared, not dereferenced.
  FP::UIManager* Hud() { return engine::FindObjectOfType<FP::UIManager>(); }
  /// By path from an active root, inactive objects included.
  GameObject* At(const std::string& path) {
    const std::size_t slash = path.find('/');
    GameObject* root = GameObject::Find(path.substr(0, slash));
    if (!root || slash == std::string::npos) return root;
    engine::Transform* t = root->transform()->Find(path.substr(slash + 1));
    return t ? t->gameObject() : nullptr;
  }
  // Null means either that the path leads nowhere or that the object there has no Button.
  engine::ui::Button* ButtonAt(const std::string& path) {
    GameObject* go = At(path);
    return go ? go->GetComponent<engine::ui::Button>() : nullptr;
  }
  /// Presses and releases the button through the event system, as a finger would.
  void Click(const std::string& path) {
    // A failed ASSERT leaves only this helper, and the calling test carries on. The two steps
    // below give the press, the release and the button's calls time to run before the caller
    // checks anything.
    engine::ui::Button* button = ButtonAt(path);
    ASSERT_NE(button, nullptr) << path;
    ASSERT_TRUE(engine::ui::Click(*button)) << path;
    world.Step();
    world.Step();
  }
  /// Game time that passes over `seconds` of clock time.
  double GameTimeOver(double seconds) {
    // RunFor counts clock time while Time::time advances by scaled time, so the difference is 0
    // while paused and close to the given seconds at scale 1.
    const double before = Time::time;
    world.RunFor(seconds);
    return Time::time - before;
  }

  TempDir dir;
  // The content directory is filled while this initializer is evaluated, so it depends on dir
  // being declared above it.
  World world{{.contentDir = WriteContent(dir)}};
};

TEST_F(HudSceneTest, PauseFreezesTimeUntilResume) {
  GameObject* panel = At("HUD_Canvas/Pause_Panel");
  Click("HUD_Canvas/HUD/Pause_Button");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(Hud()->_isPaused);
  EXPECT_EQ(Time::timeScale, 0.f);
  // Exact equality is right here: at scale 0 each frame adds exactly zero, so no rounding can
  // build up. The running case below needs a small tolerance because it sums many frames.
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
  // Runs late in the frame, so the scale is 1 again when the next frame begins. Pausing once is
  // then not enough; the freeze has to be kept up for as long as the HUD is paused.
  void LateUpdate() override { Time::timeScale = 1.f; }
};

TEST_F(HudSceneTest, WhilePausedTimeStaysFrozenWhateverElseSetsTheScale) {
  Click("HUD_Canvas/HUD/Pause_Button");
  world.Add<ScaleResetter>("Stray");
  EXPECT_EQ(GameTimeOver(1.0), 0.0);
  Time::timeScale = 1.f;  // between frames, too
  EXPECT_EQ(GameTimeOver(0.5), 0.0);

  Click("HUD_Canvas/Pause_Panel/Resume_Button");
  // The lower bound allows for a few frames lost around the edges. It only has to show that the
  // freeze was lifted.
  EXPECT_GT(GameTimeOver(0.5), 0.4);
}

TEST_F(HudSceneTest, PauseThenHomeRunsTimeDuringTheLoadAndOpensTheMainMenu) {
  Click("HUD_Canvas/HUD/Pause_Button");
  ASSERT_TRUE(engine::ui::Click(*ButtonAt("HUD_Canvas/Pause_Panel/Home_Button")));
  world.Step();
  world.Step();  // released: the load has started
  // Leaving through Home has to undo the pause before the load finishes, since anything that waits
  // on game time would stand still at scale 0.
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(Hud()->_isPaused);
  EXPECT_TRUE(At("HUD_Canvas/Loading_Panel")->activeSelf());
  EXPECT_EQ(ActiveScene(), "GamePlay") << "the load is asynchronous";

  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 1.0));
  EXPECT_NE(At("Menu_Root"), nullptr);
  // The menu scene has no HUD, so a null result shows that the old scene's objects went away with
  // it.
  EXPECT_EQ(Hud(), nullptr);
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_GT(GameTimeOver(0.5), 0.4) << "time runs in the main menu";
}

TEST_F(HudSceneTest, RestartReloadsGamePlayWithTimeRunning) {
  // Kept only as an address to tell the reloaded HUD from the old one. The scene name cannot do
  // that, as it is "GamePlay" both before and after.
  const FP::UIManager* before = Hud();
  int loads = 0;
  // Connected after SetUp() has already loaded GamePlay once, so that first load is not counted
  // and a single restart must give exactly 1.
  auto token = SceneManager::sceneLoaded().Connect([&](engine::Scene& s, engine::LoadSceneMode) {
    if (s.name() == "GamePlay") ++loads;
  });
  Click("HUD_Canvas/HUD/Pause_Button");
  Click("HUD_Canvas/Pause_Panel/Restart_Button");
  ASSERT_TRUE(world.RunUntil([&] { return Hud() && Hud() != before; }, 1.0));
  SceneManager::sceneLoaded().Disconnect(token);

  EXPECT_EQ(loads, 1);
  EXPECT_EQ(ActiveScene(), "GamePlay");
  EXPECT_FALSE(Hud()->_isPaused);
  EXPECT_FALSE(At("HUD_Canvas/Pause_Panel")->activeSelf());
  EXPECT_FALSE(At("HUD_Canvas/Loading_Panel")->activeSelf()) << "a fresh scene";
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_GT(GameTimeOver(0.5), 0.4);
}

TEST_F(HudSceneTest, CallsThatArriveDuringALoadDoNotCarryIntoTheNextScene) {
  int loads = 0;
  // Unlike the handler in the restart test, this one counts a load of any scene, so a MainMenu
  // load that slipped through would show up in the total.
  auto token =
      SceneManager::sceneLoaded().Connect([&](engine::Scene&, engine::LoadSceneMode) { ++loads; });
  // Scene events may fire several operations in one frame.
  FP::UIManager* hud = Hud();
  // No step runs between the three calls, so they all fall into one frame. The restart comes first
  // and wins: the later GoToHome must not change the target, and PauseGame must not freeze a scene
  // that is being left.
  ASSERT_TRUE(engine::CallMethod(*hud, "RestartGame"));
  ASSERT_TRUE(engine::CallMethod(*hud, "GoToHome"));
  ASSERT_TRUE(engine::CallMethod(*hud, "PauseGame"));
  EXPECT_EQ(Time::timeScale, 1.f);
  EXPECT_FALSE(hud->_isPaused);
  ASSERT_TRUE(world.RunUntil([&] { return Hud() && Hud() != hud; }, 1.0));
  // Runs on past the first load so that a second one, had it been queued, would have time to
  // finish and be seen in loads or in the active scene.
  world.RunFor(0.2);
  SceneManager::sceneLoaded().Disconnect(token);

  EXPECT_EQ(loads, 1) << "one load: the first request";
  EXPECT_EQ(ActiveScene(), "GamePlay");
  EXPECT_EQ(Time::timeScale, 1.f);
}

TEST_F(HudSceneTest, AFailedLoadTakesTheLoadingPanelDownAndKeepsTheScene) {
  FP::UIManager* hud = Hud();
  // No scene of this name is listed in build.json and no file is written for it. The panel opens
  // at once, and the failure is noticed within the next 0.1 s.
  ASSERT_TRUE(engine::CallMethod(*hud, "LoadScene", std::string("Nowhere")));
  EXPECT_TRUE(At("HUD_Canvas/Loading_Panel")->activeSelf());
  world.RunFor(0.1);
  EXPECT_FALSE(At("HUD_Canvas/Loading_Panel")->activeSelf());
  // The same pointer means that the scene was kept rather than reloaded. The clicks below then
  // show that the failed load does not block a later one.
  EXPECT_EQ(Hud(), hud);
  EXPECT_EQ(ActiveScene(), "GamePlay");

  // The HUD still leaves the scene afterwards.
  Click("HUD_Canvas/HUD/Pause_Button");
  Click("HUD_Canvas/Pause_Panel/Home_Button");
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "MainMenu"; }, 1.0));
}

TEST_F(HudSceneTest, TheThrowButtonStartsHidden) {
  // The scene text does not mark this button inactive, so it is code that hides it at run time.
  // The pause button, built by the same helper, serves as the counter-check.
  EXPECT_FALSE(At("HUD_Canvas/HUD/Throw_Button")->activeSelf());
  EXPECT_TRUE(At("HUD_Canvas/HUD/Pause_Button")->activeSelf());
}

TEST_F(HudSceneTest, TheCountdownShowsTenOnItsFirstFrameAndEndsWithItsEvent) {
  auto* timer = engine::FindObjectOfType<Timer>();
  engine::ui::Text* text = timer->timeText.Get();
  GameObject* holder = At("HUD_Canvas/Timer_Holder");
  ASSERT_FALSE(holder->activeSelf());

  Click("HUD_Canvas/HUD/Timer_Button");
  EXPECT_TRUE(holder->activeSelf());
  EXPECT_TRUE(timer->timerIsRunning);
  EXPECT_EQ(text->text, "00:10") << "first frame: just under 10 s, plus one, floored";

  // By now the countdown has already used up one frame, so its start lies one frame before the
  // current time.
  const double started = Time::time - engine::testing::kFrame;
  world.RunFor(1.0);
  // A little under 9 s remain after another second; adding one and flooring gives 9.
  EXPECT_EQ(text->text, "00:09");

  // Paused, the countdown holds.
  Click("HUD_Canvas/HUD/Pause_Button");
  const float held = timer->timeRemaining;
  world.RunFor(2.0);
  // Compared exactly, since a paused frame must take nothing at all off the remaining time.
  EXPECT_EQ(timer->timeRemaining, held);
  Click("HUD_Canvas/Pause_Panel/Resume_Button");

  ASSERT_TRUE(world.RunUntil([&] { return !timer->timerIsRunning; }, 10.0));
  // Both ends are game time, so the 2 s spent paused do not count and the total is still ten
  // seconds. The tolerance covers a few frames.
  EXPECT_NEAR(Time::time - started, 10.0, 0.05);
  EXPECT_TRUE(world.Logged("Time has run out!"));
  EXPECT_TRUE(At("TimeUp")->activeSelf()) << "the end event ran";
  EXPECT_FALSE(holder->activeSelf());
  // The total is put back when the countdown ends, not when it next starts, so it can be read here
  // while the timer is idle.
  EXPECT_EQ(timer->timeRemaining, timer->TotalTime) << "reloaded for the next start";
  EXPECT_EQ(world.CountLogged("Time has run out!"), 1);
  world.RunFor(1.0);
  EXPECT_EQ(world.CountLogged("Time has run out!"), 1) << "idle once ended";
}

// The shown value is the seconds plus one, floored, then split into minutes and seconds: 125
// becomes 126, which is 2 x 60 + 6, or "02:06". So 0 still shows "00:01" and -0.3 gives 0.7, shown
// as "00:00". Minutes run on past 59 without an hours part, as 3599 shows, and a NaN is shown as
// zero.
TEST(TimerFormat, CountsUpToTheNextWholeSecond) {
  const struct {
    float seconds;
    const char* shown;
  } cases[] = {
      {9.983f, "00:10"},
      {9.3f, "00:10"},
      {8.9f, "00:09"},
      {0.2f, "00:01"},
      {0.f, "00:01"},
      {-0.3f, "00:00"},
      {59.f, "01:00"},
      {58.5f, "00:59"},
      {125.f, "02:06"},
      {3599.f, "60:00"},
      {std::numeric_limits<float>::quiet_NaN(), "00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Timer::Format(c.seconds), c.shown) << c.seconds;
  // This value is far beyond the range of an int, where a plain conversion would be undefined.
  // Only a non-empty result is required, not a particular text.
  EXPECT_FALSE(Timer::Format(1e30f).empty()) << "no overflow for absurd totals";
}

TEST_F(HudSceneTest, TheInfoButtonShowsThePanelForThreeSeconds) {
  GameObject* panel = At("HUD_Canvas/Info_Panel");
  GameObject* button = At("HUD_Canvas/HUD/Info_Button");
  Click("HUD_Canvas/HUD/Info_Button");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FALSE(button->activeSelf());
  // The checks at 2.8 s and 3.1 s bracket the three seconds with enough slack for the frames that
  // Click() has already stepped.
  world.RunFor(2.8);
  EXPECT_TRUE(panel->activeSelf());
  world.RunFor(0.3);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(button->activeSelf());
  EXPECT_TRUE(button->GetComponent<engine::ui::Button>()->interactable);
}

TEST_F(HudSceneTest, ShowInfoLocksTheInfoButtonUntilThePanelCloses) {
  FP::UIManager* hud = Hud();
  hud->ShowInfo("Wash the pear");
  // Looked up after ShowInfo() has hidden the button, which works because the path search includes
  // inactive children.
  auto* button = ButtonAt("HUD_Canvas/HUD/Info_Button");
  EXPECT_EQ(hud->infoTxt->text, "Wash the pear");
  EXPECT_TRUE(At("HUD_Canvas/Info_Panel")->activeSelf());
  EXPECT_FALSE(button->gameObject()->activeSelf());
  // ShowInfo() hides the button and also makes it non-interactable, so both have to be undone when
  // the panel closes.
  EXPECT_FALSE(button->interactable);
  world.RunFor(3.1);
  EXPECT_FALSE(At("HUD_Canvas/Info_Panel")->activeSelf());
  EXPECT_TRUE(button->gameObject()->activeSelf());
  EXPECT_TRUE(button->interactable);
}

// Each alert brings its own three-second end, and a later alert does not cancel an earlier one.
// Opened at 0 s and 2 s, the panel closes at 3 s, so the second text is visible for about one
// second; its own end at 5 s then changes nothing.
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

TEST_F(HudSceneTest, CoinsAddToTheStoredCashAndShowTheTotal) {
  // Stored after the scene has started, so the click must add to the value in the preferences at
  // that moment: 1200 + 50 = 1250.
  SettingsKeys::kCash.Set(1200);
  Click("HUD_Canvas/HUD/Coins_Button");
  EXPECT_EQ(SettingsKeys::kCash.Get(), 1250);
  EXPECT_EQ(Hud()->currentCoinsText->text, "1250");

  // Adding 50 to a balance only 10 below the largest int would pass it by 40, so the sum has to be
  // clamped.
  SettingsKeys::kCash.Set(std::numeric_limits<int>::max() - 10);
  Click("HUD_Canvas/HUD/Coins_Button");
  EXPECT_EQ(SettingsKeys::kCash.Get(), std::numeric_limits<int>::max()) << "saturates, no wrap";
}

TEST_F(HudSceneTest, RateUsLeavesTheGameRunning) {
  Click("HUD_Canvas/HUD/Pause_Button");
  Click("HUD_Canvas/Pause_Panel/Rate_Us_Button");
  EXPECT_EQ(ActiveScene(), "GamePlay");
  // The test ends with the game still paused; TearDown() sets the time scale back to 1.
  EXPECT_TRUE(Hud()->_isPaused);
}

TEST_F(HudSceneTest, TheLoadingTextCyclesItsDotsEveryHalfSecond) {
  FP::UIManager* hud = Hud();
  hud->loadingText = At("HUD_Canvas/Loading_Panel/Text")->GetComponent<engine::ui::Text>();
  ASSERT_TRUE(engine::CallMethod(*hud, "AnimateLoadingText"));
  const std::vector<std::string> expected = {"Loading",    "Loading.", "Loading..",
                                             "Loading...", "Loading",  "Loading."};
  // Each round checks first and then runs 0.5 s, so the first text must be there as soon as the
  // method has been called. After three dots the cycle goes back to none.
  for (const std::string& text : expected) {
    EXPECT_EQ(hud->loadingText->text, text);
    world.RunFor(0.5, 0.05);
  }
}

// ---------------------------------------------------------------------------------------------

class HudPartsTest : public engine::testing::WorldTest {
 protected:
  void TearDown() override { Time::timeScale = 1.f; }

  /// An object whose components are wired before it first becomes active.
  template <class T>
  T* AddInactive(const std::string& name, GameObject*& go) {
    // Activation is left to the caller, so components that start working when they become active
    // find their fields already set.
    go = world.Create(name);
    go->SetActive(false);
    return go->AddComponent<T>();
  }
};

TEST_F(HudPartsTest, TextAnimatorCyclesZeroToThreeDotsEveryThreeTenths) {
  GameObject* go = nullptr;
  auto* animator = AddInactive<TextAnimator>("NextPatient", go);
  auto* text = go->AddComponent<engine::ui::Text>();
  // Set before the object is activated, because the first text is expected at activation, before
  // any frame has run.
  animator->animatedText = text;
  go->SetActive(true);
  EXPECT_TRUE(animator->isAnimating);

  // The test does not set baseText, so this has to match the component's default wording.
  const std::string base = "Next patient is Waiting";
  const std::vector<std::string> expected = {base, base + ".", base + "..", base + "...",
                                             base, base + ".", base + ".."};
  for (const std::string& shown : expected) {
    EXPECT_EQ(text->text, shown);
    world.RunFor(0.3, 0.05);
  }
}

TEST_F(HudPartsTest, TextAnimatorStopsWhenDisabledAndKeepsItsPaceWhenReenabled) {
  GameObject* go = nullptr;
  auto* animator = AddInactive<TextAnimator>("NextPatient", go);
  auto* text = go->AddComponent<engine::ui::Text>();
  animator->animatedText = text;
  animator->baseText = "Wait";
  go->SetActive(true);
  world.RunFor(0.3, 0.05);
  ASSERT_EQ(text->text, "Wait.");

  animator->SetEnabled(false);
  EXPECT_FALSE(animator->isAnimating);
  // Long enough for three changes. A sequence still running would have gone from one dot through
  // two and three back to none, and the text would read "Wait".
  world.RunFor(0.9, 0.05);
  EXPECT_EQ(text->text, "Wait.") << "stopped";

  // Off and on again within one step: one sequence, from no dots, one step per 0.3 s.
  animator->SetEnabled(true);
  // Puts the first sequence 0.1 s into its wait. If it survived the quick off and on, it would add
  // a dot 0.2 s after the restart, so the unchanged text at 0.25 s shows that only the new
  // sequence is running.
  world.RunFor(0.1, 0.05);
  animator->SetEnabled(false);
  animator->SetEnabled(true);
  EXPECT_EQ(text->text, "Wait");
  world.RunFor(0.25, 0.05);
  EXPECT_EQ(text->text, "Wait");
  world.RunFor(0.05, 0.05);
  EXPECT_EQ(text->text, "Wait.");
  // One more interval adds exactly one dot; two sequences running side by side would have moved
  // the text further.
  world.RunFor(0.3, 0.05);
  EXPECT_EQ(text->text, "Wait..");

  // Deactivating the object ends the sequence; activating it starts again.
  go->SetActive(false);
  // Checked without a step in between, so deactivating the object must clear the flag at once,
  // just as disabling the component does.
  EXPECT_FALSE(animator->isAnimating);
  go->SetActive(true);
  EXPECT_EQ(text->text, "Wait");
  world.RunFor(0.3, 0.05);
  EXPECT_EQ(text->text, "Wait.");
}

TEST_F(HudPartsTest, FillImageFillsAtItsRateAndStopsFull) {
  GameObject* go = nullptr;
  auto* fill = AddInactive<FillImage>("Bar", go);
  auto* image = go->AddComponent<engine::ui::Image>();
  image->type = engine::ui::ImageType::Filled;
  image->SetFillAmount(0.f);
  fill->image = image;
  // The rate is the product of the two fields: 0.25 x 2 = 0.5 a second, which makes the bar half
  // full after one second.
  fill->FillAmount = 0.25f;
  fill->Speed = 2.f;  // 0.5 a second
  go->SetActive(true);

  world.RunFor(1.0);
  EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f);
  Time::timeScale = 0.f;
  world.RunFor(1.0);
  EXPECT_NEAR(image->fillAmount(), 0.5f, 0.02f) << "game time";
  Time::timeScale = 1.f;
  // From 0.5, another 1.2 s would reach 1.1, so this run also checks that the amount stops at
  // exactly 1.
  world.RunFor(1.2);
  EXPECT_EQ(image->fillAmount(), 1.f);

  // Full, the sequence has ended: an emptied bar stays empty.
  image->SetFillAmount(0.f);
  world.RunFor(0.5);
  EXPECT_EQ(image->fillAmount(), 0.f);
}

// What counts is whether a balance was ever stored, not its value: a stored 0 or -40 is kept, and
// only a missing entry brings the starting cash.
TEST_F(HudPartsTest, EconomyGrantsTheStartingBalanceOnlyOnTheFirstLaunch) {
  const struct {
    const char* name;
    bool stored;
    int value;
    int expected;
  } cases[] = {
      {"first launch", false, 0, GameEconomy::kStartingCash},
      {"saved balance", true, 250, 250},
      {"spent to nothing", true, 0, 0},
      {"in debt", true, -40, -40},
  };
  for (const auto& c : cases) {
    // Removes the entry left by the case before, so that the "first launch" case really finds
    // nothing stored.
    engine::Prefs::DeleteAll();
    if (c.stored) SettingsKeys::kCash.Set(c.value);
    auto* economy = world.Add<GameEconomy>("Economy");
    world.Step();
    EXPECT_EQ(economy->CurrentCash(), c.expected) << c.name;
    EXPECT_EQ(SettingsKeys::kCash.Get(), c.expected) << c.name;
    // Destroyed at once, so the next case does not start with two economies in the world.
    engine::DestroyImmediate(economy->gameObject());
  }
}

TEST_F(HudPartsTest, EconomyAddsAndRemovesWithoutALowerBound) {
  auto* economy = world.Add<GameEconomy>("Economy");
  world.Step();
  economy->AddCash(300);
  // The expected 1300 is the starting balance of 1000 plus 300, so this figure depends on
  // kStartingCash. Removing 2000 from it then gives -700.
  EXPECT_EQ(SettingsKeys::kCash.Get(), 1300);
  economy->RemoveCash(2000);
  EXPECT_EQ(economy->CurrentCash(), -700) << "callers check the balance first";
  economy->SetCurrentCash(5);
  EXPECT_EQ(SettingsKeys::kCash.Get(), 5);

  economy->SetCurrentCash(std::numeric_limits<int>::max());
  economy->AddCash(1);
  EXPECT_EQ(economy->CurrentCash(), std::numeric_limits<int>::max());
  // Taking 10 from a value one above the smallest int would wrap round, so the result has to stop
  // at the minimum, mirroring the upper limit checked above.
  economy->SetCurrentCash(std::numeric_limits<int>::min() + 1);
  economy->RemoveCash(10);
  EXPECT_EQ(economy->CurrentCash(), std::numeric_limits<int>::min());
}

TEST_F(HudPartsTest, CashParticlesAppearAtThePointAndGoAfterThreeSeconds) {
  auto* economy = world.Add<GameEconomy>("Economy");
  std::string error;
  GameObject* effect = engine::Content::LoadPrefabText(
      R"({"name": "Cash_Particles", "components": []})", "cash.prefab.json", &error);
  ASSERT_NE(effect, nullptr) << error;
  economy->cashParticles = effect;
  engine::Transform* point = world.Create("Counter")->transform();
  point->SetPositionAndRotation({1.f, 2.f, 3.f}, engine::Quat(glm::radians(glm::vec3(0, 90, 0))));

  economy->InstantiateCashParticles(nullptr);  // no point: nothing
  economy->InstantiateCashParticles(point);
  // A Ref rather than a plain pointer, because it tests false once the object is destroyed; the
  // last checks rely on that.
  engine::Ref<GameObject> copy;
  for (GameObject* root : SceneManager::GetActiveScene()->GetRootGameObjects()) {
    // rfind with position 0 tests for a prefix, so the copy is found even if its name has
    // something added at the end. The template must not turn up among the roots, or there would be
    // two matches.
    if (root->name.rfind("Cash_Particles", 0) == 0) {
      ASSERT_FALSE(copy) << "one copy";
      copy = root;
    }
  }
  ASSERT_TRUE(copy);
  EXPECT_LT(glm::distance(copy->transform()->position(), glm::vec3(1.f, 2.f, 3.f)), 1e-5f);
  // A quaternion and its negative describe the same rotation, so the sign of the dot product is
  // dropped before comparing.
  EXPECT_GT(std::abs(glm::dot(copy->transform()->rotation(), point->rotation())), 0.9999f);
  world.RunFor(2.9);
  EXPECT_TRUE(copy);
  world.RunFor(0.2);
  EXPECT_FALSE(copy);

  economy->cashParticles = {};
  economy->InstantiateCashParticles(point);  // no template: nothing, no error
}

class WashingPanelTest : public HudPartsTest {
 protected:
  // Activate_Gun_UI() takes no arguments, so all it works with is set up here: the panel on the
  // HUD, the slider on Transforms and, per case, the patient on the game manager. Panel and slider
  // start hidden.
  void SetUp() override {
    hud = world.Add<FP::UIManager>("HUD");
    hud->washing = world.Create("WashingPanel");
    hud->washing->SetActive(false);
    auto* transforms = world.Add<Transforms>("Transforms");
    slider = world.Create("WashSlider")->AddComponent<engine::ui::Slider>();
    slider->gameObject()->SetActive(false);
    transforms->wash_slider = slider;
    gm = world.Add<FP::GameManager>("GameManager");
  }

  /// A patient off the board: built inactive, so it puts no rows anywhere.
  GameObject* Patient(bool roles, std::vector<Assign_roles::CustomEnum> ailments, bool status,
                      bool washed) {
    // The ailments are used only when roles is true and washed only when status is true; otherwise
    // that component is missing altogether, which is a case of its own.
    GameObject* go = world.Create("Patient");
    go->SetActive(false);
    if (roles) go->AddComponent<Assign_roles>()->selectedEnums = std::move(ailments);
    if (status) go->AddComponent<Washed_status>()->Washed = washed;
    return go;
  }

  FP::UIManager* hud = nullptr;
  engine::ui::Slider* slider = nullptr;
  FP::GameManager* gm = nullptr;
};

TEST_F(WashingPanelTest, ShowsOnlyForAPatientStillToBeWashed) {
  using K = Assign_roles::CustomEnum;
  // The panel is due when the ailments include Washing and the patient is not marked as washed. A
  // missing Washed_status counts as not washed, while a missing Assign_roles or an empty
  // Current_Fruit means there is nothing to wash.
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
    // Panel and slider are shared by all cases, so both are hidden again first; otherwise a case
    // that showed them would make the next one fail.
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
  EXPECT_EQ(engine::FindObjectOfType<FP::GameManager>(), nullptr);
  EXPECT_TRUE(hud->isFocus);
  EXPECT_EQ(group->alpha, 0.f);
  EXPECT_FALSE(group->interactable);

  auto* gm = world.Add<FP::GameManager>("GameManager");
  auto* controller = world.Add<engine::FirstPersonController>("Player");
  gm->_playerController = controller;
  // Focus is already on from the call above. The repeated call must still reach the controller, so
  // it cannot simply return because isFocus is true.
  hud->Focus(true);
  EXPECT_FALSE(controller->canControl);
  hud->Focus(false);
  EXPECT_FALSE(hud->isFocus);
  EXPECT_TRUE(controller->canControl);
  EXPECT_EQ(group->alpha, 1.f);
  EXPECT_TRUE(group->interactable);

  // SetControls() covers the input half of Focus(): it switches the group's interactable flag and
  // the player's control but leaves alpha alone.
  hud->SetControls(false);
  EXPECT_FALSE(group->interactable);
  EXPECT_FALSE(controller->canControl);
  EXPECT_EQ(group->alpha, 1.f) << "controls only, the HUD stays visible";
  hud->SetControls(true);
  EXPECT_TRUE(group->interactable);
  EXPECT_TRUE(controller->canControl);
}

TEST_F(HudPartsTest, VerdictMarksShowOneAtATime) {
  auto* hud = world.Add<FP::UIManager>("HUD");
  hud->approveImg = world.Create("Approve");
  hud->rejectImg = world.Create("Reject");
  // Each verdict shows its own mark and hides the other, so calling Reject() straight after
  // Approve() needs no reset in between.
  hud->Approve();
  EXPECT_TRUE(hud->approveImg->activeSelf());
  EXPECT_FALSE(hud->rejectImg->activeSelf());
  hud->Reject();
  EXPECT_FALSE(hud->approveImg->activeSelf());
  EXPECT_TRUE(hud->rejectImg->activeSelf());
}

}  // namespace
