// Aiming with the screen-centre sphere sweep: outline, info label, action button, execution.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clinic/action.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"

#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/button_detection_system.h"
#include "interaction/detection_system.h"
#include "interaction/interactible.h"
#include "interaction/on_mouse_down_events.h"
#include "interaction/raycast_from_camera.h"
#include "interaction/t_owards_player.h"
#include "interaction/tools_manager.h"
#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "platform/content/instantiate.h"
#include "platform/input/first_person_controller.h"
#include "platform/input/input_injector.h"
#include "platform/physics/physics.h"
#include "platform/render/outline.h"
#include "platform/scene/destroy.h"
#include "platform/ui/ui.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"
#include "support/clips.h"
#include "support/world.h"

namespace {

// A first-person player, the HUD's action and subtask buttons, objects on layer 8.

inline constexpr int kInteractiveLayer = 8;
/// Pointer pixels for a quarter turn at the controller's default 0.15 degrees per pixel.
inline constexpr float kQuarterTurn = 600.f;

// A "#id" in a field refers to the object with that id, which is how the UIManager gets its
// buttons, info holder, text and panel. Both buttons and the info holder start inactive, so
// finding them active later means that the code under test showed them. The info panel starts
// active, which lets a test see it being hidden.
inline constexpr const char* kHud = R"({"name": "HUD_Root", "transform": {}, "components": [
  {"type": "Canvas", "fields": {"uiScaleMode": "ScaleWithScreenSize",
    "referenceResolution": [1920, 1080]}}],
  "children": [
    {"id": "action", "name": "Action_Button", "transform": {}, "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [1700, 200], "sizeDelta": [160, 100]}},
      {"type": "Image"}, {"type": "Button"}]},
    {"id": "subtask", "name": "Subtask_Button", "transform": {}, "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [1700, 400], "sizeDelta": [160, 100]}},
      {"type": "Image"}, {"type": "Button"}]},
    {"id": "holder", "name": "Info_Holder", "transform": {}, "active": false, "components": [
      {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "anchoredPosition": [300, 900], "sizeDelta": [300, 80]}}],
      "children": [{"id": "holderText", "name": "Info_Text", "transform": {}, "components": [
        {"type": "RectTransform"}, {"type": "Text"}]}]},
    {"id": "panel", "name": "Info_Panel", "transform": {}, "components": [{"type": "RectTransform"}]},
    {"name": "UIManager", "transform": {}, "components": [{"type": "FP::UIManager", "fields": {
      "actionButton": "#action", "subtask_action_Button": "#subtask",
      "interactible_infoHolder": "#holder", "interactible_infoText": "#holderText",
      "infoPanel": "#panel"}}]}
  ]})";

// Provides the HUD above, a game manager and a first-person player that carries the camera.
// Detection sweeps from the centre of the view in each frame and leaves its result in its own
// fields, in the game manager's Current_patient, on the object's outline and in the HUD's button
// and label, where the tests read it. SetUp adds no detection; a test calls AddDetection when it
// wants one.
class DetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The same size as the canvas's reference resolution, so canvas units equal pixels and the
    // buttons lie where the prefab text puts them.
    engine::Screen::SetResolution(1920, 1080);
    auto tpl = engine::Content::LoadPrefabText(kHud, "hud.prefab.json");
    ASSERT_TRUE(tpl) << tpl.error().message;
    engine::Instantiate(*tpl.value());
    hud = engine::FindObjectOfType<FP::UIManager>();
    ASSERT_NE(hud, nullptr);

    gm = world.Add<FP::GameManager>("GameManager");
    player = world.Add<engine::FirstPersonController>("Player");
    // Without gravity the player keeps its height, so points measured on the aim line stay on it.
    player->useGravity = false;
    // A free cursor: reaching for a HUD button must not turn the view.
    player->dragToLook = true;
    camera = world.Add<engine::Camera>("Camera", player->transform());
    camera->gameObject()->tag = "MainCamera";
    // Gives the new components a frame to start before the aim is measured.
    world.Step();
    // Where the aim points now and after a quarter turn right, so objects can be put on it.
    ahead = Aim(3.f);
    // The same number of pixels is turned right and then back, so each test begins facing `ahead`,
    // with both points measured from the same spot.
    Turn(kQuarterTurn);
    right = Aim(3.f);
    Turn(-kQuarterTurn);
  }

  // Uses the ray through the middle of the viewport, (0.5, 0.5), so an object placed at the
  // returned point lies under the crosshair.
  engine::Vec3 Aim(float distance) const {
    const engine::Ray ray = camera->ViewportPointToRay(engine::Vec3(0.5f, 0.5f, 0.f));
    return ray.GetPoint(distance);
  }

  /// Turns the player as a mouse would and lets the frame run.
  void Turn(float pixels) {
    // With dragToLook the view turns while the pointer is held, so a turn is a press, a move and a
    // release. The start point is clear of the HUD buttons, so the press does not click one, and
    // each change of input gets a frame of its own.
    engine::InputInjector::MovePointer({100.f, 100.f});
    world.Step();
    engine::InputInjector::PressPointer();
    world.Step();
    engine::InputInjector::MovePointerBy({pixels, 0.f});
    world.Step();
    engine::InputInjector::ReleasePointer();
    world.Step();
  }

  /// Moves the cursor onto the button, then clicks it (press and release).
  void ClickHud(const engine::ui::Button& button) {
    const auto centre = engine::ui::ScreenCenter(button);
    // A failed assertion leaves this helper but not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(centre.has_value());
    engine::InputInjector::MovePointer(*centre);
    world.Step();
    ASSERT_TRUE(engine::ui::Click(button));
    // One frame handles the press and the next the release, on which the click takes effect.
    world.Step();
    world.Step();
  }

  /// An interactive object on the detection layer, with an outline.
  template <class T = Interactible>
  T* Place(const std::string& name, const engine::Vec3& at, int layer = kInteractiveLayer) {
    engine::GameObject* object = world.Create(name);
    object->layer = layer;
    object->transform()->SetPosition(at);
    object->AddComponent<engine::BoxCollider>();
    object->AddComponent<engine::Outline>();
    // Added last, so the collider and the outline are already on the object when this component is
    // created.
    return object->AddComponent<T>();
  }

  DetectionSystem* AddDetection() {
    auto* detection = world.Add<DetectionSystem>("DetectionSystem");
    // Objects on other layers can hide a target, but they cannot be picked.
    detection->layerMask = engine::LayerMask::Layer(kInteractiveLayer);
    return detection;
  }

  // An object without an outline counts as not outlined, so the caller need not check for one.
  static bool Outlined(const engine::Component& c) {
    auto* outline = c.GetComponent<engine::Outline>();
    return outline && outline->enabled();
  }
  bool ActionShown() const { return hud->actionButton->gameObject()->activeSelf(); }
  bool InfoShown() const { return hud->interactible_infoHolder->activeSelf(); }
  std::string InfoText() const { return hud->interactible_infoText->text; }

  // The pointers below refer to objects inside this world and are not deleted by the fixture.
  engine::testing::World world;
  FP::UIManager* hud = nullptr;
  FP::GameManager* gm = nullptr;
  engine::FirstPersonController* player = nullptr;
  engine::Camera* camera = nullptr;
  engine::Vec3 ahead{0.f};
  engine::Vec3 right{0.f};
};

TEST_F(DetectionTest, AimingAtTheBuzzerShowsButtonInfoAndOutline) {
  auto* buzzer = Place<Patient_call>("Buzzer", ahead);
  buzzer->info = "Call the next patient";
  auto* detection = AddDetection();
  world.Step();
  // The two frames give new components their start and detection a full sweep with them in place.
  world.Step();

  EXPECT_TRUE(detection->hitDetected);
  EXPECT_EQ(detection->target.Get(), buzzer->gameObject());
  EXPECT_EQ(gm->Current_patient.Get(), buzzer->gameObject());
  EXPECT_TRUE(buzzer->isExposed);
  EXPECT_TRUE(ActionShown());
  EXPECT_TRUE(InfoShown());
  EXPECT_EQ(InfoText(), "Call the next patient");
  EXPECT_TRUE(Outlined(*buzzer));

  Turn(kQuarterTurn);
  EXPECT_FALSE(detection->hitDetected);
  EXPECT_FALSE(ActionShown());
  EXPECT_FALSE(InfoShown());
  EXPECT_FALSE(buzzer->isExposed);
  EXPECT_FALSE(Outlined(*buzzer));
  EXPECT_EQ(detection->previousTarget.Get(), nullptr);
  // The last target is kept; only the button goes.
  EXPECT_EQ(detection->target.Get(), buzzer->gameObject());

  // The target was kept while looking away, so this shows that meeting the same object again still
  // brings the button and the outline back.
  Turn(-kQuarterTurn);
  EXPECT_TRUE(ActionShown());
  EXPECT_TRUE(Outlined(*buzzer));
}

// What lies exactly on the aim line decides first. If it is interactive it is picked, even when
// the sweep touches something nearer beside it. If it is not, it hides what is behind it, and the
// sweep may still pick an object close to its surface but not one far in front of it. With an
// empty line the sweep's own find counts.
TEST_F(DetectionTest, TheObjectUnderTheCrosshairWinsAndTheSweepOnlyForgivesANearMiss) {
  // Along the aim line: `ahead` is 3 m out. The sweep's radius is the field's default, 0.5.
  const engine::Vec3 forward = glm::normalize(ahead - camera->transform()->position());
  // The cross product with the up axis is horizontal and at right angles to a level view. Which
  // side it points to does not matter, as the sweep is round.
  const engine::Vec3 side = glm::normalize(glm::cross(forward, engine::Vec3(0, 1, 0)));
  const auto at = [&](float distance, float offset) {
    return camera->transform()->position() + forward * distance + side * offset;
  };
  // Differs from Place in that the size is chosen, so that the edges of each box can be worked out
  // from the table; there is no outline.
  const auto box = [&](const std::string& name, const engine::Vec3& p, float size, int layer) {
    engine::GameObject* go = world.Create(name);
    go->layer = layer;
    go->transform()->SetPosition(p);
    go->AddComponent<engine::BoxCollider>()->size = engine::Vec3(size);
    go->AddComponent<Interactible>();
    return go;
  };
  struct Placed {
    const char* name;
    // Distance runs along the aim line, offset to the side of it, and size is the edge length of
    // the box.
    float distance, offset, size;
    int layer;
  };
  struct Case {
    const char* name;
    std::vector<Placed> objects;
    const char* picked;  // nullptr: nothing
  };
  // Beside has its near edge 0.3 - 0.05 = 0.25 from the line, well within the radius of 0.5, and
  // still loses. The wall's front face is at 4 - 0.5 = 3.5: OnTheWall, centred at 3.45, touches it
  // and counts, while InFront at 1.5 is 2 units before it and is refused. Near has its edge at
  // 0.35, again within the radius.
  const std::vector<Case> cases{
      {"the one on the line wins over a nearer one beside it",
       {{"Beside", 2.f, 0.3f, 0.1f, kInteractiveLayer},
        {"OnTheLine", 4.f, 0.f, 0.2f, kInteractiveLayer}},
       "OnTheLine"},
      {"a patient on the line hides what stands behind it",
       {{"Patient", 2.f, 0.f, 0.4f, 0}, {"Behind", 3.f, 0.f, 0.2f, kInteractiveLayer}},
       nullptr},
      {"a near miss beside the surface shown counts",
       {{"Wall", 4.f, 0.f, 1.f, 0}, {"OnTheWall", 3.45f, 0.35f, 0.1f, kInteractiveLayer}},
       "OnTheWall"},
      {"a near miss well in front of the surface shown does not",
       {{"Wall", 4.f, 0.f, 1.f, 0}, {"InFront", 1.5f, 0.35f, 0.1f, kInteractiveLayer}},
       nullptr},
      {"with nothing on the line the sweep forgives a near miss",
       {{"Near", 3.f, 0.4f, 0.1f, kInteractiveLayer}},
       "Near"},
  };
  auto* detection = AddDetection();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<engine::GameObject*> made;
    for (const Placed& o : c.objects)
      made.push_back(box(o.name, at(o.distance, o.offset), o.size, o.layer));
    world.Step();
    world.Step();
    if (c.picked) {
      ASSERT_TRUE(detection->hitDetected);
      EXPECT_EQ(detection->hit.gameObject->name, c.picked);
    } else {
      // The name after the arrows is read if the expectation fails, that is, when there is a hit
      // to name.
      EXPECT_FALSE(detection->hitDetected) << detection->hit.gameObject->name;
    }
    // The objects must be gone before the next case, or they would stand on its aim line too; the
    // frame lets the destruction take effect.
    for (engine::GameObject* go : made) engine::Destroy(go);
    world.Step();
  }
}

// The outline has to leave one object and reach the other in the same frame in which the target
// changes, so both are compared with the target after every single frame of the turn.
TEST_F(DetectionTest, TheOutlineFollowsTheAimInTheFrameItMoves) {
  auto* first = Place("First", ahead);
  auto* second = Place("Second", right);
  auto* detection = AddDetection();
  world.Step();
  world.Step();
  ASSERT_EQ(detection->target.Get(), first->gameObject());

  // The drag is written out because Turn runs further frames after the move, and those are the
  // frames to be checked here.
  engine::InputInjector::MovePointer({100.f, 100.f});
  world.Step();
  engine::InputInjector::PressPointer();
  world.Step();
  engine::InputInjector::MovePointerBy({kQuarterTurn, 0.f});
  bool switched = false;
  for (int frame = 0; frame < 4; ++frame) {
    world.Step();
    const engine::GameObject* aimed = detection->target.Get();
    // Never two outlines, never one on an object that is no longer aimed at.
    EXPECT_EQ(Outlined(*first), aimed == first->gameObject()) << "frame " << frame;
    EXPECT_EQ(Outlined(*second), aimed == second->gameObject()) << "frame " << frame;
    switched = switched || aimed == second->gameObject();
  }
  // Without this the loop would also pass if the aim had stayed on the first object.
  EXPECT_TRUE(switched);
  EXPECT_FALSE(first->isExposed);
  EXPECT_TRUE(second->isExposed);
}

// The flag takes away the label alone; the action button and the outline appear either way.
TEST_F(DetectionTest, InfoLabelFollowsHideinfo) {
  struct Case {
    bool hideinfo;
    bool labelShown;
  };
  for (const Case c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.hideinfo);
    auto* object = Place("Object", ahead);
    object->hideinfo = c.hideinfo;
    object->info = "Tweezers";
    auto* detection = AddDetection();
    world.Step();
    world.Step();
    EXPECT_TRUE(ActionShown());
    EXPECT_EQ(InfoShown(), c.labelShown);
    EXPECT_TRUE(Outlined(*object));
    // Each round adds its own detection, so the old one has to go or two of them would drive the
    // same HUD.
    engine::Destroy(detection->gameObject());
    engine::Destroy(object->gameObject());
    world.Step();
  }
}

// The layer decides what can be aimed at, and the Interactible component decides what can be
// executed. The first object fails on the layer, the second on the component.
TEST_F(DetectionTest, ObjectsOffTheLayerOrWithoutInteractibleAreNotExposed) {
  auto* offLayer = Place("OffLayer", ahead, 0);
  auto* detection = AddDetection();
  world.Step();
  world.Step();
  EXPECT_FALSE(detection->hitDetected);
  EXPECT_FALSE(ActionShown());
  EXPECT_FALSE(Outlined(*offLayer));

  // A plain object on the layer is aimed at, but cannot be executed.
  engine::GameObject* plain = world.Create("Plain");
  plain->layer = kInteractiveLayer;
  plain->transform()->SetPosition(right);
  plain->AddComponent<engine::BoxCollider>();
  Turn(kQuarterTurn);
  EXPECT_TRUE(ActionShown());
  EXPECT_EQ(detection->target.Get(), plain);
  // The button is offered for the plain object as well, so the missing component comes to light
  // when the button is pressed.
  ClickHud(*hud->actionButton);
  EXPECT_TRUE(
      world.Logged("PlainOnClickAction Error: Target does NOT have an Interactible component!"));
}

TEST_F(DetectionTest, DeactivatedTargetLogsAndExecutesNothing) {
  auto* hanger = world.Add<FP::Hanger>("Hanger");
  auto* buzzer = Place<Patient_call>("Buzzer", ahead);
  auto* detection = AddDetection();
  world.Step();
  world.Step();
  ASSERT_EQ(detection->target.Get(), buzzer->gameObject());

  // No frame runs between switching the object off and calling the action, so the sweep has no
  // chance to drop the target first and the action itself has to notice.
  buzzer->gameObject()->SetActive(false);
  detection->OnClickAction();
  EXPECT_TRUE(world.Logged("OnClickAction Error: Target 'Buzzer' is inactive in the scene!"));
  EXPECT_FALSE(world.Logged("OnClickAction: Target has InteractibleMethods, executing..."));
  // Longer than the 1.15 after which a successful press has moved the conveyor in a later test, so
  // a call that was merely delayed would be caught.
  world.RunFor(1.5);
  EXPECT_EQ(hanger->callCount, 0);
}

// Covers a target that was never set and one that was destroyed after being picked; both must read
// as null.
TEST_F(DetectionTest, MissingTargetLogsAndExecutesNothing) {
  auto* detection = AddDetection();
  world.Step();
  detection->OnClickAction();
  EXPECT_TRUE(world.Logged("OnClickAction Error: Target is NULL!"));

  auto* object = Place("Gone", ahead);
  world.Step();
  world.Step();
  ASSERT_EQ(detection->target.Get(), object->gameObject());
  engine::Destroy(object->gameObject());
  world.Step();
  // The first half logged the same message, so without this the last check would pass on the old
  // line.
  world.ClearLogs();
  detection->OnClickAction();
  EXPECT_TRUE(world.Logged("OnClickAction Error: Target is NULL!"));
}

TEST_F(DetectionTest, PressingTheActionButtonOnTheBuzzerPressesItThenMovesTheConveyor) {
  auto* hanger = world.Add<FP::Hanger>("Hanger");
  engine::GameObject* hand = world.Create("Right_hand");
  const engine::Vec3 rest{0.3f, -0.4f, 0.f};
  hand->transform()->SetPosition(rest);
  gm->Right_hand = hand;
  auto* buzzer = Place<Patient_call>("Buzzer", ahead);
  auto* detection = AddDetection();
  world.Step();
  world.Step();
  ASSERT_TRUE(ActionShown());
  ClickHud(*hud->actionButton);
  // A count of one shows that the button was bound once, although detection had been running for
  // several frames.
  EXPECT_EQ(world.CountLogged("OnClickAction: Target has InteractibleMethods, executing..."), 1);
  EXPECT_FALSE(hud->infoPanel->activeSelf());
  EXPECT_EQ(hanger->callCount, 0);
  // The hand reaches for the buzzer first, then comes back; only then does the hook move.
  world.RunFor(0.45);
  const engine::Vec3 pressAt = buzzer->transform()->position() + buzzer->offset;
  // The hand is on its way at this moment, so it is compared with its resting distance and not
  // with an exact position. The buzzer's offset shifts the point it reaches for away from the
  // buzzer's origin.
  EXPECT_LT(glm::distance(hand->transform()->position(), pressAt), glm::distance(rest, pressAt));
  EXPECT_EQ(hanger->callCount, 0);
  // By 0.45 + 0.7 = 1.15 after the click the hand is back at rest and the hanger has been called
  // exactly once.
  world.RunFor(0.7);
  EXPECT_EQ(hanger->callCount, 1);
  EXPECT_LT(glm::distance(hand->transform()->position(), rest), 1e-3f);
  (void)detection;
}

// On starting, detection clears the listeners added at run time and then binds its own, so one
// remains and the stale one does not run. Nothing is aimed at, so the null-target message shows
// that the remaining listener is detection's.
TEST_F(DetectionTest, ActionButtonBindingReplacesRuntimeListeners) {
  int stale = 0;
  hud->actionButton->onClick.AddListener([&stale] { ++stale; });
  AddDetection();
  world.Step();
  EXPECT_EQ(hud->actionButton->onClick.ListenerCount(), 1);
  hud->actionButton->onClick.Invoke();
  EXPECT_EQ(stale, 0);
  EXPECT_TRUE(world.Logged("OnClickAction Error: Target is NULL!"));
}

// A disabled camera does not count as the main camera. The run of 0.2 covers many frames, so a
// message repeated in each of them would show in the count.
TEST_F(DetectionTest, WithoutACameraDetectionLogsOnceAndDoesNotSweep) {
  camera->SetEnabled(false);
  auto* object = Place("Object", ahead);
  auto* detection = AddDetection();
  world.RunFor(0.2);
  EXPECT_EQ(world.CountLogged("Main camera not found."), 1);
  EXPECT_FALSE(detection->hitDetected);
  EXPECT_FALSE(Outlined(*object));
}

// With canDetect off, looking away no longer clears anything: the button and the outline stay as
// the last sweep left them. ResetDetection is then the way to take the button down.
TEST_F(DetectionTest, DetectionSwitchedOffKeepsButtonAndOutlineAsTheyWere) {
  auto* object = Place("Object", ahead);
  auto* detection = AddDetection();
  world.Step();
  world.Step();
  detection->canDetect = false;
  Turn(kQuarterTurn);
  EXPECT_TRUE(ActionShown());
  EXPECT_TRUE(Outlined(*object));
  detection->ResetDetection();
  EXPECT_FALSE(ActionShown());
}

// Apart from layer 8, so that what a tool looks for is not picked by the general detection.
constexpr int kToolLayer = 10;

/// A procedure that only counts its runs.
class CountingAction : public FP::Action {
 public:
  void Act() override { ++acts; }
  int acts = 0;
};

// Adds a held tool whose ray, on a hit, shows the subtask button, gives it the sprite and binds
// the action found on the same tool. No DetectionSystem is added in these tests, so what changes
// on the HUD comes from the ray.
class ToolRayTest : public DetectionTest {
 protected:
  /// A tool in hand whose ray looks for `kToolLayer`; general detection is off as while holding.
  CountingAction* HoldTool() {
    engine::GameObject* tool = world.Create("Tweezer_inHand");
    auto* ray = tool->AddComponent<RaycastFromCamera>();
    ray->detectionLayer = engine::LayerMask::Layer(kToolLayer);
    ray->Action_sprite = sprite;
    // The action is added after the ray, so the ray cannot count on finding it in its own creation
    // hook.
    return tool->AddComponent<CountingAction>();
  }
  bool SubtaskShown() const { return hud->subtask_action_Button->gameObject()->activeSelf(); }

  // Compared by pointer, so an empty sprite is enough.
  std::shared_ptr<engine::Sprite> sprite = std::make_shared<engine::Sprite>();
};

// 19 and 21 lie on either side of the ray's reach, so the limit is checked from both directions,
// and 3 is the ordinary case.
TEST_F(ToolRayTest, SubtaskButtonShowsOnlyWithinTheRayLength) {
  struct Case {
    float distance;
    bool shown;
  };
  // The hit line repeats every frame, so it is a debug line.
  engine::Log::SetMinLevel(engine::LogLevel::Debug);
  for (const Case c : {Case{3.f, true}, Case{19.f, true}, Case{21.f, false}}) {
    SCOPED_TRACE(c.distance);
    auto* patient = Place("Patient", Aim(c.distance), kToolLayer);
    auto* action = HoldTool();
    world.Step();
    world.Step();
    EXPECT_EQ(SubtaskShown(), c.shown);
    // A miss is checked for the hidden button alone, as the patient and the sprite may be left
    // over from an earlier hit.
    if (c.shown) {
      EXPECT_EQ(gm->Current_patient.Get(), patient->gameObject());
      EXPECT_EQ(hud->subtask_action_Button->GetComponent<engine::ui::Image>()->sprite, sprite);
      EXPECT_TRUE(world.Logged("Hit: Patient"));
      // Logged goes by the text alone, so the level needs a search of its own.
      EXPECT_TRUE(std::any_of(world.logs().begin(), world.logs().end(), [](const auto& line) {
        return line.text == "Hit: Patient" && line.level == engine::LogLevel::Debug;
      }));
    }
    engine::Destroy(action->gameObject());
    engine::Destroy(patient->gameObject());
    world.Step();
  }
}

// The ray binds the action again in each frame, so it has to remove the previous binding each
// time. If the bindings piled up over the 0.5 of aiming, one click would run the action many
// times.
TEST_F(ToolRayTest, EachPressRunsTheActionOnceAndLookingAwayUnbindsIt) {
  Place("Patient", ahead, kToolLayer);
  auto* action = HoldTool();
  world.RunFor(0.5);  // rebound every frame
  EXPECT_EQ(hud->subtask_action_Button->onClick.ListenerCount(), 1);
  ClickHud(*hud->subtask_action_Button);
  EXPECT_EQ(action->acts, 1);
  ClickHud(*hud->subtask_action_Button);
  EXPECT_EQ(action->acts, 2);

  Turn(kQuarterTurn);
  EXPECT_FALSE(SubtaskShown());
  // Hiding the button is not enough; the listener has to go as well, or the action could still be
  // invoked without a patient in view.
  EXPECT_EQ(hud->subtask_action_Button->onClick.ListenerCount(), 0);
}

// A button whose click is already set up in scene data belongs to the scene. The ray may not add
// its own listener, so invoking the button runs the scene's entry and not the tool's action.
TEST_F(ToolRayTest, SceneConfiguredSubtaskButtonIsNeverRebound) {
  constexpr const char* kWired = R"({"name": "Wired", "transform": {}, "children": [
    {"id": "flag", "name": "Flag", "transform": {}},
    {"id": "btn", "name": "Wired_Button", "transform": {}, "components": [
      {"type": "RectTransform"}, {"type": "Image"},
      {"type": "Button", "fields": {"onClick": [
        {"target": "#flag", "method": "SetActive", "arg": false}]}}]}]})";
  auto tpl = engine::Content::LoadPrefabText(kWired, "wired.prefab.json");
  ASSERT_TRUE(tpl) << tpl.error().message;
  engine::GameObject* wired = engine::Instantiate(*tpl.value());
  // The children keep the order of the text above, so index 1 is the button that follows the flag.
  auto* button =
      wired->transform()->children()[1]->gameObject()->GetComponent<engine::ui::Button>();
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(button->onClick.PersistentCount(), 1);
  // Takes the place of the fixture's button, so the ray meets the one with a scene-made listener.
  hud->subtask_action_Button = button;

  Place("Patient", ahead, kToolLayer);
  auto* action = HoldTool();
  world.RunFor(0.2);
  EXPECT_EQ(button->onClick.ListenerCount(), 0);
  button->onClick.Invoke();
  EXPECT_EQ(action->acts, 0);
  EXPECT_EQ(button->onClick.PersistentCount(), 1);
}

TEST_F(ToolRayTest, WithoutAnActionOrCameraTheRayDoesNothing) {
  Place("Patient", ahead, kToolLayer);
  engine::GameObject* bare = world.Create("Bare_tool");
  bare->AddComponent<RaycastFromCamera>()->detectionLayer = engine::LayerMask::Layer(kToolLayer);
  world.RunFor(0.1);
  // The button follows the hit, while the binding needs an action: a tool without one still shows
  // the button, but with no listener behind it.
  EXPECT_TRUE(SubtaskShown());
  EXPECT_EQ(hud->subtask_action_Button->onClick.ListenerCount(), 0);
  engine::Destroy(bare);
  world.Step();

  camera->SetEnabled(false);
  world.ClearLogs();
  HoldTool();
  world.RunFor(0.1);
  // Several frames run without a camera, and the message must come once and not in each of them.
  EXPECT_EQ(world.CountLogged("Main Camera not found!"), 1);
  EXPECT_FALSE(world.Logged("Hit: Patient"));
}

// A marked object sets the flag, an unmarked one leaves it as it is and a sweep that hits nothing
// clears it. The same unmarked part therefore keeps the flag true when reached from the marked one
// and false when reached from empty space.
TEST_F(DetectionTest, FacingFlagIsStickyUntilTheSweepHitsNothing) {
  auto* facing = world.Add<Button_Detection_System>("Button_Detection");
  facing->layerMask = engine::LayerMask::Layer(kInteractiveLayer);
  facing->canDetect = true;
  engine::GameObject* front = Place("Face", ahead)->gameObject();
  front->AddComponent<TOwards_player>();
  Place("Back", right);

  world.Step();
  world.Step();
  EXPECT_TRUE(gm->Towards_player);
  Turn(kQuarterTurn);  // onto an unmarked part: kept
  EXPECT_TRUE(gm->Towards_player);
  Turn(kQuarterTurn);  // at nothing: cleared
  EXPECT_FALSE(gm->Towards_player);
  Turn(-kQuarterTurn);  // an unmarked part does not set it
  EXPECT_FALSE(gm->Towards_player);

  facing->canDetect = false;
  // This turn ends on the marked object, so the flag would become true if the sweep were still
  // running.
  Turn(-kQuarterTurn);
  EXPECT_FALSE(gm->Towards_player);
}

TEST_F(DetectionTest, PressingAnObjectRunsItsMouseDownEvents) {
  auto* events = world.Add<OnMouseDownEvents>("Lever");
  events->transform()->SetPosition(ahead);
  events->gameObject()->AddComponent<engine::BoxCollider>();
  int presses = 0;
  events->OnClick.AddListener([&presses] { ++presses; });
  // The middle of the 1920 by 1080 screen, where a point on the aim line appears, so the pointer
  // is over the lever.
  engine::InputInjector::MovePointer({960.f, 540.f});
  world.Step();
  engine::InputInjector::PressPointer();
  world.Step();
  engine::InputInjector::ReleasePointer();
  world.Step();
  EXPECT_EQ(presses, 1);
}

// Uses a world of its own and loads the scene, so it checks the wiring in the scene data that the
// other tests replace with hand-built objects.
TEST(DetectionSceneTest, TheClinicSceneBindsTheActionButtonAndTheBuzzerIsInteractible) {
  engine::testing::World world;
  ASSERT_TRUE(world.LoadScene("GamePlay"));
  world.Step();
  auto* hud = engine::FindObjectOfType<FP::UIManager>();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(hud->actionButton.Get(), nullptr);
  EXPECT_EQ(hud->actionButton->onClick.ListenerCount(), 1);
  auto* buzzer = engine::FindObjectOfType<Patient_call>();
  ASSERT_NE(buzzer, nullptr);
  // Detection asks for the base type, so a lookup by Interactible has to return the buzzer.
  EXPECT_EQ(buzzer->gameObject()->GetComponent<Interactible>(), buzzer);
  EXPECT_EQ(buzzer->gameObject()->layer, kInteractiveLayer);
}

// Of several grab sounds one is played for each action, so two clips still give one voice. An
// empty list must be passed over without an attempt to choose from it.
TEST_F(DetectionTest, ExecutingPlaysOneGrabSoundAndAnEmptyListPlaysNone) {
  auto* tools = world.Add<ToolsManager>("Tools");
  auto* out = tools->gameObject()->AddComponent<engine::AudioSource>();
  out->playOnAwake = false;
  tools->Audio_source = out;
  engine::NullAudioBackend* voices = world.engine().System<engine::AudioSystem>().nullBackend();
  ASSERT_NE(voices, nullptr);

  struct Case {
    int clips;
    std::size_t sounding;
  };
  for (const Case c : {Case{0, 0}, Case{2, 1}}) {
    SCOPED_TRACE(c.clips);
    // A clip lasts 1.0, longer than a round takes, so a voice from an earlier round is stopped
    // before the next count.
    out->Stop();
    auto* object = Place("Tray", ahead);
    auto* detection = AddDetection();
    for (int i = 0; i < c.clips; ++i) detection->Grab_audio.push_back(engine::testing::Clip(1.0));
    world.Step();
    world.Step();
    detection->OnClickAction();
    world.Step();
    EXPECT_EQ(voices->Playing().size(), c.sounding);
    engine::Destroy(detection->gameObject());
    engine::Destroy(object->gameObject());
    world.Step();
  }
}

}  // namespace
