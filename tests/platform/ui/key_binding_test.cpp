// Keys that work controls: the press a pointer would make, only where a pointer could make it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/ui/event_trigger.h"
#include "platform/ui/key_binding.h"
#include "platform/ui/text.h"
#include "ui_test_util.h"

namespace engine::ui::testing {
namespace {

class KeyBindingTest : public UiTest {
 protected:
  // The default of -1 binds no mouse button. Keys are given by name, as content would write them,
  // and take effect at a following step.
  KeyBinding* Bind(Button& button, std::vector<std::string> keys, int mouseButton = -1) {
    auto* b = button.gameObject()->AddComponent<KeyBinding>();
    b->keys = std::move(keys);
    b->mouseButton = mouseButton;
    return b;
  }
  // The click comes on release, so a tap needs one step for the press and another for the release.
  // After Tap returns, click counts can be read directly.
  void Tap(KeyCode key) {
    InputInjector::TapKey(key);
    world.Step();
    world.Step();
  }
};

TEST_F(KeyBindingTest, AKeyClicksOnReleaseAndAHeldKeyHoldsThePress) {
  Button* button = AddControl("Throw", nullptr, {1700, 200});
  Bind(*button, {"Space"});
  auto clicks = CountClicks(*button);
  // The trigger sits on the same object as the button and listens for pointer events, which shows
  // that the key goes through the same hooks as a pointer press.
  auto* trigger = button->gameObject()->AddComponent<EventTrigger>();
  int downs = 0, ups = 0;
  trigger->AddListener(EventTriggerType::PointerDown, [&](PointerEventData&) { ++downs; });
  trigger->AddListener(EventTriggerType::PointerUp, [&](PointerEventData&) { ++ups; });
  world.Step();

  InputInjector::PressKey(KeyCode::Space);
  // Ten frames with the key held give one down and no more, so a held key does not repeat the
  // press.
  for (int i = 0; i < 10; ++i) world.Step();
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(ups, 0);
  EXPECT_EQ(*clicks, 0);
  InputInjector::ReleaseKey(KeyCode::Space);
  world.Step();
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(*clicks, 1);
  // Another key does nothing; the named one again clicks again.
  Tap(KeyCode::E);
  EXPECT_EQ(*clicks, 1);
  Tap(KeyCode::Space);
  EXPECT_EQ(*clicks, 2);
}

TEST_F(KeyBindingTest, AKeyActsOnlyWhereAPressAtTheControlWould) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, as the lambdas in the table capture nothing and get the
    // button and the cover as arguments.
    void (*change)(Button& button, GameObject& cover);
    int clicks;
  };
  for (const Case c : {
           Case{"shown and free", [](Button&, GameObject&) {}, 1},
           Case{"hidden", [](Button&b, GameObject&) { b.gameObject()->SetActive(false); }, 0},
           Case{"not interactable", [](Button&b, GameObject&) { b.interactable = false; }, 0},
           Case{"covered by a panel", [](Button&, GameObject&cover) { cover.SetActive(true); }, 0},
       }) {
    SCOPED_TRACE(c.name);
    Button* button = AddControl("Use", nullptr, {1700, 200});
    Bind(*button, {"E"});
    GameObject* cover = AddPanel("Pause_Panel");
    cover->AddComponent<Image>();
    // The cover starts hidden so that each case begins with a reachable button. It is created
    // after the button and therefore draws over it once shown.
    cover->SetActive(false);
    auto clicks = CountClicks(*button);
    world.Step();
    c.change(*button, *cover);
    world.Step();
    Tap(KeyCode::E);
    EXPECT_EQ(*clicks, c.clicks);
    // Both objects go before the next case. A button left behind would still answer to E and could
    // take the press meant for the new one.
    Destroy(button->gameObject());
    Destroy(cover);
    world.Step();
  }
}

TEST_F(KeyBindingTest, OneKeyPressWorksOneControlEvenWhenItOpensAnotherOfTheSameKey) {
  // Escape on the pause button opens a panel whose resume button also answers to Escape.
  Button* pause = AddControl("Pause", nullptr, {1800, 1000});
  Bind(*pause, {"Escape"});
  GameObject* panel = AddPanel("Pause_Panel");
  panel->AddComponent<Image>();
  Button* resume = AddControl("Resume", panel->transform(), {960, 540});
  Bind(*resume, {"Escape"});
  // Hidden only after resume is bound, so its binding exists but cannot act until the pause button
  // shows the panel.
  panel->SetActive(false);
  pause->onClick.AddListener([panel] { panel->SetActive(true); });
  resume->onClick.AddListener([panel] { panel->SetActive(false); });
  world.Step();

  // Pause clicks on the release and shows the panel, so resume becomes reachable while the same
  // key press is being handled. It must wait for a fresh press.
  Tap(KeyCode::Escape);
  EXPECT_TRUE(panel->activeSelf()) << "paused, and not resumed by the same press";
  // The panel's image now covers the pause button, so this press goes to resume, which hides the
  // panel again.
  Tap(KeyCode::Escape);
  EXPECT_FALSE(panel->activeSelf());

  // Two shown controls on one key: the first enabled takes it.
  Button* first = AddControl("First", nullptr, {300, 300});
  Button* second = AddControl("Second", nullptr, {600, 300});
  Bind(*first, {"Q"});
  Bind(*second, {"Q"});
  auto firstClicks = CountClicks(*first);
  auto secondClicks = CountClicks(*second);
  world.Step();
  Tap(KeyCode::Q);
  EXPECT_EQ(*firstClicks, 1);
  EXPECT_EQ(*secondClicks, 0);
}

TEST_F(KeyBindingTest, TheMouseButtonCountsOnlyWhileTheCursorIsLocked) {
  Button* button = AddControl("Use", nullptr, {1700, 200});
  Bind(*button, {"E"}, kMouseLeft);
  auto clicks = CountClicks(*button);
  world.Step();
  // A free pointer presses controls itself: a click in the view is not the button's.
  InputInjector::ClickPointer({960, 540});
  world.Step();
  world.Step();
  EXPECT_EQ(*clicks, 0);
  Cursor::SetLocked(true);
  // No position is given. With the cursor locked the left button acts like the bound key, wherever
  // the button is on screen.
  InputInjector::PressPointer();
  world.Step();
  InputInjector::ReleasePointer();
  world.Step();
  EXPECT_EQ(*clicks, 1);
  // The lock is global state, not part of the fixture's world, so it is released here for the
  // tests that follow.
  Cursor::SetLocked(false);
}

TEST_F(KeyBindingTest, TheBadgeNamesTheKeyOnTheDesktopProfile) {
  struct Case {
    std::vector<std::string> keys;
    std::string hint;
    const char* shown;
  };
  for (const Case& c : {Case{{"E"}, "", "E"}, Case{{"Escape"}, "", "Esc"}, Case{{"1"}, "", "1"},
                        Case{{"Space"}, "Hold", "Hold"}}) {
    SCOPED_TRACE(c.shown);
    Button* button = AddControl("Button", nullptr, {500, 500});
    KeyBinding* b = Bind(*button, c.keys);
    // A hint that is not empty replaces the key name, so Space with "Hold" shows "Hold". With an
    // empty hint the badge shows the key's short name, such as "Esc".
    b->hint = c.hint;
    world.Step();
    ASSERT_NE(b->hintBadge(), nullptr);
    auto* text = b->hintBadge()->GetComponentInChildren<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, c.shown);
    EXPECT_FALSE(text->raycastTarget) << "the badge takes no presses";
    Destroy(button->gameObject());
    world.Step();
  }
  for (const char* name : {"A", "Z", "0", "9", "F1", "F12", "Space", "Return", "Escape", "Tab"}) {
    // Going from name to key and back must give some text. It need not be the same text, as Escape
    // is shown shortened.
    EXPECT_EQ(KeyName(KeyFromName(name)).empty(), false) << name;
  }
  // Unknown names give None instead of a nearby key. A combination such as Shift+E is not split
  // into its parts either.
  EXPECT_EQ(KeyFromName("F13"), KeyCode::None);
  EXPECT_EQ(KeyFromName("Shift+E"), KeyCode::None);
}

}  // namespace
}  // namespace engine::ui::testing
