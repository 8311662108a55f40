// The clinic as a desktop player meets it: what the crosshair picks from the standing spot, the
// labels, the cash counter, the keys and the captured mouse.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/game_economy.h"
#include "clinic/gameplay_fixture.h"
#include "clinic/patient_call.h"
#include "clinic/ui_manager.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager.h"
#include "platform/input/first_person_controller.h"
#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/runtime/time.h"
#include "platform/ui/key_binding.h"
#include "platform/ui/text.h"
#include "platform/view/camera.h"
#include "shell/settings_keys.h"

namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Vec3;
using gameplay_testing::HudObject;
using gameplay_testing::ReturningPlayerToolsTest;

/// A returning player (no tutorial dialogue) standing where the scene puts them.
class DesktopPlayTest : public ReturningPlayerToolsTest {
 protected:
  // Sends a key press with its release and runs three frames, so that the input has been read and
  // the button's handler has run before the caller checks the result.
  void TapKey(KeyCode key) {
    engine::InputInjector::TapKey(key);
    world.Step();
    world.Step();
    world.Step();
  }

  // Asks for activeInHierarchy, so an object under a hidden parent counts as hidden even when it
  // is active itself. Null counts as not shown.
  bool Shown(const engine::Component* c) const { return c && c->gameObject()->activeInHierarchy(); }
  bool Shown(const GameObject* go) const { return go && go->activeInHierarchy(); }
};

// ---------------------------------------------------------------------------------------------
// Aim picking
// ---------------------------------------------------------------------------------------------

struct Box {
  // The box starts inside out, with min above max, so the first corner taken in replaces both. It
  // stays that way if nothing is drawn.
  Vec3 min{1e9f};
  Vec3 max{-1e9f};
};

/// The world box around what is drawn of `go` (its meshes, children included).
Box DrawnBox(const GameObject& go) {
  // Works from the meshes and not from the colliders, because the test asks whether what the
  // player sees is what the aim picks.
  Box box;
  for (const auto* filter : go.GetComponentsInChildren<engine::MeshFilter>(true)) {
    const engine::Mesh* mesh = filter->mesh.get();
    if (!mesh) continue;
    const auto* t = filter->transform();
    // The three low bits of i choose min or max on x, y and z: i = 5, binary 101, gives max x, min
    // y, max z. All eight corners go through the transform, since under a rotation the local min
    // and max corners need not remain the extremes in the world.
    for (int i = 0; i < 8; ++i) {
      const Vec3 local{(i & 1) ? mesh->boundsMax.x : mesh->boundsMin.x,
                       (i & 2) ? mesh->boundsMax.y : mesh->boundsMin.y,
                       (i & 4) ? mesh->boundsMax.z : mesh->boundsMin.z};
      const Vec3 w = t->TransformPoint(local);
      box.min = glm::min(box.min, w);
      box.max = glm::max(box.max, w);
    }
  }
  return box;
}

/// A 4 x 4 spread over the drawn box's faces that look towards `eye` (top and front), kept a
/// fifth in from each edge so the points lie on the drawn shape, not on the box's empty corners.
std::vector<Vec3> AimPoints(const Box& b, const Vec3& eye) {
  // Gives 16 points on the face towards the eye, and 16 more on the top when the eye is above it,
  // so 16 or 32 in all.
  std::vector<Vec3> points;
  const auto lerp = [](float a, float c, float t) { return a + (c - a) * t; };
  constexpr std::array<float, 4> kSpread{0.2f, 0.4f, 0.6f, 0.8f};
  for (float u : kSpread) {
    for (float v : kSpread) {
      if (eye.y > b.max.y) {
        // The points sit 0.002 inside the face, so that a ray towards them meets the surface and
        // does not graze past it.
        points.push_back({lerp(b.min.x, b.max.x, u), b.max.y - 0.002f, lerp(b.min.z, b.max.z, v)});
      }
      // Chooses the z face on the eye's side. For a box from z = 1 to z = 2 and an eye at z = 0
      // the points lie at z = 1.002; with the eye at z = 3 they lie at 1.998.
      const float z = eye.z < b.min.z ? b.min.z + 0.002f : b.max.z - 0.002f;
      points.push_back({lerp(b.min.x, b.max.x, u), lerp(b.min.y, b.max.y, v), z});
    }
  }
  return points;
}

TEST_F(DesktopPlayTest, FromTheStandingSpotEveryPointOverAnInstrumentOrTheBuzzerPicksIt) {
  const Vec3 eye = GameObject::FindWithTag("MainCamera")->transform()->position();
  for (const char* name : {"Tray_Tweezers", "Tray_Scalpel", "Tray_Stapler", "Tray_Scanner",
                           "Tray_Water_Gun", "Buzzer"}) {
    SCOPED_TRACE(name);
    GameObject* object = GameObject::Find(name);
    ASSERT_NE(object, nullptr);
    const std::vector<Vec3> points = AimPoints(DrawnBox(*object), eye);
    // Counts the points covered by another object. At most an eighth may be, so 4 of 32 or 2 of
    // 16.
    int hidden = 0;
    for (const Vec3& p : points) {
      // Points that something else hides from the eye are not on the visible surface.
      const Vec3 d = p - eye;
      // The ray runs 0.01 past the point, because the point lies slightly inside the box and a
      // shorter ray might stop before the collider. A ray that meets nothing does not excuse the
      // point: it is still aimed at and must still pick the object.
      const auto first =
          engine::Physics::Raycast(eye, glm::normalize(d), glm::length(d) + 0.01f,
                                   engine::LayerMask::Everything(), engine::QueryTriggers::Ignore);
      if (first && first->gameObject.Get() != object) {
        ++hidden;
        continue;
      }
      AimAt(p);
      EXPECT_EQ(detection->target.Get(), object)
          << "aiming at (" << p.x << ", " << p.y << ", " << p.z << ") picks "
          << (detection->target ? detection->target->name : std::string("nothing"));
      // Picking the object is not enough for the player; the button that acts on it has to be on
      // screen as well.
      EXPECT_TRUE(Shown(hud->actionButton.Get()));
    }
    // Each lies in full view: nothing of the tray covers much of another.
    EXPECT_LE(hidden, static_cast<int>(points.size()) / 8);
  }
}

TEST_F(DesktopPlayTest, TheCrosshairOnThePatientPicksNothingThatStandsBeforeIt) {
  CallPatient();
  GameObject* patient = gm->Current_Fruit.Get();
  ASSERT_NE(patient, nullptr);
  // Looks up a part by its path below the patient. A missing part fails the test but yields the
  // origin, so the loop can go on without a null pointer.
  const auto part = [&](const char* path) {
    engine::Transform* t = patient->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->position() : Vec3(0.f);
  };
  // Over the patient's body, face and wound: the gun stands in front of it, the tray before it.
  for (const Vec3& p : {patient->transform()->position(), part("Face"), part("Ailments/Wound"),
                        part("Face") + Vec3(0.f, -0.2f, 0.f)}) {
    AimAt(p);
    // The message reads the name of the hit object. Google Test evaluates it when the check fails,
    // and then there is a hit to name.
    EXPECT_FALSE(detection->hitDetected) << "(" << p.x << ", " << p.y << ", " << p.z << ") picks "
                                         << detection->hit.gameObject->name;
    EXPECT_FALSE(Shown(hud->actionButton.Get()));
  }
}

// ---------------------------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------------------------

TEST_F(DesktopPlayTest, ThePickUpLabelFollowsTheHandAndSitsClearOfTheCrosshair) {
  GameObject* label = hud->interactible_infoHolder.Get();
  ASSERT_NE(label, nullptr);
  GameObject* tweezers = GameObject::Find("Tray_Tweezers");
  AimAt(tweezers->transform()->position());
  ASSERT_TRUE(Shown(label));
  EXPECT_EQ(hud->interactible_infoText->text, "Pick up the tweezers");
  // The label's box keeps off the middle of the screen, where the aimed object is.
  const auto* rect = label->GetComponent<engine::ui::RectTransform>();
  ASSERT_NE(rect, nullptr);
  const auto at = engine::ui::ScreenCenter(*rect);
  ASSERT_TRUE(at.has_value());
  const engine::ui::Rect box = engine::ui::CanvasRectOf(*label);
  // The HUD is laid out for a height of 1080, and this factor turns its units into pixels. At a
  // height of 720 it is 2/3, so the clearance of 140 becomes about 93 pixels.
  const float scale = static_cast<float>(engine::Screen::height()) / 1080.f;
  const Vec3 middle(engine::Screen::width() * 0.5f, engine::Screen::height() * 0.5f, 0.f);
  const float clearance = 140.f * scale;
  // Being clear on one axis is enough, as a label straight below the crosshair doesn't cover it.
  // At 1080, a label 400 wide passes on x when its centre is more than 200 + 140 = 340 pixels from
  // the middle.
  EXPECT_TRUE(std::abs(at->x - middle.x) > box.width * scale * 0.5f + clearance ||
              std::abs(at->y - middle.y) > box.height * scale * 0.5f + clearance)
      << "label centre (" << at->x << ", " << at->y << ")";

  // The action button takes the aimed instrument, so the label's offer has been used up and must
  // go.
  PressHud(*hud->actionButton);
  ASSERT_EQ(tools->GetCurrentToolType(), ToolsTitles::Tweezer);
  EXPECT_FALSE(Shown(label)) << "the tweezers are already in hand";
  // Looking at the buzzer with a tool in hand offers nothing to pick up.
  AimAt(hanger->patientcall->transform()->position());
  EXPECT_FALSE(Shown(label));

  // Thrown away, the aim labels again.
  ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
  // Press and release need a frame between them, because the button is one that is held: holding
  // charges the throw and letting go throws.
  world.Step();
  ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
  // The aim still rests on the buzzer. Once the hand is empty, the label comes back with the
  // buzzer's text without a new aim.
  world.RunFor(0.5);
  EXPECT_TRUE(Shown(label));
  EXPECT_EQ(hud->interactible_infoText->text, hanger->patientcall->info);
}

TEST_F(DesktopPlayTest, TheInfoPanelSaysWhatToDoNext) {
  // Opens the panel through the button's own handler and reads the text a frame later, so each
  // call reflects the state of play at that moment.
  const auto infoText = [&] {
    hud->OnClickInfoBtn();
    world.Step();
    return hud->infoTxt->text;
  };
  // The hint is read in three states: no patient, a patient with an empty hand, and a tool in
  // hand. The checks look for key words and not whole sentences, so the wording may change as long
  // as the advice stays right.
  const std::string empty = infoText();
  EXPECT_NE(empty.find("buzzer"), std::string::npos) << empty;
  world.RunFor(3.5);
  CallPatient();
  const std::string treating = infoText();
  EXPECT_EQ(treating.find("call a patient"), std::string::npos) << treating;
  EXPECT_NE(treating.find("instrument"), std::string::npos) << treating;
  world.RunFor(3.5);
  Take("Tray_Tweezers");
  const std::string holding = infoText();
  EXPECT_NE(holding, treating);
  EXPECT_NE(holding.find("tweezers"), std::string::npos) << holding;
}

TEST_F(DesktopPlayTest, TheWholeBoardShowsBesideTheHudAtTheStartingView) {
  engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  GameObject* frame = GameObject::Find("Board_Frame");
  ASSERT_NE(frame, nullptr);
  // Turns a HUD element into a rectangle in screen pixels, so that it can be compared with
  // projected world points. The centre is already in pixels, while the size is in canvas units and
  // has to be scaled.
  const auto screenRect = [](const char* path) {
    GameObject* go = HudObject(path);
    EXPECT_NE(go, nullptr) << path;
    const auto* rect = go->GetComponent<engine::ui::RectTransform>();
    const auto centre = engine::ui::ScreenCenter(*rect);
    const engine::ui::Rect r = engine::ui::CanvasRectOf(*go);
    const float scale = static_cast<float>(engine::Screen::height()) / 1080.f;
    // The corner is the centre less half the scaled size. At 1280x720 a panel 300 units wide is
    // 200 pixels wide, so its left edge lies 100 pixels left of its centre.
    return engine::ui::Rect{centre->x - r.width * scale * 0.5f, centre->y - r.height * scale * 0.5f,
                            r.width * scale, r.height * scale};
  };
  // Two sizes share the 16:9 shape and the third is 16:10, where the view is narrower for its
  // height and the board has less room at the sides.
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1280, 720}, std::pair{1280, 800}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    engine::Screen::SetResolution(w, h);
    // Lets the camera and the HUD take on the new size; measured before this frame, they could
    // still answer for the old one.
    world.Step();
    const engine::ui::Rect cash = screenRect("HUD/Cash_Holder");
    const engine::ui::Rect reactions = screenRect("HUD/Reaction_Group/Tap_Button");
    // The corners of the frame's face at local z = -0.5; TransformPoint applies the frame's own
    // size and place. The board is flat and convex, so with its four corners on screen the rest is
    // too.
    for (const Vec3 corner : {Vec3(-0.5f, 0.5f, -0.5f), Vec3(0.5f, 0.5f, -0.5f),
                              Vec3(-0.5f, -0.5f, -0.5f), Vec3(0.5f, -0.5f, -0.5f)}) {
      const Vec3 p = camera->WorldToScreenPoint(frame->transform()->TransformPoint(corner));
      // A point behind the camera can also project to coordinates inside the screen, so the depth
      // is checked first.
      EXPECT_GT(p.z, 0.f);
      EXPECT_TRUE(p.x > 0.f && p.x < w && p.y > 0.f && p.y < h) << p.x << ", " << p.y;
      EXPECT_FALSE(cash.Contains({p.x, p.y})) << "under the cash panel: " << p.x << ", " << p.y;
      // The reaction buttons stand at the left, so each corner has to lie beyond their right edge.
      EXPECT_GT(p.x, reactions.x + reactions.width) << "under the reaction buttons";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Cash
// ---------------------------------------------------------------------------------------------

TEST(DesktopPlayCash, TheCounterShowsTheStoredBalanceFromTheFirstFrame) {
  // With stored false the key is left unset and cash is ignored. This keeps "no balance saved
  // yet", which shows 1000, apart from a saved balance of 0, which must show 0.
  struct Case {
    const char* name;
    bool stored;
    int cash;
    const char* shown;
  };
  for (const Case c : {Case{"first launch", false, 0, "1000"}, Case{"saved", true, 1300, "1300"},
                       Case{"spent to nothing", true, 0, "0"}, Case{"in debt", true, -50, "-50"}}) {
    SCOPED_TRACE(c.name);
    // Each case gets a world of its own, so one case's balance doesn't reach the next. The key is
    // set before the scene loads, because the counter has to be right from the first frame.
    engine::testing::World world;
    if (c.stored) SettingsKeys::kCash.Set(c.cash);
    engine::Screen::SetResolution(1920, 1080);
    ASSERT_TRUE(world.LoadScene("GamePlay"));
    auto* hud = FP::UIManager::Instance();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(hud->currentCoinsText.Get(), nullptr);
    // The frame that activated the scene is the first one drawn.
    EXPECT_EQ(hud->currentCoinsText->text, c.shown);
    world.Step();
    EXPECT_EQ(hud->currentCoinsText->text, c.shown);
    // Money earned anywhere shows at once.
    GameEconomy::Instance()->AddCash(300);
    world.Step();
    // The expected text is worked out from the one shown before: "1000" becomes "1300" and "-50"
    // becomes "250".
    EXPECT_EQ(hud->currentCoinsText->text, std::to_string(std::stoi(c.shown) + 300));
  }
}

// ---------------------------------------------------------------------------------------------
// Keys
// ---------------------------------------------------------------------------------------------

TEST_F(DesktopPlayTest, KeysWorkTheButtonsTheyNameThroughTheButtonsOwnHandlers) {
  // E on the buzzer calls a patient, as the action button does.
  AimAt(hanger->patientcall->transform()->position());
  ASSERT_TRUE(Shown(hud->actionButton.Get()));
  TapKey(KeyCode::E);
  // Waits first for the patient and then for the hook to stop, because the steps below need the
  // patient at rest in front of the player.
  ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
  ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));

  // E takes the aimed instrument; a held Space charges the throw and its release throws.
  GameObject* tweezers = GameObject::Find("Tray_Tweezers");
  AimAt(tweezers->transform()->position());
  TapKey(KeyCode::E);
  ASSERT_EQ(tools->GetCurrentToolType(), ToolsTitles::Tweezer);
  engine::InputInjector::PressKey(KeyCode::Space);
  // Two frames pass before the hold is checked, so that the key has been read and passed on to the
  // button.
  world.Step();
  world.Step();
  EXPECT_TRUE(tools->isHolding);
  world.RunFor(1.0);
  // holdTime counts the seconds the key is held. The tolerance of 0.05 covers the frames that ran
  // before the one-second wait.
  EXPECT_NEAR(tools->holdTime, 1.0f, 0.05f);
  engine::InputInjector::ReleaseKey(KeyCode::Space);
  world.RunFor(0.5);
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::None);

  // 1, 2 and 3 play the reactions on the patient, facing it.
  AimAt(gm->Current_Fruit->transform()->Find("Face")->position());
  world.Step();
  // The reactions need the player to face the patient, so this is checked before the keys.
  // Otherwise a wrong aim would look like a dead key.
  ASSERT_TRUE(gm->Towards_player);
  // The animator may sit on the patient itself or on one of its children, so both places are
  // tried.
  auto* patientAnimator = gm->Current_Fruit->GetComponent<engine::Animator>();
  if (!patientAnimator)
    patientAnimator = gm->Current_Fruit->GetComponentInChildren<engine::Animator>();
  ASSERT_NE(patientAnimator, nullptr);
  struct Reaction {
    KeyCode key;
    const char* patientState;
  };
  for (const Reaction r : {Reaction{KeyCode::Alpha1, "Smile"}, Reaction{KeyCode::Alpha2, "Sad"},
                           Reaction{KeyCode::Alpha3, "Angry"}}) {
    SCOPED_TRACE(r.patientState);
    TapKey(r.key);
    // Leaves time for the hand to reach the patient and for the patient's own animation to change
    // state.
    world.RunFor(0.45);
    EXPECT_TRUE(patientAnimator->IsName(r.patientState)) << patientAnimator->GetCurrentStateName();
    // The next key waits until the patient is idle again, so that one reaction can't be taken for
    // the following one.
    ASSERT_TRUE(world.RunUntil([&] { return patientAnimator->IsName("Idle"); }, 4.0));
  }
}

TEST_F(DesktopPlayTest, ReactionsReachThePatientsFaceWhereverOnThePatientThePlayerAims) {
  CallPatient();
  GameObject* patient = gm->Current_Fruit.Get();
  engine::Transform* face = patient->transform()->Find("Face");
  ASSERT_NE(face, nullptr);
  auto* patientAnimator = patient->GetComponentInChildren<engine::Animator>();
  const Vec3 eye = GameObject::FindWithTag("MainCamera")->transform()->position();
  GameObject* fist = gm->Right_hand.Get();
  ASSERT_NE(fist, nullptr);
  // The angle at the eye between the face and the fist.
  const auto offFace = [&] {
    // Both directions are scaled to length 1, so their dot product is the cosine of the angle.
    // Rounding can push it just above 1, where acos gives no number, hence the clamp.
    const Vec3 a = glm::normalize(face->position() - eye);
    const Vec3 b = glm::normalize(fist->transform()->position() - eye);
    return glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.f, 1.f)));
  };
  struct Case {
    const char* aimedAt;
    Vec3 aim;
    KeyCode key;
  };
  // A point 0.25 below the patient's origin. Aiming there pulls the crosshair off the face, so a
  // fist that followed the crosshair would miss.
  const Vec3 belly = patient->transform()->position() + Vec3(0.f, -0.25f, 0.f);
  for (const Case& c :
       {Case{"face, punch", face->position(), KeyCode::Alpha2},
        Case{"belly, punch", belly, KeyCode::Alpha2}, Case{"belly, tap", belly, KeyCode::Alpha1}}) {
    SCOPED_TRACE(c.aimedAt);
    if (patientAnimator) {
      // The reaction from the case before has to finish first, or this case would measure the tail
      // of it.
      ASSERT_TRUE(world.RunUntil([&] { return patientAnimator->IsName("Idle"); }, 4.0));
    }
    AimAt(c.aim);
    world.Step();
    ASSERT_TRUE(gm->Towards_player);
    TapKey(c.key);
    // Starts at the widest possible angle and keeps the smallest seen over 50 frames. The fist
    // passes over the face for a moment only, so a single reading could miss it.
    float closest = 180.f;
    for (int frame = 0; frame < 50; ++frame) {
      world.Step();
      closest = std::min(closest, offFace());
    }
    // Less than 3 degrees apart as seen from the eye means that the fist appears on the face. The
    // angle says nothing about the distance between them.
    EXPECT_LT(closest, 3.f);
  }
}

TEST_F(DesktopPlayTest, EscapePausesAndResumesAndAPausedHudTakesNoKeys) {
  // With the buzzer aimed at before the pause, E would have something to do. Nothing happening
  // below therefore shows that the pause blocks the key.
  AimAt(hanger->patientcall->transform()->position());
  TapKey(KeyCode::Escape);
  ASSERT_TRUE(hud->_isPaused);
  EXPECT_TRUE(Shown(hud->pausePanel.Get()));
  EXPECT_EQ(engine::Time::timeScale, 0.f);
  // The pause menu covers the HUD: E does not reach the action button under it.
  TapKey(KeyCode::E);
  // Longer than a press needs to set the hook moving, so a press that had slipped through would
  // have had its chance to show.
  world.RunFor(2.5);
  EXPECT_FALSE(gm->Current_Fruit);
  EXPECT_FALSE(hanger->ismoving);
  TapKey(KeyCode::Escape);
  EXPECT_FALSE(hud->_isPaused);
  EXPECT_FALSE(Shown(hud->pausePanel.Get()));
  EXPECT_EQ(engine::Time::timeScale, 1.f);
}

TEST_F(DesktopPlayTest, DesktopButtonsWearTheirKeysAndTheJoystickIsHidden) {
  struct Case {
    const char* path;
    const char* hint;
  };
  // Pairs each button with the text of its badge. "Esc" and "1" are the short forms shown to the
  // player, not the names of the KeyCode values.
  for (const Case c :
       {Case{"HUD/Reaction_Group/Tap_Button", "1"}, Case{"HUD/Reaction_Group/Punch_Button", "2"},
        Case{"HUD/Reaction_Group/Tease_Button", "3"}, Case{"HUD/Pause_Button", "Esc"},
        Case{"HUD/Info_Button", "I"}}) {
    SCOPED_TRACE(c.path);
    GameObject* button = HudObject(c.path);
    ASSERT_NE(button, nullptr);
    auto* binding = button->GetComponent<engine::ui::KeyBinding>();
    ASSERT_NE(binding, nullptr);
    // A badge exists on desktop; the touch test below expects null from the same call. It is
    // therefore checked before its text is read.
    ASSERT_NE(binding->hintBadge(), nullptr);
    EXPECT_TRUE(binding->hintBadge()->activeInHierarchy());
    auto* text = binding->hintBadge()->GetComponentInChildren<engine::ui::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, c.hint);
  }
  EXPECT_FALSE(Shown(HudObject("HUD/Joystick")));
}

TEST(DesktopPlayTouch, TouchProfilesKeepTheJoystickAndShowNoKeyHints) {
  for (const char* device : {"phone", "tablet"}) {
    SCOPED_TRACE(device);
    engine::testing::World world;
    // The profile is applied before the scene loads, so the HUD and the player controller start up
    // already knowing that the device is a touch one.
    ASSERT_TRUE(engine::Screen::ApplyProfile(device));
    ASSERT_TRUE(world.LoadScene("GamePlay"));
    world.Step();
    EXPECT_TRUE(HudObject("HUD/Joystick")->activeInHierarchy());
    auto* binding = HudObject("HUD/Pause_Button")->GetComponent<engine::ui::KeyBinding>();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(binding->hintBadge(), nullptr);
    // Looking is a drag: the cursor is never captured.
    EXPECT_FALSE(engine::Cursor::locked());
    auto* player = engine::FindObjectOfType<engine::FirstPersonController>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->LooksByDrag());
  }
}

// ---------------------------------------------------------------------------------------------
// Mouse capture
// ---------------------------------------------------------------------------------------------

TEST_F(DesktopPlayTest, TheMouseIsCapturedWhilePlayingAndFreeInPauseAndDialogues) {
  auto* player = engine::FindObjectOfType<engine::FirstPersonController>();
  ASSERT_NE(player, nullptr);
  // Pushes the pointer 100 pixels to the side and tells whether the view turned by more than one
  // degree. The difference is wrapped, so a yaw that passes the end of its range still counts by
  // the small angle it turned. When it returns true, the view has really moved.
  const auto turns = [&] {
    const float before = player->yaw();
    engine::InputInjector::MovePointerBy({100.f, 0.f});
    world.Step();
    world.Step();
    return std::abs(engine::math::WrapAngle(player->yaw() - before)) > 1.f;
  };
  EXPECT_TRUE(engine::Cursor::locked());
  EXPECT_TRUE(turns());

  hud->PauseGame();
  // The capture is checked a frame after each change, which gives the cursor state time to follow
  // the pause, the focus or the dialogue.
  world.Step();
  EXPECT_FALSE(engine::Cursor::locked());
  EXPECT_FALSE(turns());
  hud->ResumeGame();
  world.Step();
  EXPECT_TRUE(engine::Cursor::locked());
  EXPECT_TRUE(turns());

  // A dialogue takes the controls (the tutorial's focus): the pointer is the dialogue's.
  hud->Focus(true);
  world.Step();
  EXPECT_FALSE(engine::Cursor::locked());
  EXPECT_FALSE(turns());
  hud->Focus(false);
  world.Step();
  EXPECT_TRUE(engine::Cursor::locked());

  // So does the nurse's dialogue, which leaves the controls to the player but needs the pointer
  // for its button.
  GameObject* dialogue = HudObject("Dialogue_Panel");
  ASSERT_NE(dialogue, nullptr);
  // The panel is opened directly, without a nurse and without Focus(), so its being visible has to
  // be enough to free the cursor.
  dialogue->SetActive(true);
  world.Step();
  EXPECT_FALSE(engine::Cursor::locked());
  EXPECT_FALSE(turns());
  dialogue->SetActive(false);
  world.Step();
  EXPECT_TRUE(engine::Cursor::locked());

  // Leaving the clinic frees it.
  ASSERT_TRUE(world.LoadScene("MainMenu"));
  // The cursor state is not part of a scene, so a capture could outlive the clinic and leave the
  // menu without a pointer.
  world.Step();
  EXPECT_FALSE(engine::Cursor::locked());
}

TEST_F(DesktopPlayTest, AHudClickWithTheCursorMovedThereTurnsNothing) {
  auto* player = engine::FindObjectOfType<engine::FirstPersonController>();
  const float yaw = player->yaw();
  const float pitch = player->pitch();
  // The click first moves the cursor to the button. In a view steered by the mouse that movement
  // would turn the player, so yaw and pitch must come out as they were, to within 0.001.
  PressHud(*HudObject("HUD/Info_Button")->GetComponent<engine::ui::Button>());
  EXPECT_NEAR(player->yaw(), yaw, 1e-3f);
  EXPECT_NEAR(player->pitch(), pitch, 1e-3f);
}

}  // namespace
