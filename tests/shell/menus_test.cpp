// The shipped menu scenes played as a person plays them: clicks and keys through the event
// system, the manual clock, the real settings store.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ads/ads_manager.h"
#include "platform/app/application.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input_injector.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/view/screen.h"
#include "shell/char_select.h"
#include "shell/level_selection.h"
#include "shell/main_menu.h"
#include "shell/scene_data_handler.h"
#include "shell/settings_keys.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::SceneManager;
using engine::ui::Button;

// Plays the menu scenes with injected pointer and key input and then checks what a player or the
// next scene would notice: the active scene, overlays, saved settings, opened pages and log lines.
// A test sets settings or the screen profile first, opens a scene, which also runs one frame for
// Start, and then clicks or taps. Input takes effect over frames, so the helpers step the world
// before they return. Scene changes are awaited with RunUntil and a time limit, since a click
// merely begins them.
std::string ActiveScene() {
  const engine::Scene* s = SceneManager::GetActiveScene();
  return s ? s->name() : "";
}

class MenuTest : public engine::testing::WorldTest {
 protected:
  // One fixed size gives each test the same layout, and with it the same places for the pointer to
  // hit.
  void SetUp() override { engine::Screen::SetResolution(1920, 1080); }

  void Open(const std::string& scene) {
    // A failed assertion here leaves Open but not the test that called it, so the test runs on and
    // fails again at its own checks.
    ASSERT_TRUE(world.LoadScene(scene));
    world.Step();  // Start
  }
  // Returns nullptr both when no object has the name and when the object lacks the component, so
  // callers that expect a control must check or assert.
  template <class T = Button>
  T* Control(const std::string& name) {
    GameObject* go = GameObject::Find(name);
    return go ? go->GetComponent<T>() : nullptr;
  }
  /// Clicks through the event system; false when the control is missing or has no place.
  bool Click(const std::string& name) {
    Button* b = Control(name);
    if (!b || !engine::ui::Click(*b)) return false;
    // The press takes effect in the first frame and the release in the second, and a button acts
    // on the release.
    world.Step();
    world.Step();
    return true;
  }
  void Tap(engine::KeyCode key) {
    engine::InputInjector::TapKey(key);
    // The same two frames that a click gets, so callers can check the outcome straight away.
    world.Step();
    world.Step();
  }
};

// ---------------------------------------------------------------------------------------------
// Main menu
// ---------------------------------------------------------------------------------------------

TEST_F(MenuTest, PlayAsksForTheAdAndReportsPlayBeforeTheClinicLoads) {
  Open("MainMenu");
  auto* menu = engine::FindObjectOfType<MainMenu>();
  ASSERT_NE(menu, nullptr);
  // Both counts are taken beforehand and compared as differences, so the test doesn't rely on them
  // starting at zero.
  const int ads = AdsManager::InterstitialRequests();
  const int plays = AdsManager::AnalyticsReports("Play");
  // Uses the raw click instead of the helper, in order to look at the state between the press and
  // the release.
  ASSERT_TRUE(engine::ui::Click(*Control("Play_Button")));
  world.Step();
  EXPECT_EQ(AdsManager::InterstitialRequests(), ads);
  world.Step();  // the release lands: Play runs
  EXPECT_EQ(AdsManager::InterstitialRequests(), ads + 1);
  EXPECT_EQ(AdsManager::AnalyticsReports("Play"), plays + 1);
  EXPECT_TRUE(menu->isLoading());
  EXPECT_TRUE(menu->Loading->activeSelf()) << "the loading overlay covers the menu";
  EXPECT_EQ(ActiveScene(), "MainMenu") << "the load has only started";

  // A second press on the overlay asks for nothing more.
  ASSERT_TRUE(engine::ui::Click(*Control("Play_Button")));
  // Called directly too, because the overlay alone might stop the click. This way the refusal
  // inside Play is tested as well.
  menu->Play();
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "GamePlay"; }, 5.0));
  EXPECT_EQ(AdsManager::InterstitialRequests(), ads + 1);
  EXPECT_EQ(AdsManager::AnalyticsReports("Play"), plays + 1);
}

TEST_F(MenuTest, ALoadThatFailsLeavesTheMenuUsable) {
  Open("MainMenu");
  auto* menu = engine::FindObjectOfType<MainMenu>();
  // Changed after Start has run, so the name must be read when the button is pressed.
  menu->Mainmenu_scene_name = "Nowhere";
  ASSERT_TRUE(Click("Play_Button"));
  world.Step();
  EXPECT_EQ(ActiveScene(), "MainMenu");
  // Flag and overlay both have to be reset: a flag left set would block Play, and an overlay left
  // up would cover the buttons.
  EXPECT_FALSE(menu->isLoading());
  EXPECT_FALSE(menu->Loading->activeSelf());
  EXPECT_TRUE(world.Logged("Scene \"Nowhere\" could not be loaded"));
  EXPECT_TRUE(Click("Rate_Us_Button")) << "the menu answers again";
}

// The button string does three jobs: the object's name in the scene, the label in failure reports
// and the name of the test.
struct LinkCase {
  const char* button;
  const char* address;
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.button; }

// MenuTest is a plain fixture, so the parameter is added through WithParamInterface instead of
// TestWithParam.
class MenuLinks : public MenuTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(MenuLinks, OpenTheirPageWithTheClick) {
  Open("MainMenu");
  ASSERT_TRUE(Click(GetParam().button));
  const auto& opened = engine::Application::openedUrls();
  // Exactly one page, so a click that opened it twice, or on the press as well as the release,
  // would fail.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.back(), GetParam().address);
  EXPECT_EQ(ActiveScene(), "MainMenu");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MenuLinks,
    ::testing::Values(
        LinkCase{"Privacy_Policy_Button", "https://tinyheron.games/orchard-infirmary/privacy"},
        LinkCase{"Rate_Us_Button",
                 "https://play.google.com/store/apps/details?id=com.tinyheron.orchardinfirmary"},
        LinkCase{"More_Games_Button",
                 "https://play.google.com/store/apps/developer?id=Tiny+Heron+Games"}),
    [](const auto& info) { return std::string(info.param.button); });

TEST_F(MenuTest, TheSoundSliderSetsTheVolumeByPointerAndByArrowKeys) {
  Open("MainMenu");
  auto* slider = Control<engine::ui::Slider>("Volume_Slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_FLOAT_EQ(slider->value(), 1.f);
  // A press at the middle of the track.
  ASSERT_TRUE(engine::ui::Press(*slider));
  world.Step();
  ASSERT_TRUE(engine::ui::Release(*slider));
  world.Step();
  // The tolerance allows for the handle and the track's margins, which keep the middle of the
  // control from being exactly one half. The next check ties volume and slider together exactly.
  EXPECT_NEAR(engine::AudioListener::volume, 0.5f, 0.06f);
  EXPECT_FLOAT_EQ(engine::AudioListener::volume, slider->value());
  const float pressed = slider->value();
  // The press on the slider also selected it, which is why the arrow key reaches it with no
  // further step. One tap moves it by 0.1, so from about 0.5 to about 0.4.
  Tap(engine::KeyCode::LeftArrow);
  EXPECT_NEAR(engine::AudioListener::volume, pressed - 0.1f, 1e-4f);

  // Back on the menu later, the slider shows the volume in effect.
  Open("MainMenu");
  // The volume now differs from the 1 the slider had on first opening, so a slider that kept its
  // default would be caught.
  EXPECT_FLOAT_EQ(Control<engine::ui::Slider>("Volume_Slider")->value(),
                  engine::AudioListener::volume);
}

TEST_F(MenuTest, QuitOnTheDesktopFlushesTheSettingsAndEndsTheGame) {
  Open("MainMenu");
  SettingsKeys::kTutorialCompleted.Set(1);
  ASSERT_TRUE(Click("Quit_Button"));
  EXPECT_TRUE(engine::Application::IsQuitRequested());
  // Opens a second store on the same file. The value can only be found there if quitting wrote it
  // to disk, not just to memory.
  const auto other = engine::PrefsStore::Open(world.dataDir() / engine::Prefs::kFileName);
  EXPECT_EQ(other->GetInt("TutorialCompleted"), 1) << "another reader of the file sees it";
}

TEST_F(MenuTest, EscapeQuitsFromTheMenuButNotThroughTheLoadingOverlay) {
  Open("MainMenu");
  auto* menu = engine::FindObjectOfType<MainMenu>();
  // Switched on by hand without a load, so it is the visible overlay that has to hold Escape back.
  menu->Loading->SetActive(true);
  Tap(engine::KeyCode::Escape);
  EXPECT_FALSE(engine::Application::IsQuitRequested());
  menu->Loading->SetActive(false);
  Tap(engine::KeyCode::Escape);
  EXPECT_TRUE(engine::Application::IsQuitRequested());
}

TEST_F(MenuTest, PhonesAndTabletsHaveNoQuitButton) {
  // Comes before Open, because the scene settles what the device gets while it loads and starts.
  ASSERT_TRUE(engine::Screen::ApplyProfile("phone"));
  Open("MainMenu");
  EXPECT_EQ(GameObject::Find("Quit_Button"), nullptr);
  Tap(engine::KeyCode::Escape);
  EXPECT_FALSE(engine::Application::IsQuitRequested());
  // The profile is shared state outside the world, so it is put back for the tests that follow.
  ASSERT_TRUE(engine::Screen::ApplyProfile("desktop"));
}

TEST_F(MenuTest, TheKeyboardWalksTheMenuAndEnterPlays) {
  Open("MainMenu");
  // Nothing is selected yet, and the first Tab picks the first control instead of moving on from
  // one.
  Tap(engine::KeyCode::Tab);
  auto* es = engine::ui::EventSystem::Find();
  ASSERT_NE(es, nullptr);
  ASSERT_EQ(es->selected(), Control("Play_Button")) << "Play comes first in reading order";
  EXPECT_TRUE(GameObject::Find("Play_Button")
                  ->transform()
                  ->Find("Selection_Mark")
                  ->gameObject()
                  ->activeSelf());
  Tap(engine::KeyCode::DownArrow);
  EXPECT_EQ(es->selected(), Control("Levels_Button"));
  Tap(engine::KeyCode::DownArrow);
  EXPECT_EQ(es->selected(), Control<engine::ui::Slider>("Volume_Slider"))
      << "the next row down, though it sits off the column";
  // Two steps up retrace the way from the slider over Levels to Play, so Return presses Play
  // again.
  Tap(engine::KeyCode::UpArrow);
  Tap(engine::KeyCode::UpArrow);
  Tap(engine::KeyCode::Return);
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "GamePlay"; }, 5.0));
}

TEST_F(MenuTest, TheMenuUnmutesTheMusicTheSplashStarted) {
  Open("Splash");
  GameObject* bgm = GameObject::FindWithTag(MainMenu::kBgmTag);
  ASSERT_NE(bgm, nullptr);
  // This pointer is used after the scene change too, so the test depends on the music object
  // outliving the splash scene.
  auto* music = bgm->GetComponent<engine::AudioSource>();
  EXPECT_TRUE(music->mute) << "the splash is quiet";
  EXPECT_TRUE(music->isPlaying());
  // The splash stays for 10 s, and the limit of 11 s leaves time for the load. One more step then
  // lets the menu's Start run.
  ASSERT_TRUE(world.RunUntil([] { return engine::FindObjectOfType<MainMenu>() != nullptr; }, 11.0));
  world.Step();
  EXPECT_FALSE(music->mute);
  EXPECT_TRUE(music->isPlaying());
}

// ---------------------------------------------------------------------------------------------
// Character screen
// ---------------------------------------------------------------------------------------------

TEST_F(MenuTest, TheCharacterScreenResetsTheChoiceUntilACharacterIsPicked) {
  // A saved choice other than 0, so the reset on opening the screen can be seen.
  SettingsKeys::kCharacter.Set(2);
  Open("CharacterSelection");
  EXPECT_EQ(SettingsKeys::kCharacter.Get(), 0);
  // The Pear card stands for character 2, the same number as before, so only the reset checked in
  // between shows that it was written anew.
  ASSERT_TRUE(Click("Card_Pear"));
  EXPECT_EQ(SettingsKeys::kCharacter.Get(), 2);
  EXPECT_TRUE(GameObject::Find("Card_Pear")
                  ->transform()
                  ->Find("Selection_Mark")
                  ->gameObject()
                  ->activeSelf())
      << "the card under the pointer shows its mark, though it is a button and a toggle";
  EXPECT_TRUE(
      GameObject::Find("Card_Pear")->transform()->Find("Chosen")->gameObject()->activeSelf());
  EXPECT_FALSE(
      GameObject::Find("Card_Apple")->transform()->Find("Chosen")->gameObject()->activeSelf());

  // The level screen shows the doctor picked.
  ASSERT_TRUE(Click("Next_Button"));
  // The limit has to be longer than the second this screen waits before it loads.
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "LevelSelection"; }, 3.0));
  world.Step();
  EXPECT_NE(GameObject::Find("Dr. Pear"), nullptr);
  EXPECT_EQ(GameObject::Find("Dr. Apple"), nullptr);

  // Coming back resets it again.
  ASSERT_TRUE(Click("Back_Button"));
  ASSERT_TRUE(world.RunUntil([] { return ActiveScene() == "CharacterSelection"; }, 3.0));
  world.Step();
  EXPECT_EQ(SettingsKeys::kCharacter.Get(), 0);
}

TEST_F(MenuTest, TheCharacterScreenLoadsOnlyAfterASecondBehindItsOverlay) {
  Open("CharacterSelection");
  ASSERT_TRUE(Click("Next_Button"));
  EXPECT_TRUE(engine::FindObjectOfType<CharSelect>()->loading->activeSelf());
  // Together with the two frames of the click this stays just short of one second. The half second
  // allowed next goes past it.
  world.RunFor(0.9);
  EXPECT_EQ(ActiveScene(), "CharacterSelection");
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "LevelSelection"; }, 0.5));
}

// ---------------------------------------------------------------------------------------------
// Level screen
// ---------------------------------------------------------------------------------------------

struct UnlockCase {
  const char* name;
  int unlockLevel;  // -1: never written
  // How many buttons should be open: the saved level plus one, because levels count from 0, and
  // held between 1 and 10. So 2 opens three, 40 opens all ten, and a setting never written opens
  // one.
  int playable;
};

void PrintTo(const UnlockCase& c, std::ostream* os) { *os << c.name; }

class LevelUnlocking : public MenuTest, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(LevelUnlocking, ButtonsUpToTheSavedLevelArePlayable) {
  if (GetParam().unlockLevel >= 0) SettingsKeys::kUnlockLevel.Set(GetParam().unlockLevel);
  Open("LevelSelection");
  auto* screen = engine::FindObjectOfType<LevelSelection>();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->levels.size(), 10u);
  // The screen stores how many level buttons it has, which other code can read from the settings.
  EXPECT_EQ(SettingsKeys::kTotalLevels.Get(), 10);
  for (int i = 0; i < 10; ++i) {
    Button* b = screen->levels[static_cast<std::size_t>(i)].Get();
    const bool open = i < GetParam().playable;
    EXPECT_EQ(b->interactable, open) << "level " << i;
    // The order of the children matters: the first is shown on an open level and the second on a
    // locked one, never both.
    EXPECT_EQ(b->transform()->GetChild(0)->gameObject()->activeSelf(), open) << "level " << i;
    EXPECT_EQ(b->transform()->GetChild(1)->gameObject()->activeSelf(), !open) << "level " << i;
  }
  // The log gives the saved number without the upper limit, so 40 is logged as 40 although there
  // are ten buttons.
  EXPECT_TRUE(
      world.Logged("Unlocked Level : " + std::to_string(std::max(0, GetParam().unlockLevel))));
}

INSTANTIATE_TEST_SUITE_P(Progress, LevelUnlocking,
                         ::testing::Values(UnlockCase{"FirstLaunch", -1, 1},
                                           UnlockCase{"UpToTheThird", 2, 3},
                                           UnlockCase{"PastTheLastButton", 40, 10},
                                           UnlockCase{"NegativeStillOpensTheFirst", -5, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, PlayingALevelRecordsItAndLoadsItsSceneFromTheTable) {
  Open("LevelSelection");
  ASSERT_TRUE(Click("Level_1"));
  // Buttons are named from 1 and levels saved from 0, so Level_1 is stored as 0.
  EXPECT_EQ(SettingsKeys::kActivity.Get(), 0);
  EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "GamePlay"; }, 3.0));
}

TEST_F(MenuTest, ALevelWithNoSceneIsReportedAndTheScreenStays) {
  // Opens the second button, which would otherwise be locked and ignore the click.
  SettingsKeys::kUnlockLevel.Set(1);
  Open("LevelSelection");
  ASSERT_TRUE(Click("Level_2"));
  EXPECT_EQ(SettingsKeys::kActivity.Get(), 1);
  // The message uses the number counted from 0, so "Level 1" here means the button Level_2.
  EXPECT_TRUE(world.Logged("Level 1 has no scene in the scene table"));
  // Without a scene no load begins, so the overlay must not stay up and block the screen.
  EXPECT_FALSE(engine::FindObjectOfType<LevelSelection>()->loading->activeSelf());

  // A table entry whose scene is not built gives the load's failure, not a crash.
  SceneDataHandler::Instance()->scenesData.push_back({1, "Level2"});
  ASSERT_TRUE(Click("Level_2"));
  world.RunFor(0.2);
  EXPECT_EQ(ActiveScene(), "LevelSelection");
  EXPECT_TRUE(world.Logged("Scene \"Level2\" could not be loaded"));
  EXPECT_TRUE(Click("Level_1")) << "the screen still answers";
}

TEST_F(MenuTest, BackAndEscapeReturnToTheCharacterScreen) {
  for (const bool byKey : {false, true}) {
    // Opened again for each way back, because the first pass ends on the character screen.
    Open("LevelSelection");
    if (byKey) {
      Tap(engine::KeyCode::Escape);
    } else {
      ASSERT_TRUE(Click("Back_Button"));
    }
    EXPECT_TRUE(world.RunUntil([] { return ActiveScene() == "CharacterSelection"; }, 2.0))
        << (byKey ? "Escape" : "Back");
  }
}

TEST_F(MenuTest, TheSceneTableIsOneInstanceForTheWholeRun) {
  Open("Splash");
  SceneDataHandler* first = SceneDataHandler::Instance();
  ASSERT_NE(first, nullptr);
  first->scenesData.push_back({1, "Marker"});
  Open("LevelSelection");
  world.Step();
  EXPECT_EQ(SceneDataHandler::Instance(), first);
  // If the second scene brings a handler of its own, it has to be gone after this one frame.
  EXPECT_EQ(engine::FindObjectsOfType<SceneDataHandler>().size(), 1u);
  // The screen must hold the surviving handler. A reference to one that was removed would leave it
  // without a scene table.
  EXPECT_EQ(engine::FindObjectOfType<LevelSelection>()->DataHandler.Get(), first);
}

}  // namespace
