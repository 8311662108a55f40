// Keyboard navigation of the event system: the focus and its mark, Tab in reading order, arrows
// to the nearest control that way, Enter, key shortcuts, and what a covering panel hides.

#include <gtest/gtest.h>

#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/ui/key_shortcut.h"
#include "ui_test_util.h"

namespace engine::ui::testing {
namespace {

// Fixture in which button, click counter and mark share one index: B1's counter is clicks[1], its
// mark MarkShown(1).
class NavigationTest : public UiTest {
 protected:
  // A 2 x 2 grid of buttons (top row first), a button greyed out, and one mark per button.
  void SetUp() override {
    // Has to come first: it makes the canvas that AddControl uses as the parent when given
    // nullptr.
    UiTest::SetUp();
    // Heights count from the bottom of the canvas, so y 640 is the upper row and the array runs in
    // reading order.
    const Vec2 at[] = {{760, 640}, {1160, 640}, {760, 440}, {1160, 440}};
    for (int i = 0; i < 4; ++i) {
      Button* b = AddControl("B" + std::to_string(i), nullptr, at[i]);
      GameObject* mark = world.Create("Mark", b->transform());
      mark->SetActive(false);
      b->selectionMark = mark;
      buttons.push_back(b);
      clicks.push_back(CountClicks(*b));
    }
    off = AddControl("Off", nullptr, {960, 240});
    // Sits below the grid, where Tab after B3 or the down arrow from the bottom row would reach it
    // if greyed-out controls took the focus.
    off->interactable = false;
    world.Step();
  }
  // Shift stays down through both frames, so the key is handled with it held; releasing it at the
  // end keeps it out of the next Tap.
  void Tap(KeyCode key, bool shift = false) {
    if (shift) InputInjector::PressKey(KeyCode::LeftShift);
    InputInjector::TapKey(key);
    world.Step();
    world.Step();
    if (shift) InputInjector::ReleaseKey(KeyCode::LeftShift);
  }
  Selectable* Selected() { return EventSystem::Get().selected(); }
  bool MarkShown(int i) {
    return buttons[static_cast<std::size_t>(i)]->selectionMark->activeSelf();
  }

  std::vector<Button*> buttons;
  std::vector<std::shared_ptr<int>> clicks;
  Button* off = nullptr;
};

TEST_F(NavigationTest, MarksStartHiddenAndFollowTheFocus) {
  // A mark left on in the content is hidden when its control wakes.
  GameObject* late = world.Create("Late", canvas->transform());
  // The object stays inactive until the mark is assigned; otherwise the button would wake as it is
  // added, with no mark yet to hide.
  late->SetActive(false);
  Place(late, {960, 100}, {200, 100});
  late->AddComponent<Image>();
  GameObject* lateMark = world.Create("Late Mark", late->transform());
  late->AddComponent<Button>()->selectionMark = lateMark;
  late->SetActive(true);
  EXPECT_FALSE(lateMark->activeSelf());

  EXPECT_EQ(Selected(), nullptr);
  Tap(KeyCode::Tab);
  EXPECT_EQ(Selected(), buttons[0]);
  EXPECT_TRUE(MarkShown(0));
  Tap(KeyCode::Tab);
  EXPECT_FALSE(MarkShown(0));
  EXPECT_TRUE(MarkShown(1));
  EXPECT_TRUE(buttons[1]->IsSelected());
}

TEST_F(NavigationTest, TabWalksTheReadingOrderAndWrapsSkippingWhatCannotAct) {
  std::vector<Selectable*> seen;
  // Five presses for four buttons: the fifth shows the wrap to B0, and that Off took no turn after
  // B3.
  for (int i = 0; i < 5; ++i) {
    Tap(KeyCode::Tab);
    seen.push_back(Selected());
  }
  EXPECT_EQ(seen,
            (std::vector<Selectable*>{buttons[0], buttons[1], buttons[2], buttons[3], buttons[0]}));
  Tap(KeyCode::Tab, true);
  EXPECT_EQ(Selected(), buttons[3]) << "Shift+Tab goes back";
}

TEST_F(NavigationTest, ArrowsMoveToTheNearestControlThatWayAndStopAtTheEdge) {
  struct Move {
    KeyCode key;
    int expected;
  };
  Tap(KeyCode::Tab);  // B0, top left
  // From B0: right to B1, right again finds nothing and stays, down to B3, left to B2, down stays
  // since Off below cannot act, up to B0.
  const Move moves[] = {{KeyCode::RightArrow, 1}, {KeyCode::RightArrow, 1}, {KeyCode::DownArrow, 3},
                        {KeyCode::LeftArrow, 2},  {KeyCode::DownArrow, 2},  {KeyCode::UpArrow, 0}};
  for (const Move& m : moves) {
    Tap(m.key);
    EXPECT_EQ(Selected(), buttons[static_cast<std::size_t>(m.expected)])
        << "after key " << static_cast<int>(m.key);
  }
}

TEST_F(NavigationTest, EnterSubmitsTheSelectedControlOnly) {
  Tap(KeyCode::Return);
  EXPECT_EQ(Selected(), buttons[0]) << "the first Enter only selects";
  EXPECT_EQ(*clicks[0], 0);
  Tap(KeyCode::Return);
  EXPECT_EQ(*clicks[0], 1);
  buttons[0]->interactable = false;
  Tap(KeyCode::Return);
  EXPECT_EQ(*clicks[0], 1) << "a control greyed out meanwhile drops the focus";
  EXPECT_NE(Selected(), buttons[0]);
}

TEST_F(NavigationTest, HoverSelectsSoTheKeysGoOnFromThePointer) {
  InputInjector::MovePointer(*ScreenCenter(*buttons[3]));
  world.Step();
  EXPECT_EQ(Selected(), buttons[3]);
  Tap(KeyCode::UpArrow);
  EXPECT_EQ(Selected(), buttons[1]);
}

TEST_F(NavigationTest, APanelOverTheControlsHidesThemFromKeysAndShortcuts) {
  buttons[2]->gameObject()->AddComponent<KeyShortcut>()->key = KeyCode::Escape;
  Tap(KeyCode::Escape);
  EXPECT_EQ(*clicks[2], 1) << "the shortcut submits its control";

  // The panel fills the canvas and is created after the buttons, so it lies over them; B2 and its
  // shortcut stay active underneath.
  GameObject* panel = AddPanel("Modal");
  panel->AddComponent<Image>();
  Button* ok = AddControl("Ok", panel->transform(), {960, 540});
  auto okClicks = CountClicks(*ok);
  world.Step();
  Tap(KeyCode::Escape);
  EXPECT_EQ(*clicks[2], 1) << "covered: the key does not reach it";
  Tap(KeyCode::Tab);
  EXPECT_EQ(Selected(), ok) << "only the panel's control can take the focus";
  Tap(KeyCode::Tab);
  EXPECT_EQ(Selected(), ok);
  Tap(KeyCode::Return);
  EXPECT_EQ(*okClicks, 1);
}

TEST_F(NavigationTest, WithNavigationOffOrTheCursorLockedOnlyShortcutsAct) {
  buttons[1]->gameObject()->AddComponent<KeyShortcut>()->key = KeyCode::E;
  EventSystem::Get().keyboardNavigation = false;
  Tap(KeyCode::Tab);
  Tap(KeyCode::Return);
  EXPECT_EQ(Selected(), nullptr);
  EXPECT_EQ(*clicks[0], 0);
  Tap(KeyCode::E);
  EXPECT_EQ(*clicks[1], 1);

  // A locked cursor (the view is being steered) keeps the arrows and Enter off the controls too.
  EventSystem::Get().keyboardNavigation = true;
  Cursor::SetLocked(true);
  Tap(KeyCode::DownArrow);
  Tap(KeyCode::Return);
  EXPECT_EQ(Selected(), nullptr);
  Tap(KeyCode::E);
  EXPECT_EQ(*clicks[1], 2);
  // The same arrow that did nothing under the lock now gives a control the focus, so it was the
  // lock that held it back.
  Cursor::SetLocked(false);
  Tap(KeyCode::DownArrow);
  EXPECT_NE(Selected(), nullptr);
}

TEST_F(NavigationTest, FirstSelectedWinsTheFirstKeyAndDestroyedFocusIsDropped) {
  // Without this the first key would pick B0, as in the tests above; the arrow selects here and
  // does not move on.
  buttons[3]->firstSelected = true;
  Tap(KeyCode::DownArrow);
  EXPECT_EQ(Selected(), buttons[3]);
  // No frame runs before the check, so the focus has to go at once. buttons[3] dangles from here
  // on.
  DestroyImmediate(buttons[3]->gameObject());
  EXPECT_EQ(Selected(), nullptr);
  Tap(KeyCode::Tab);
  EXPECT_EQ(Selected(), buttons[0]);
}

TEST_F(NavigationTest, ASelectedSliderTakesTheArrowsAlongIt) {
  auto* slider = AddControl<Slider>("Volume", nullptr, {960, 900}, {400, 40});
  slider->SetValue(0.5f);
  world.Step();
  InputInjector::MovePointer(*ScreenCenter(*slider));
  world.Step();
  ASSERT_EQ(Selected(), slider);
  // One press moves the value by 0.1: 0.5 to 0.6, then two to the left bring it to 0.4.
  Tap(KeyCode::RightArrow);
  EXPECT_FLOAT_EQ(slider->value(), 0.6f);
  Tap(KeyCode::LeftArrow);
  Tap(KeyCode::LeftArrow);
  EXPECT_FLOAT_EQ(slider->value(), 0.4f);
  EXPECT_EQ(Selected(), slider);
  // B0 and B1 lie equally far, 260 down and 200 to either side, so the tie goes to the first.
  Tap(KeyCode::DownArrow);
  EXPECT_EQ(Selected(), buttons[0]) << "across the slider the arrows move the focus";
}

}  // namespace
}  // namespace engine::ui::testing
