// Pointer routing: what a press reaches, and what it delivers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/content/type_registry.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/view/camera.h"
#include "ui_test_util.h"

namespace engine::ui::testing {
namespace {

using engine::testing::kFrame;

// One row of the table: the two switches set on the panel's CanvasGroup, and the clicks expected
// on each button after a single click at the centre they share.
struct GroupCase {
  const char* name;
  bool interactable;
  bool blocksRaycasts;
  int frontClicks;
  int backClicks;
};

class GroupRoutingTest : public UiTest, public ::testing::WithParamInterface<GroupCase> {};

// A front button under a canvas group, over a back button of the same rect.
TEST_P(GroupRoutingTest, GroupDecidesWhetherTheFrontButtonActsAndWhetherItHidesTheBack) {
  const GroupCase& c = GetParam();
  Button* back = AddControl("Back", nullptr, {960, 540});
  GameObject* panel = AddPanel("Panel");
  auto* group = panel->AddComponent<CanvasGroup>();
  group->interactable = c.interactable;
  group->blocksRaycasts = c.blocksRaycasts;
  Button* front = AddControl("Front", panel->transform(), {960, 540});
  auto frontClicks = CountClicks(*front);
  auto backClicks = CountClicks(*back);

  // A true result means the click could be aimed and injected, not that the front button received
  // it. The rows that expect no front click pass this assertion too.
  ASSERT_TRUE(ClickAndStep(*front));
  EXPECT_EQ(*frontClicks, c.frontClicks);
  EXPECT_EQ(*backClicks, c.backClicks);
  // IsInteractable follows the interactable switch alone. In the NotBlocking row it is still true
  // although the press passes the button by.
  EXPECT_EQ(front->IsInteractable(), c.interactable);
}

// The switches act at different stages. With interactable off, the front button is still hit and
// swallows the press, so neither button clicks (0, 0). With blocksRaycasts off, the ray passes
// through the group and the back button clicks (0, 1), whatever interactable says.
INSTANTIATE_TEST_SUITE_P(Groups, GroupRoutingTest,
                         ::testing::Values(GroupCase{"Open", true, true, 1, 0},
                                           GroupCase{"NotInteractable", false, true, 0, 0},
                                           GroupCase{"NotBlocking", true, false, 0, 1},
                                           GroupCase{"NeitherInteractableNorBlocking", false, false,
                                                     0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiTest, NestedGroupCanReopenInteractionOnlyByIgnoringParents) {
  GameObject* outer = AddPanel("Outer");
  // The inner group keeps its own default of interactable, so the first click is refused purely
  // because of this outer value.
  outer->AddComponent<CanvasGroup>()->interactable = false;
  GameObject* inner = AddPanel("Inner", outer->transform());
  auto* innerGroup = inner->AddComponent<CanvasGroup>();
  Button* b = AddControl("B", inner->transform(), {500, 500});
  auto clicks = CountClicks(*b);

  ASSERT_TRUE(ClickAndStep(*b));
  EXPECT_EQ(*clicks, 0) << "interactable ANDs down the chain";
  // This cuts the inner group off from the outer one, so its own interactable value decides. The
  // count goes from 0 to 1 with nothing else changed, so the flag takes effect on a live group.
  innerGroup->ignoreParentGroups = true;
  ASSERT_TRUE(ClickAndStep(*b));
  EXPECT_EQ(*clicks, 1);
}

TEST_F(UiTest, TopmostOfOverlappingButtonsGetsTheClick) {
  Button* first = AddControl("First", nullptr, {960, 540});
  Button* second = AddControl("Second", nullptr, {1000, 560});  // overlaps, drawn later
  auto firstClicks = CountClicks(*first);
  auto secondClicks = CountClicks(*second);

  ASSERT_TRUE(ClickAndStep(*first));  // its centre lies under the second one too
  EXPECT_EQ(*firstClicks, 0);
  EXPECT_EQ(*secondClicks, 1);

  second->transform()->SetAsFirstSibling();  // now the first one draws on top
  // The aim is now the centre of the second button, which the first one also covers. The click
  // therefore goes to the first, and the second keeps the 1 it earned before the reorder.
  ASSERT_TRUE(ClickAndStep(*second));
  EXPECT_EQ(*firstClicks, 1);
  EXPECT_EQ(*secondClicks, 1);
}

TEST_F(UiTest, HigherSortingOrderCanvasWinsRegardlessOfCreationOrder) {
  // A canvas of its own, created after the fixture's canvas. If creation order decided, its button
  // would win in both halves of the test.
  auto* overlay = world.Add<Canvas>("Overlay");
  GameObject* go = world.Create("OverlayButton", overlay->transform());
  Place(go, {960, 540}, {300, 300});
  go->AddComponent<Image>();
  auto* top = go->AddComponent<Button>();
  Button* bottom = AddControl("Bottom", nullptr, {960, 540});
  auto topClicks = CountClicks(*top);
  auto bottomClicks = CountClicks(*bottom);

  // The two orders tried, -1 and 5, have to lie on either side of the fixture canvas's own
  // sortingOrder for the winner to change.
  overlay->sortingOrder = -1;
  ASSERT_TRUE(ClickAndStep(*top));
  EXPECT_EQ(*bottomClicks, 1) << "same rect, lower order: the other canvas is on top";
  overlay->sortingOrder = 5;
  // The click is aimed through the bottom button, yet the count that moves is the top one's. Both
  // controls are centred on the same point, so only the canvas order separates them.
  ASSERT_TRUE(ClickAndStep(*bottom));
  EXPECT_EQ(*topClicks, 1);
  EXPECT_EQ(*bottomClicks, 1);
}

// Records the hooks that reach one object, in order.
class HookRecorder : public Behaviour {
 public:
  // Borrowed from the test, which sets it right after AddComponent. The hooks write through it
  // without a check, so it must be set before the first pointer event arrives.
  std::vector<std::string>* log = nullptr;
  void OnPointerDown(PointerEventData&) override { log->push_back(Label() + ".down"); }
  void OnPointerUp(PointerEventData&) override { log->push_back(Label() + ".up"); }
  void OnPointerClick(PointerEventData&) override { log->push_back(Label() + ".click"); }

 private:
  // The name is read when the event arrives, so a log entry such as "B.down" identifies the object
  // whose hook ran.
  std::string Label() const { return gameObject()->name; }
};

TEST_F(UiTest, PressReleaseAndClickHooksArriveFrameByFrame) {
  std::vector<std::string> log;
  Button* b = AddControl("B", nullptr, {400, 400});
  b->gameObject()->AddComponent<HookRecorder>()->log = &log;
  auto clicks = CountClicks(*b);

  // Press only queues the input. The hooks run inside world.Step, which is why each injection in
  // these tests is followed by a step before anything is checked.
  ASSERT_TRUE(ui::Press(*b));
  EXPECT_TRUE(log.empty()) << "injected input waits for the next poll";
  world.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"B.down"}));
  // Without an argument PressedObject reports the main pointer. It holds the object that took the
  // press, which is what the release is later matched against.
  EXPECT_EQ(EventSystem::Get().PressedObject(), b->gameObject());
  ASSERT_TRUE(ui::Release(*b));
  world.Step();
  // Release and click arrive in the same frame, with up ahead of click. A handler for the click
  // can therefore count on the up hook having run.
  EXPECT_EQ(log, (std::vector<std::string>{"B.down", "B.up", "B.click"}));
  EXPECT_EQ(*clicks, 1);
}

TEST_F(UiTest, ReleaseElsewhereIsNoClick) {
  std::vector<std::string> log;
  Button* a = AddControl("A", nullptr, {400, 400});
  Button* other = AddControl("Other", nullptr, {1400, 400});
  a->gameObject()->AddComponent<HookRecorder>()->log = &log;
  auto clicks = CountClicks(*a);
  auto otherClicks = CountClicks(*other);

  ASSERT_TRUE(ui::Press(*a));
  world.Step();
  // Aiming the release at the other button moves the pointer there first, so press and release
  // land on different objects.
  ASSERT_TRUE(ui::Release(*other));
  world.Step();
  // The up still goes to the object that was pressed, so a control that went down is told of the
  // release. The click is dropped for both buttons, because neither saw the press and the release
  // together.
  EXPECT_EQ(log, (std::vector<std::string>{"A.down", "A.up"}));
  EXPECT_EQ(*clicks, 0);
  EXPECT_EQ(*otherClicks, 0);
}

TEST_F(UiTest, ChildGraphicRoutesToItsButtonAndDisabledOrInactiveButtonsDoNothing) {
  Button* b = AddControl("B", nullptr, {700, 300});
  GameObject* label = world.Create("Label", b->transform());
  label->AddComponent<Text>()->text = "Play";  // fills the button; drawn over its image
  auto clicks = CountClicks(*b);

  // The aim is the label, which is the topmost graphic there and has no click handler of its own.
  // The event goes up the hierarchy to the button on its parent.
  ASSERT_TRUE(ClickAndStep(*label->GetComponent<Text>()));
  EXPECT_EQ(*clicks, 1);
  // Three ways to silence the button are tried one after another, each undone before the next so
  // that a single cause is at work. One check of the count after the third covers them together:
  // it must still be 1.
  b->SetEnabled(false);
  ASSERT_TRUE(ClickAndStep(*b));
  b->SetEnabled(true);
  b->interactable = false;
  ASSERT_TRUE(ClickAndStep(*b));
  b->interactable = true;
  b->gameObject()->SetActive(false);
  // Aiming still works on an inactive button, so this click is really injected at its place and
  // finds nothing there to press.
  ASSERT_TRUE(ClickAndStep(*b));
  EXPECT_EQ(*clicks, 1);
  b->gameObject()->SetActive(true);
  ASSERT_TRUE(ClickAndStep(*b));
  EXPECT_EQ(*clicks, 2);
}

TEST_F(UiTest, RaycastTargetOffLetsPressesThrough) {
  Button* back = AddControl("Back", nullptr, {960, 540});
  // The decal is created after the button under the same canvas, so it draws on top, and its 400 x
  // 400 rect covers the button's centre.
  GameObject* decal = world.Create("Decal", canvas->transform());
  Place(decal, {960, 540}, {400, 400});
  auto* image = decal->AddComponent<Image>();
  auto clicks = CountClicks(*back);

  ASSERT_TRUE(ClickAndStep(*back));
  EXPECT_EQ(*clicks, 0) << "a plain image on top swallows the press";
  // The image is still there to be drawn but no longer stops rays, so the same click now reaches
  // the button beneath.
  image->raycastTarget = false;
  ASSERT_TRUE(ClickAndStep(*back));
  EXPECT_EQ(*clicks, 1);
}

TEST_F(UiTest, TouchTapClicksAndTwoFingersAreSeparatePointers) {
  Button* left = AddControl("Left", nullptr, {400, 400});
  Button* right = AddControl("Right", nullptr, {1400, 400});
  auto leftClicks = CountClicks(*left);
  auto rightClicks = CountClicks(*right);

  // Each finger has an id, and the press state is kept per id. Both touches begin before one step,
  // so a single poll has to deliver two presses.
  InputInjector::BeginTouch(1, *ScreenCenter(*left));
  InputInjector::BeginTouch(2, *ScreenCenter(*right));
  world.Step();
  EXPECT_EQ(EventSystem::Get().PressedObject(1), left->gameObject());
  EXPECT_EQ(EventSystem::Get().PressedObject(2), right->gameObject());
  // The finger that went down last is lifted first. The release must end the press of id 2 alone
  // and leave id 1 holding the left button.
  InputInjector::EndTouch(2);
  world.Step();
  EXPECT_EQ(*rightClicks, 1);
  EXPECT_EQ(*leftClicks, 0) << "finger 1 is still down";
  InputInjector::EndTouch(1);
  world.Step();
  EXPECT_EQ(*leftClicks, 1);
}

TEST_F(UiTest, DestroyedControlIsSkippedAndItsPressEndsQuietly) {
  Button* b = AddControl("B", nullptr, {400, 400});
  auto clicks = CountClicks(*b);
  ASSERT_TRUE(ui::Press(*b));
  // Saved while the button is alive, because after the destruction there is no control left to ask
  // for its centre.
  const Vec2 at = *ScreenCenter(*b);
  world.Step();
  Destroy(b->gameObject());
  // This step lets the destruction take effect before the release is injected, so the release
  // arrives with its pressed object already gone.
  world.Step();
  InputInjector::MovePointer(at);
  InputInjector::ReleasePointer();
  world.Step();
  EXPECT_EQ(*clicks, 0);
  // The press record must not keep pointing at the destroyed object. The raycast below finds
  // nothing either, since the button's graphic was the one thing at that spot.
  EXPECT_EQ(EventSystem::Get().PressedObject(), nullptr);
  EXPECT_FALSE(EventSystem::Get().Raycast(at).has_value());
}

TEST_F(UiTest, EventTriggerEntriesAddedAtRunTimeFireForEachPointerEvent) {
  GameObject* go = world.Create("Zone", canvas->transform());
  Place(go, {800, 800}, {200, 200});
  go->AddComponent<Image>();
  auto* trigger = go->AddComponent<EventTrigger>();
  std::vector<std::string> log;
  // Only the first element spells out std::pair. It fixes the element type of the list, and the
  // braced entries after it convert to that type.
  for (auto [type, label] : {std::pair{EventTriggerType::PointerEnter, "enter"},
                             {EventTriggerType::PointerDown, "down"},
                             {EventTriggerType::PointerUp, "up"},
                             {EventTriggerType::PointerClick, "click"},
                             {EventTriggerType::PointerExit, "exit"}}) {
    // The label is copied into a new capture because a structured binding cannot be captured by
    // name before C++20. The log is captured by reference and has to outlive the events.
    trigger->AddListener(type, [&log, l = label](PointerEventData&) { log.push_back(l); });
  }

  // The zone is 200 wide and high around (800, 800), so it runs from 700 to 900 and this point is
  // its lower left corner. The corner counts as inside, hence the enter.
  InputInjector::MovePointer({700, 700});
  world.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"enter"}));
  // The click moves the pointer from the corner to the centre. It never leaves the zone, so no
  // second enter is logged ahead of the down.
  ASSERT_TRUE(ClickAndStep(*trigger));
  InputInjector::MovePointer({100, 100});
  world.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"enter", "down", "up", "click", "exit"}));
}

TEST_F(UiTest, EventTriggerDragEntriesFollowTheHeldPointer) {
  GameObject* go = world.Create("Pad", canvas->transform());
  Place(go, {800, 800}, {400, 400});
  go->AddComponent<Image>();
  auto* trigger = go->AddComponent<EventTrigger>();
  std::vector<Vec2> drags;
  int clicks = 0;
  trigger->AddListener(EventTriggerType::Drag,
                       [&](PointerEventData& d) { drags.push_back(d.delta); });
  trigger->AddListener(EventTriggerType::PointerClick, [&](PointerEventData&) { ++clicks; });

  ASSERT_TRUE(ui::Press(*trigger));
  world.Step();
  InputInjector::MovePointer({802, 800});  // under the threshold: no drag yet
  world.Step();
  EXPECT_TRUE(drags.empty());
  // Each delta is measured from the previous poll, not from the press at (800, 800). This move
  // gives 830 - 802 = 28, so the 2 units moved below the threshold are never reported. The next
  // gives (20, -10).
  InputInjector::MovePointer({830, 800});
  world.Step();
  InputInjector::MovePointer({850, 790});
  world.Step();
  // The pointer is at (850, 790), still inside the pad's 600 to 1000, so a plain press released
  // here would have clicked. Having dragged is what cancels the click.
  InputInjector::ReleasePointer();
  world.Step();
  EXPECT_EQ(drags, (std::vector<Vec2>{{28, 0}, {20, -10}}));
  EXPECT_EQ(clicks, 0) << "a drag is not a click";
}

// A target whose method content binds to a button.
class ClickCounter : public Behaviour {
 public:
  int count = 0;
  void Count() { ++count; }
  // Publishes Count under the name that the scene texts below give as "method". The two strings
  // have to match for the binding to resolve.
  static void Reflect(Reflector<ClickCounter>& r) { r.Method("Count", &ClickCounter::Count); }
};

}  // namespace
}  // namespace engine::ui::testing

// The macro is used at file scope with the fully qualified type, so the namespaces are closed
// above and reopened below. The string is the component type name the scenes use.
ORCHARD_REGISTER_TYPE(engine::ui::testing::ClickCounter, "UiTest::ClickCounter")

namespace engine::ui::testing {
namespace {

TEST_F(UiTest, RemoveAllListenersKeepsTheSceneConfiguredClick) {
  // The target "#counter" refers to an object by its id, not its name. The Menu canvas brings its
  // own sortingOrder and is loaded beside the fixture's canvas in the active scene.
  const char* scene = R"({"objects": [
    {"id": "counter", "name": "Counter", "components": [{"type": "UiTest::ClickCounter"}]},
    {"id": "menu", "name": "Menu", "components": [{"type": "Canvas", "fields": {"sortingOrder": 3}}],
     "children": [
      {"id": "play", "name": "Play", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
          "anchoredPosition": [300, 200], "sizeDelta": [160, 80]}},
        {"type": "Image", "fields": {"color": [1, 0, 0, 1]}},
        {"type": "Button", "fields": {"onClick": [{"target": "#counter", "method": "Count"}]}}]}]}]})";
  auto loaded = Content::LoadSceneText(scene, "menu.scene.json", *SceneManager::GetActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  world.Step();
  auto* play = GameObject::Find("Menu/Play")->GetComponent<Button>();
  auto* counter = GameObject::Find("Counter")->GetComponent<ClickCounter>();
  // The call written in the scene counts as persistent. It is checked first, so that the count of
  // 2 further down cannot be explained by a missing or doubled binding.
  ASSERT_EQ(play->onClick.PersistentCount(), 1);
  int runtime = 0;
  play->onClick.AddListener([&runtime] { ++runtime; });

  ASSERT_TRUE(ClickAndStep(*play));
  EXPECT_EQ(counter->count, 1);
  EXPECT_EQ(runtime, 1);
  // Drops the listeners added by code and leaves the calls that came with the scene. After the
  // next click the counter goes from 1 to 2 while runtime stays at 1.
  play->onClick.RemoveAllListeners();
  ASSERT_TRUE(ClickAndStep(*play));
  EXPECT_EQ(counter->count, 2) << "the persistent call survives";
  EXPECT_EQ(runtime, 1);
}

TEST_F(UiTest, EventTriggerEntriesFromContentCallTheirTargetsPerEventType) {
  // PointerClick lists the same target and method twice on purpose, which shows that equal calls
  // are kept and each one is made.
  const char* scene = R"({"objects": [
    {"id": "counter", "name": "Counter", "components": [{"type": "UiTest::ClickCounter"}]},
    {"id": "hud", "name": "Hud", "components": [{"type": "Canvas"}], "children": [
      {"id": "pad", "name": "Pad", "components": [
        {"type": "RectTransform", "fields": {"sizeDelta": [300, 300]}},
        {"type": "Image"},
        {"type": "EventTrigger", "fields": {"triggers": [
          {"eventID": "PointerDown", "callback": [{"target": "#counter", "method": "Count"}]},
          {"eventID": "PointerClick", "callback": [{"target": "#counter", "method": "Count"},
                                                   {"target": "#counter", "method": "Count"}]}]}}]}]}]})";
  auto loaded = Content::LoadSceneText(scene, "hud.scene.json", *SceneManager::GetActiveScene());
  ASSERT_TRUE(loaded) << loaded.error().message;
  world.Step();
  auto* pad = GameObject::Find("Hud/Pad")->GetComponent<EventTrigger>();
  auto* counter = GameObject::Find("Counter")->GetComponent<ClickCounter>();
  ASSERT_TRUE(ui::Press(*pad));
  world.Step();
  EXPECT_EQ(counter->count, 1);
  ASSERT_TRUE(ui::Release(*pad));
  world.Step();
  // One call came from the press and two from the click, so 1 + 2 = 3. The release has no
  // PointerUp entry here and adds nothing of its own.
  EXPECT_EQ(counter->count, 3);
}

TEST_F(UiTest, WorldSpaceCanvasTakesRaysFromTheMainCamera) {
  GameObject* cam = world.Create("Camera");
  cam->tag = kMainCameraTag;
  cam->AddComponent<Camera>();
  auto* board = world.Add<Canvas>("Board");
  board->renderMode = RenderMode::WorldSpace;
  board->transform()->SetPosition({0, 0, 5});
  board->transform()->SetLocalScale(Vec3(0.01f));  // 100 canvas units per metre
  board->gameObject()->AddComponent<RectTransform>()->sizeDelta = {400, 300};
  GameObject* go = world.Create("Knob", board->transform());
  // Positions count from the canvas's lower left corner. The centre of the 400 x 300 board is
  // (200, 150), so the knob lies 100 units to its right, which at scale 0.01 gives (1, 0, 5) in
  // the world.
  Place(go, {300, 150}, {100, 100});  // 1 m right of the canvas centre
  go->AddComponent<Image>();
  auto* knob = go->AddComponent<Button>();
  auto clicks = CountClicks(*knob);
  // The layout pass in this step writes the knob's Transform, which the position check below
  // reads.
  world.Step();

  const auto at = ScreenCenter(*knob);
  ASSERT_TRUE(at.has_value());
  const Vec3 expected = cam->GetComponent<Camera>()->WorldToScreenPoint({1, 0, 5});
  EXPECT_NEAR(at->x, expected.x, 0.01f);
  EXPECT_NEAR(at->y, expected.y, 0.01f);
  EXPECT_TRUE(math::Near(go->transform()->position(), {1, 0, 5}));
  ASSERT_TRUE(ClickAndStep(*knob));
  EXPECT_EQ(*clicks, 1);

  // No step follows, so aiming must use the board's new position at once. With no point on screen,
  // ScreenCenter is empty and Click reports false.
  board->transform()->SetPosition({0, 0, -5});  // behind the camera: out of reach
  EXPECT_FALSE(ScreenCenter(*knob).has_value());
  EXPECT_FALSE(ui::Click(*knob));
}

// Counts OnMouseDown on a world object.
class MouseDownCounter : public Behaviour {
 public:
  int count = 0;
  void OnMouseDown() override { ++count; }
};

// One row of the table: the group's switches and how often the box behind the panel should see
// OnMouseDown.
struct BlockCase {
  const char* name;
  bool blocksRaycasts;
  bool interactable;
  int mouseDowns;
};

class WorldBlockTest : public UiTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(WorldBlockTest, CanvasGroupOverAColliderDecidesWhetherOnMouseDownFires) {
  const BlockCase& c = GetParam();
  GameObject* cam = world.Create("Camera");
  cam->tag = kMainCameraTag;
  cam->AddComponent<Camera>();
  GameObject* box = world.Create("Box");
  // Straight ahead of the camera at the origin, so the box is drawn at the screen centre, where
  // the click goes.
  box->transform()->SetPosition({0, 0, 5});
  box->AddComponent<BoxCollider>();
  auto* counter = box->AddComponent<MouseDownCounter>();
  GameObject* panel = AddPanel("Shade");
  // The group only decides whether graphics below it stop rays. This image is the graphic that
  // gives it something to block with.
  panel->AddComponent<Image>();
  auto* group = panel->AddComponent<CanvasGroup>();
  group->blocksRaycasts = c.blocksRaycasts;
  group->interactable = c.interactable;
  world.Step();

  InputInjector::ClickPointer({960, 540});
  // Several frames, so that the press and the release of the injected click are both polled before
  // the count is read.
  world.RunFor(3 * kFrame);
  EXPECT_EQ(counter->count, c.mouseDowns);
  // The interface query and the mouse hook must agree: the pointer is over the interface exactly
  // when the box was not told of the press.
  EXPECT_EQ(Input::IsPointerOverUi({960, 540}), c.mouseDowns == 0);
}

// The second row shows that a group which is not interactable still shields the world. Only
// blocksRaycasts lets the press through to the collider.
INSTANTIATE_TEST_SUITE_P(Shades, WorldBlockTest,
                         ::testing::Values(BlockCase{"Blocking", true, true, 0},
                                           BlockCase{"BlockingNotInteractable", true, false, 0},
                                           BlockCase{"PassThrough", false, true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace engine::ui::testing
