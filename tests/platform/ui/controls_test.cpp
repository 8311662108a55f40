// Graphics and controls: values, clamping, and how pointer input drives them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/tween/tween.h"
#include "ui_test_util.h"

namespace engine::ui::testing {
namespace {

// Both ways of setting the amount must give the same clamped reading. NAN is a case of its own
// because comparisons with it are false, so a clamp made only of comparisons can let it through;
// it has to read as 0.
TEST_F(UiTest, FillAmountStaysWithinZeroAndOneHoweverItIsSet) {
  auto* image = world.Add<Image>("Bar", canvas->transform());
  image->type = ImageType::Filled;
  image->fillMethod = FillMethod::Horizontal;
  struct Case {
    float set;
    float read;
  };
  for (const Case c :
       {Case{1.5f, 1.f}, Case{1.f, 1.f}, Case{0.25f, 0.25f}, Case{-0.2f, 0.f}, Case{NAN, 0.f}}) {
    image->SetFillAmount(c.set);
    EXPECT_EQ(image->fillAmount(), c.read) << "set " << c.set;
    image->SetTweenFloat(c.set);
    EXPECT_EQ(image->fillAmount(), c.read) << "tweened to " << c.set;
  }
  image->SetFillAmount(0.25f);
  // The fraction is the filled rectangle as left, bottom, right, top. Origin 0 fills from the
  // left, 0 to 0.25; origin 1 fills from the right, so the left edge moves to 1 - 0.25 = 0.75.
  EXPECT_EQ(image->FilledFraction(), Vec4(0, 0, 0.25f, 1));
  image->fillOrigin = 1;
  EXPECT_EQ(image->FilledFraction(), Vec4(0.75f, 0, 1, 1));
}

// Content gives the field as 3, outside the range, and the enums by name. Loading must succeed,
// and the amount must read as 1 instead of the scene being rejected.
TEST_F(UiTest, FillAmountFromContentReadsClamped) {
  const char* scene = R"({"objects": [{"id": "c", "name": "C", "components": [{"type": "Canvas"}],
    "children": [{"id": "f", "name": "Fill", "components": [
      {"type": "Image", "fields": {"type": "Filled", "fillMethod": "Vertical", "fillAmount": 3}}]}]}]})";
  auto loaded = Content::LoadSceneText(scene, "hud.scene.json", *SceneManager::GetActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  auto* image = GameObject::Find("C/Fill")->GetComponent<Image>();
  EXPECT_EQ(image->fillAmount(), 1.f);
  EXPECT_EQ(image->fillMethod, FillMethod::Vertical);
}

// The end of 2 is not cut down when the tween is made: at half time the tween is at 0 + 2 * 0.5 =
// 1. Had the end been clamped to 1 first, the image would show 0.5 here.
TEST_F(UiTest, TweenFillDrivesTheImageAndStopsAtOne) {
  auto* image = world.Add<Image>("Bar", canvas->transform());
  image->SetFillAmount(0.f);
  tween::Fill(*image, 2.f, 1.f).SetEase(tween::Ease::Linear);
  world.RunFor(0.5);
  EXPECT_NEAR(image->fillAmount(), 1.f, 1e-6) << "halfway to 2 is already past full";
}

struct SliderCase {
  float set;
  bool whole;
  float value;
};

// The order of the cases matters: each gives a value different from the one before, so all six
// notify. -2 and 12.5 show that the result stays in the range 0 to 10 with rounding on.
TEST_F(UiTest, SliderClampsAndRoundsWithWholeNumbersAndNotifiesOnlyOnChange) {
  Slider* s = AddControl<Slider>("Volume", nullptr, {960, 300}, {1000, 40});
  s->minValue = 0;
  s->maxValue = 10;
  std::vector<float> notified;
  s->onValueChanged.AddListener([&](float v) { notified.push_back(v); });
  for (const SliderCase c : {SliderCase{3.4f, true, 3}, SliderCase{3.6f, true, 4},
                             SliderCase{-2, true, 0}, SliderCase{12.5f, true, 10},
                             SliderCase{2.5f, false, 2.5f}, SliderCase{9.75f, false, 9.75f}}) {
    s->wholeNumbers = c.whole;
    s->SetValue(c.set);
    EXPECT_EQ(s->value(), c.value) << "set " << c.set << (c.whole ? " whole" : "");
  }
  EXPECT_EQ(notified, (std::vector<float>{3, 4, 0, 10, 2.5f, 9.75f}));
  s->wholeNumbers = true;
  // Going from 9.75 to 10 is a change and brings the seventh notification. 10.2 ends at 10 again
  // and brings none, so the comparison is made on the final value, not on the one passed in.
  s->SetValue(10.f);
  s->SetValue(10.2f);  // rounds to the value it has
  EXPECT_EQ(notified.size(), 7u);
  s->SetValueWithoutNotify(1.f);
  EXPECT_EQ(s->value(), 1.f);
  EXPECT_EQ(notified.size(), 7u);
}

// The track is 1000 units wide and starts at x = 460, so the value is (x - 460) / 1000 * 10, then
// rounded. Injected input takes effect in the next world step, so each move is followed by one.
TEST_F(UiTest, SliderFollowsThePressAndTheDragAlongItsTrack) {
  Slider* s = AddControl<Slider>("Volume", nullptr, {960, 300}, {1000, 40});  // x 460..1460
  s->minValue = 0;
  s->maxValue = 10;
  s->wholeNumbers = true;
  GameObject* fill = AddPanel("Fill", s->transform());
  s->fillRect = fill->GetComponent<RectTransform>();
  std::vector<float> notified;
  s->onValueChanged.AddListener([&](float v) { notified.push_back(v); });

  InputInjector::MovePointer({460 + 270, 300});  // 27 %: 2.7 rounds to 3
  InputInjector::PressPointer();
  world.Step();
  EXPECT_EQ(s->value(), 3.f);
  // The fill follows the rounded value, 3 of 10, and not the pointer's 0.27.
  EXPECT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.3f);
  // 810 of 1000 is 8.1 and rounds to 8. The pointer is now outside the 40 unit high control, but
  // the press began on it, so the drag goes on.
  InputInjector::MovePointer({460 + 810, 330});  // off the track vertically still drags
  world.Step();
  EXPECT_EQ(s->value(), 8.f);
  InputInjector::MovePointer({2000, 300});  // beyond the end: clamped
  world.Step();
  InputInjector::ReleasePointer();
  world.Step();
  EXPECT_EQ(s->value(), 10.f);
  // One notification for each changed value; the release adds none.
  EXPECT_EQ(notified, (std::vector<float>{3, 8, 10}));

  s->interactable = false;
  ASSERT_TRUE(ClickAndStep(*s));
  EXPECT_EQ(s->value(), 10.f) << "a non-interactable slider ignores presses";
}

TEST_F(UiTest, TogglesInAGroupAreExclusiveAndTheLastOneStaysOn) {
  auto* group = world.Add<ToggleGroup>("Modes", canvas->transform());
  std::vector<Toggle*> toggles;
  for (int i = 0; i < 3; ++i) {
    Toggle* t = AddControl<Toggle>("T" + std::to_string(i), nullptr, {300.f + 300.f * i, 500});
    // The first toggle is switched on silently and before any listener is added, so the log holds
    // only what the clicks cause.
    t->SetIsOnWithoutNotify(i == 0);
    t->group = group;
    toggles.push_back(t);
  }
  std::vector<std::string> log;
  for (Toggle* t : toggles) {
    t->onValueChanged.AddListener(
        [&log, t](bool on) { log.push_back(t->gameObject()->name + (on ? "+" : "-")); });
  }

  ASSERT_TRUE(ClickAndStep(*toggles[2]));
  // The toggle that was on is switched off and reports first, then the clicked one reports on. A
  // listener may depend on this order.
  EXPECT_EQ(log, (std::vector<std::string>{"T0-", "T2+"}));
  ASSERT_TRUE(ClickAndStep(*toggles[2]));
  EXPECT_TRUE(toggles[2]->isOn()) << "the group keeps one on";
  // With this flag set, a click on the toggle that is on may switch it off and leave the group
  // with none.
  group->allowSwitchOff = true;
  ASSERT_TRUE(ClickAndStep(*toggles[2]));
  EXPECT_FALSE(group->AnyTogglesOn());
  EXPECT_EQ(log.back(), "T2-");
}

// The toggle starts on, so the first click switches it off and the second on again.
TEST_F(UiTest, ToggleShowsItsCheckmarkOnlyWhileOn) {
  Toggle* t = AddControl<Toggle>("Mute", nullptr, {400, 400});
  auto* check = world.Add<Image>("Check", t->transform());
  // The checkmark lies on the toggle and would otherwise be a raycast target itself.
  check->raycastTarget = false;
  t->graphic = check;
  ASSERT_TRUE(ClickAndStep(*t));
  EXPECT_FALSE(t->isOn());
  EXPECT_FALSE(check->enabled());
  ASSERT_TRUE(ClickAndStep(*t));
  EXPECT_TRUE(check->enabled());
}

class ScrollTest : public UiTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the canvas used below is made there.
    UiTest::SetUp();
    GameObject* view = world.Create("View", canvas->transform());
    Place(view, {960, 540}, {400, 300});  // y 390..690
    view->AddComponent<Image>();
    view->AddComponent<RectMask2D>();
    scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->scrollSensitivity = 50;
    GameObject* c = world.Create("Content", view->transform());
    auto* rt = c->AddComponent<RectTransform>();
    // Stretched along the viewport's top edge with the pivot at the content's own top, so an
    // anchored y of 0 shows the start of the list and a growing y moves the content up. The range
    // of scrolling is 900 - 300 = 600 units.
    rt->anchorMin = {0, 1};
    rt->anchorMax = {1, 1};
    rt->pivot = {0.5f, 1};
    rt->sizeDelta = {0, 900};  // three viewports tall
    scroll->content = rt;
    // One step so that the layout is up to date before a test reads it or injects input.
    world.Step();
  }
  ScrollRect* scroll = nullptr;
};

// The normalized position is 1 at the top and 0 at the bottom. Three notches of 50 units give 1 -
// 150 / 600 = 0.75. A hundred notches ask for 5000 units and stop at 600. Setting 0.5 moves the
// content to 300 at once, without a step.
TEST_F(ScrollTest, StartsAtTheTopAndTheWheelScrollsWithinBounds) {
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f);
  ASSERT_TRUE(ui::Scroll(*scroll, {0, -3}));  // wheel down: 150 units
  world.Step();
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 150.f);
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1.f - 150.f / 600.f);
  ASSERT_TRUE(ui::Scroll(*scroll, {0, -100}));
  world.Step();
  EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.f) << "clamped at the bottom";
  scroll->SetVerticalNormalizedPosition(0.5f);
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 300.f);
}

TEST_F(ScrollTest, DragMovesTheContentAndCancelsTheClickOfARowInside) {
  GameObject* row = world.Create("Row", scroll->content->transform());
  auto* rt = row->AddComponent<RectTransform>();
  rt->anchorMin = {0, 1};
  rt->anchorMax = {1, 1};
  rt->pivot = {0.5f, 1};
  rt->sizeDelta = {0, 100};
  row->AddComponent<Image>();
  auto* button = row->AddComponent<Button>();
  auto clicks = CountClicks(*button);

  ASSERT_TRUE(ui::Press(*button));
  // Taken before the drag, because the row's centre moves along with the content.
  const Vec2 start = *ScreenCenter(*button);
  world.Step();
  InputInjector::MovePointer(start + Vec2(0, 80));
  world.Step();
  InputInjector::ReleasePointer();
  world.Step();
  // The content follows the pointer one to one, and the press that began on the button has become
  // a drag, so it no longer counts as a click.
  EXPECT_FLOAT_EQ(scroll->content->anchoredPosition.y, 80.f);
  EXPECT_EQ(*clicks, 0);
  // Back to the top first: the drag has moved the row's centre from y 640 to 720, above the
  // viewport's edge at 690.
  scroll->SetVerticalNormalizedPosition(1.f);
  ASSERT_TRUE(ClickAndStep(*button));
  EXPECT_EQ(*clicks, 1) << "a still press inside the list is a click";
}

TEST_F(ScrollTest, RowsScrolledOutOfTheViewportCannotBeHit) {
  GameObject* row = world.Create("Row", scroll->content->transform());
  auto* rt = row->AddComponent<RectTransform>();
  // Both anchors at one point on the content's top edge, y 690, put the row's centre there, so
  // half of its 100 units lie on each side of the edge.
  rt->anchorMin = rt->anchorMax = {0.5f, 1};
  rt->sizeDelta = {400, 100};  // y 640..740: its upper half sticks out of the viewport
  row->AddComponent<Image>();
  world.Step();
  const auto inside = EventSystem::Get().Raycast({960, 660});
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->gameObject.Get(), row);
  // y 700 is inside the row's rectangle but above the viewport, so the mask must limit hits as
  // well as drawing.
  EXPECT_FALSE(EventSystem::Get().Raycast({960, 700}).has_value())
      << "nothing is hit outside the viewport";
}

// C has no group of its own and takes its state from B and A. Alphas multiply, 0.5 * 0.5 = 0.25,
// and a flag holds only if every group in the chain has it set, so A alone switches raycasts off.
TEST_F(UiTest, EffectiveGroupStateMultipliesAlphaAndAndsFlagsDownTheChain) {
  GameObject* a = AddPanel("A");
  GameObject* b = AddPanel("B", a->transform());
  GameObject* c = AddPanel("C", b->transform());
  auto* ga = a->AddComponent<CanvasGroup>();
  auto* gb = b->AddComponent<CanvasGroup>();
  ga->alpha = 0.5f;
  gb->alpha = 0.5f;
  ga->blocksRaycasts = false;
  GroupState s = EffectiveGroupState(*c);
  EXPECT_FLOAT_EQ(s.alpha, 0.25f);
  EXPECT_FALSE(s.blocksRaycasts);
  EXPECT_TRUE(s.interactable);
  // The chain now stops at B, so A's alpha and its raycast flag no longer count.
  gb->ignoreParentGroups = true;
  s = EffectiveGroupState(*c);
  EXPECT_FLOAT_EQ(s.alpha, 0.5f);
  EXPECT_TRUE(s.blocksRaycasts);
  gb->SetEnabled(false);  // a disabled group counts for nothing, including its ignore flag
  s = EffectiveGroupState(*c);
  // Alpha is 0.5 again, this time from A alone. The raycast flag is what tells this state from the
  // previous one.
  EXPECT_FLOAT_EQ(s.alpha, 0.5f);
  EXPECT_FALSE(s.blocksRaycasts);
}

}  // namespace
}  // namespace engine::ui::testing
