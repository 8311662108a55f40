// Instruments in the shipped clinic scene, played as a player would: aim by turning, take a tool
// with the action button, treat through the tool's own ray, throw it back, react to the patient.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/gameplay_fixture.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/ui_manager.h"
#include "interaction/attachables.h"
#include "interaction/button_detection_system.h"
#include "interaction/detection_system.h"
#include "interaction/raycast_from_camera.h"
#include "interaction/scalpel.h"
#include "interaction/t_owards_player.h"
#include "interaction/tools_manager.h"
#include "interaction/tweezer.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/content/content.h"
#include "platform/media/sprite.h"
#include "platform/physics/physics.h"
#include "platform/scene/destroy.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/view/camera.h"
#include "procedures/water_gun_action.h"
#include "shell/settings_keys.h"

namespace {

using engine::GameObject;
using engine::LogLevel;
using engine::Vec3;
using gameplay_testing::HudObject;
using gameplay_testing::Problems;
using gameplay_testing::ReturningPlayerSceneTest;
using gameplay_testing::ReturningPlayerToolsTest;

/// A returning player (the tutorial's dialogue would hide the action buttons) with the first
/// patient on the hook.
class GamePlayToolsTest : public ReturningPlayerToolsTest {
 protected:
  void Throw(double hold) {
    ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
    world.Step();
    world.RunFor(hold);
    ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
    world.Step();
    world.RunFor(0.4);
  }

  /// A point on the patient's `path` child, in the world.
  Vec3 PatientPart(const std::string& path) const {
    engine::Transform* t = gm->Current_Fruit->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->position() : Vec3(0.f);
  }

  bool SubtaskShown() const { return hud->subtask_action_Button->gameObject()->activeSelf(); }
};

TEST_F(ReturningPlayerSceneTest, APlayerCallsAPatientTakesTheTweezersFromTheTrayAndThrowsThem) {
  auto* hud = FP::UIManager::Instance();
  auto* detection = engine::FindObjectOfType<DetectionSystem>();
  auto* tools = ToolsManager::Instance();
  ASSERT_NE(hud, nullptr);
  ASSERT_NE(detection, nullptr);
  ASSERT_NE(tools, nullptr);
  GameObject* cameraObject = GameObject::FindWithTag("MainCamera");
  ASSERT_NE(cameraObject, nullptr);
  // The player stands on the floor before looking around.
  world.RunFor(0.5);

  // The tray's instruments are in view, on the interactive layer, and not yet in hand.
  GameObject* tweezers = GameObject::Find("Tray_Tweezers");
  ASSERT_NE(tweezers, nullptr);
  for (const char* name :
       {"Tray_Tweezers", "Tray_Scalpel", "Tray_Stapler", "Tray_Scanner", "Tray_Water_Gun"}) {
    GameObject* pickup = GameObject::Find(name);
    ASSERT_NE(pickup, nullptr) << name;
    EXPECT_EQ(pickup->layer, 8) << name;
    EXPECT_NE(pickup->GetComponent<engine::BoxCollider>(), nullptr) << name;
    auto* body = pickup->GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr) << name;
    EXPECT_TRUE(body->isKinematic) << name << " rests on the tray";
    const Vec3 view = cameraObject->GetComponent<engine::Camera>()->WorldToViewportPoint(
        pickup->transform()->position());
    EXPECT_TRUE(view.x > 0.f && view.x < 1.f && view.y > 0.f && view.y < 1.f && view.z > 0.f)
        << name << " is outside the first view";
  }
  ASSERT_EQ(tools->toolsData.size(), 5u);
  for (const ToolsData& data : tools->toolsData) {
    ASSERT_TRUE(data.toolInHand);
    EXPECT_FALSE(data.toolInHand->activeSelf()) << data.toolInHand->name;
    EXPECT_TRUE(data.toolInHand->transform()->IsChildOf(*gm->Right_hand->transform()));
    ASSERT_TRUE(data.prefebTool) << data.toolInHand->name;
    EXPECT_NE(data.prefebTool->GetComponent<engine::Rigidbody>(), nullptr);
    EXPECT_NE(data.prefebTool->GetComponent<engine::Collider>(), nullptr);
  }

  // Aim at the buzzer and press the action button: the first patient rides in.
  AimAt(hanger->patientcall->transform()->position());
  EXPECT_EQ(detection->target.Get(), hanger->patientcall->gameObject());
  PressHud(*hud->actionButton);
  ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
  ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
  EXPECT_EQ(Problems(world), "");

  // Aim at the tweezers and take them.
  AimAt(tweezers->transform()->position());
  EXPECT_EQ(detection->target.Get(), tweezers);
  PressHud(*hud->actionButton);
  EXPECT_FALSE(GameObject::Find("Tray_Tweezers")) << "the pick-up is used up";
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::Tweezer);
  EXPECT_TRUE(tools->GetToolData(ToolsTitles::Tweezer)->toolInHand->activeSelf());
  EXPECT_FALSE(detection->canDetect);
  EXPECT_TRUE(hud->throughTool_btn->gameObject()->activeSelf());
  EXPECT_FALSE(hud->actionButton->gameObject()->activeSelf());

  // Hold the throw button for a second and let go: a copy flies off and the hand is empty.
  ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
  world.Step();
  EXPECT_TRUE(tools->isHolding);
  world.RunFor(1.0);
  ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
  world.Step();
  world.RunFor(0.4);
  EXPECT_EQ(tools->CurrentTool(), nullptr);
  EXPECT_TRUE(detection->canDetect);
  EXPECT_FALSE(hud->throughTool_btn->gameObject()->activeSelf());
  const auto thrown = engine::FindObjectsOfType<Tweezer>();
  ASSERT_EQ(thrown.size(), 1u);
  EXPECT_EQ(thrown[0]->transform()->parent(), nullptr);
  auto* body = thrown[0]->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FALSE(body->isKinematic);
  EXPECT_GT(glm::length(body->velocity()), 0.1f);
  EXPECT_TRUE(world.Logged("Spawning"));
  EXPECT_EQ(Problems(world), "");
}

TEST_F(ReturningPlayerSceneTest, EveryTrayInstrumentIsTakenIntoTheHandAndThrownBack) {
  auto* hud = FP::UIManager::Instance();
  auto* detection = engine::FindObjectOfType<DetectionSystem>();
  auto* tools = ToolsManager::Instance();
  world.RunFor(0.5);
  // Front to back as seen from the door: the sweep takes the nearest instrument along the aim.
  const std::vector<std::pair<std::string, ToolsTitles>> tray = {
      {"Tray_Tweezers", ToolsTitles::Tweezer},     {"Tray_Scanner", ToolsTitles::Scanner},
      {"Tray_Stapler", ToolsTitles::Stiching_Gun}, {"Tray_Scalpel", ToolsTitles::Scalpel},
      {"Tray_Water_Gun", ToolsTitles::waterGun},
  };
  for (const auto& [name, tool] : tray) {
    GameObject* pickup = GameObject::Find(name);
    ASSERT_NE(pickup, nullptr) << name;
    AimAt(pickup->transform()->position());
    ASSERT_EQ(detection->target.Get(), pickup)
        << name << " aimed at " << (detection->target ? detection->target->name : "nothing");
    PressHud(*hud->actionButton);
    EXPECT_FALSE(GameObject::Find(name)) << name;
    ASSERT_EQ(tools->GetCurrentToolType(), tool) << name;
    GameObject* inHand = tools->GetToolData(tool)->toolInHand.Get();
    EXPECT_TRUE(inHand->activeInHierarchy()) << name << " shows in the hand";

    // A charged throw sends the copy away from the tray instead of dropping it in the aim.
    ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
    world.Step();
    world.RunFor(1.0);
    ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
    world.Step();
    world.RunFor(0.4);
    EXPECT_EQ(tools->CurrentTool(), nullptr) << name;
    EXPECT_FALSE(inHand->activeSelf()) << name;
    EXPECT_TRUE(detection->canDetect) << name;
  }
  EXPECT_TRUE(world.Logged("DRop_Scanner"));
  EXPECT_TRUE(world.Logged("DRop_Water_Gun"));
  EXPECT_EQ(world.CountLogged("Spawning"), 5);
  EXPECT_TRUE(gm->playerAnimator->enabled()) << "the scanner and gun poses hand the arms back";
  for (const auto& line : world.logs()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(GamePlayToolsTest, AFullThrowAtTheWallLeavesTheInstrumentInTheRoom) {
  Take("Tray_Scalpel");
  AimAt({-5.f, 1.5f, 4.f});
  Throw(3.0);
  const auto thrown = engine::FindObjectsOfType<Scalpel>();
  ASSERT_EQ(thrown.size(), 1u);
  engine::Rigidbody* body = thrown[0]->GetComponent<engine::Rigidbody>();
  ASSERT_NE(body, nullptr);
  world.RunFor(4.0);
  const Vec3 at = thrown[0]->transform()->position();
  EXPECT_TRUE(at.x > -6.f && at.x < 6.f && at.z > -3.4f && at.z < 4.f && at.y > -0.05f &&
              at.y < 4.f)
      << "came to rest at " << at.x << ", " << at.y << ", " << at.z;
  EXPECT_LT(glm::length(body->velocity()), 0.5f) << "lies still on the floor";
  // It can be taken again from where it lies.
  AimAt(at);
  EXPECT_EQ(detection->target.Get(), thrown[0]->gameObject());
}

TEST_F(GamePlayToolsTest, EveryAilmentOfTheArrivedPatientIsInSightOfThePlayer) {
  CallPatient();
  auto* roles = gm->Current_Fruit->GetComponent<Assign_roles>();
  ASSERT_NE(roles, nullptr);
  const Vec3 eye = GameObject::FindWithTag("MainCamera")->transform()->position();
  std::vector<GameObject*> parts;
  for (const auto* list :
       {&roles->bellyWormObjects, &roles->insectsObjects, &roles->pregnantObjects,
        &roles->stitchObjects, &roles->washingObjects}) {
    for (const auto& p : *list) parts.push_back(p.Get());
  }
  ASSERT_FALSE(parts.empty());
  for (GameObject* part : parts) {
    const Vec3 to = part->transform()->position() - eye;
    // The room, the desk and what stands on it, but not the patient itself.
    const auto blocked = engine::Physics::Raycast(eye, glm::normalize(to), glm::length(to),
                                                  engine::LayerMask((1u << 0) | (1u << 8)));
    EXPECT_FALSE(blocked.has_value())
        << part->name << " is hidden behind " << (blocked ? blocked->gameObject->name : "");
  }
}

TEST_F(GamePlayToolsTest, EachToolInHandHasItsGuideAndARayOnThePartItTreats) {
  struct Expect {
    ToolsTitles tool;
    int layer;  // -1: no ray of its own
    bool action;
  };
  const std::vector<Expect> expected = {
      {ToolsTitles::Tweezer, 10, false},      {ToolsTitles::Scalpel, 11, false},
      {ToolsTitles::Stiching_Gun, 12, false}, {ToolsTitles::Scanner, -1, false},
      {ToolsTitles::waterGun, 9, true},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(static_cast<int>(e.tool));
    const ToolsData* data = tools->GetToolData(e.tool);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->detectionObject);
    EXPECT_FALSE(data->detectionObject->activeSelf()) << "hidden until the tool is taken";
    auto* ray = data->toolInHand->GetComponent<RaycastFromCamera>();
    if (e.layer < 0) {
      EXPECT_EQ(ray, nullptr);
      continue;
    }
    ASSERT_NE(ray, nullptr);
    EXPECT_TRUE(ray->detectionLayer.Contains(e.layer));
    EXPECT_FLOAT_EQ(ray->rayDistance, 20.f);
    EXPECT_NE(ray->Action_sprite, nullptr);
    EXPECT_EQ(data->toolInHand->GetComponent<Water_Gun_action>() != nullptr, e.action);
  }
  // The parts those rays look for sit on every patient, on the layers above.
  for (const std::string& name : gameplay_testing::ShippedTemplates()) {
    if (name.rfind("Patient_", 0) != 0) continue;
    SCOPED_TRACE(name);
    GameObject* tpl = engine::Content::GetPrefab(name);
    ASSERT_NE(tpl, nullptr);
    auto* roles = tpl->GetComponent<Assign_roles>();
    ASSERT_NE(roles, nullptr);
    // The belly's mark for the scalpel, then the worms the incision uncovers.
    ASSERT_FALSE(roles->bellyWormObjects.empty());
    EXPECT_EQ(roles->bellyWormObjects.front()->layer, 11);
    for (std::size_t i = 1; i < roles->bellyWormObjects.size(); ++i) {
      EXPECT_EQ(roles->bellyWormObjects[i]->layer, 10);
      EXPECT_NE(roles->bellyWormObjects[i]->GetComponent<engine::Collider>(), nullptr);
    }
    for (const auto& wound : roles->stitchObjects) {
      EXPECT_EQ(wound->layer, 12);
      EXPECT_NE(wound->GetComponent<engine::Collider>(), nullptr);
    }
    auto* marks = tpl->GetComponent<Attachables>();
    ASSERT_NE(marks, nullptr);
    ASSERT_TRUE(marks->Cut_Decal);
    EXPECT_EQ(marks->Cut_Decal->layer, 11);
    EXPECT_NE(marks->Cut_Decal->GetComponent<engine::Collider>(), nullptr);
    EXPECT_FALSE(marks->Cut_Decal->activeSelf());
    ASSERT_TRUE(marks->Angry_symbol);
    EXPECT_FALSE(marks->Angry_symbol->activeSelf());
    ASSERT_FALSE(marks->Hearts.empty());
    for (const auto& heart : marks->Hearts) EXPECT_FALSE(heart->activeSelf());
  }
}

TEST_F(GamePlayToolsTest, TheTweezersRayOffersTheSubtaskButtonOnlyOverAWorm) {
  CallPatient();
  Take("Tray_Tweezers");
  const ToolsData* data = tools->GetToolData(ToolsTitles::Tweezer);
  EXPECT_TRUE(data->detectionObject->activeInHierarchy()) << "the aim guide shows with the tool";
  EXPECT_FALSE(SubtaskShown());

  // The opened belly shows a worm (the incision's work); aiming at it offers the pluck.
  auto* roles = gm->Current_Fruit->GetComponent<Assign_roles>();
  ASSERT_NE(roles, nullptr);
  GameObject* worm = roles->bellyWormObjects.at(1).Get();
  worm->SetActive(true);
  worm->transform()->parent()->gameObject()->SetActive(true);
  AimAt(worm->transform()->position());
  EXPECT_TRUE(SubtaskShown());
  EXPECT_EQ(gm->Current_patient.Get(), worm);
  auto* icon = hud->subtask_action_Button->GetComponent<engine::ui::Image>();
  ASSERT_NE(icon, nullptr);
  ASSERT_NE(icon->sprite, nullptr);
  EXPECT_EQ(icon->sprite->name, "Icon_Tweezers");
  // The ray's line repeats every frame: at debug level only, off by default.
  EXPECT_FALSE(world.Logged("Hit: " + worm->name));
  engine::Log::SetMinLevel(engine::LogLevel::Debug);
  world.Step();
  EXPECT_TRUE(world.Logged("Hit: " + worm->name));
  // The action button and the outline stay as they were when the tool was taken.
  EXPECT_FALSE(hud->actionButton->gameObject()->activeSelf());
  EXPECT_FALSE(detection->canDetect);

  // The rest of the patient is not the tweezers' business.
  AimAt(PatientPart("Eye_L"));
  EXPECT_FALSE(SubtaskShown());
  AimAt(worm->transform()->position());
  EXPECT_TRUE(SubtaskShown());

  // Pressing the throw button puts the guide away with the charge.
  ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
  world.Step();
  EXPECT_FALSE(data->detectionObject->activeSelf());
  ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
  world.RunFor(0.5);
  EXPECT_FALSE(SubtaskShown()) << "the release hides the subtask button";
  EXPECT_EQ(Problems(world), "");
}

TEST_F(GamePlayToolsTest, TheWaterGunBindsItsEmptyActionOnceAndGivesTheHandBack) {
  CallPatient();
  engine::Transform* hand = gm->Right_hand->transform();
  const Vec3 rest = hand->localPosition();
  Take("Tray_Water_Gun");
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::waterGun);
  EXPECT_FALSE(gm->playerAnimator->enabled());
  // The player turns while the hand moves: the gun still ends where the target is in view.
  AimAt(gm->Current_Fruit->transform()->position() + Vec3(0.4f, 0.3f, 0.f));
  world.RunFor(0.3);
  EXPECT_NEAR(
      glm::distance(hand->position(), gm->Right_hand_backwards_target->transform()->position()),
      0.f, 1e-3f);

  // Aimed at the patient, the subtask button runs the gun's action once per press; washing
  // itself comes from the gun's beam, so the press changes nothing.
  AimAt(gm->Current_Fruit->transform()->position());
  ASSERT_TRUE(SubtaskShown());
  EXPECT_EQ(hud->subtask_action_Button->onClick.ListenerCount(), 1);
  world.Step();
  EXPECT_EQ(hud->subtask_action_Button->onClick.ListenerCount(), 1);
  PressHud(*hud->subtask_action_Button);
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::waterGun);

  // Looking away unbinds it.
  AimAt(gm->Current_Fruit->transform()->position() + Vec3(0.f, 3.f, 0.f));
  EXPECT_FALSE(SubtaskShown());
  EXPECT_EQ(hud->subtask_action_Button->onClick.ListenerCount(), 0);

  // A release brings the right hand back to where it was and wakes the hand animator.
  ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
  world.Step();
  ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
  ASSERT_TRUE(world.RunUntil([&] { return gm->playerAnimator->enabled(); }, 1.0));
  // Where it was beside the player, though the player has turned twice since taking the gun.
  EXPECT_NEAR(glm::distance(hand->localPosition(), rest), 0.f, 0.02f);
  world.RunFor(0.4);
  EXPECT_EQ(tools->CurrentTool(), nullptr);
  EXPECT_TRUE(world.Logged("DRop_Water_Gun"));
  EXPECT_EQ(Problems(world), "");
}

TEST_F(GamePlayToolsTest, ReactionButtonsPlayOnlyWhileFacingThePatient) {
  CallPatient();
  auto* marks = gm->Current_Fruit->GetComponent<Attachables>();
  ASSERT_NE(marks, nullptr);
  auto heartsShown = [&] {
    for (const auto& h : marks->Hearts) {
      if (!h->activeSelf()) return false;
    }
    return true;
  };
  auto heartsHidden = [&] {
    for (const auto& h : marks->Hearts) {
      if (h->activeSelf()) return false;
    }
    return true;
  };
  auto button = [](const char* path) {
    GameObject* go = HudObject(path);
    EXPECT_NE(go, nullptr) << path;
    return go ? go->GetComponent<engine::ui::Button>() : nullptr;
  };
  engine::ui::Button* tap = button("HUD/Reaction_Group/Tap_Button");
  engine::ui::Button* punch = button("HUD/Reaction_Group/Punch_Button");
  engine::ui::Button* tease = button("HUD/Reaction_Group/Tease_Button");
  ASSERT_TRUE(tap && punch && tease);
  engine::Animator* patient = gm->Current_Fruit->GetComponent<engine::Animator>();
  ASSERT_NE(patient, nullptr);

  // Looking past the patient: the tap does nothing.
  AimAt(gm->Current_Fruit->transform()->position() + Vec3(0.f, 3.f, 0.f));
  EXPECT_FALSE(gm->Towards_player);
  PressHud(*tap);
  world.RunFor(1.0);
  EXPECT_TRUE(heartsHidden());
  EXPECT_TRUE(patient->IsName("Idle"));

  // Face to face: the hand taps, the patient smiles and shows its hearts for two seconds.
  AimAt(PatientPart("Face"));
  EXPECT_TRUE(gm->Towards_player);
  ASSERT_TRUE(engine::ui::Click(*tap));
  world.Step();
  world.Step();
  world.RunFor(0.45);
  EXPECT_TRUE(heartsHidden());
  world.RunFor(0.1);
  EXPECT_TRUE(heartsShown());
  EXPECT_TRUE(gm->playerAnimator->IsName("Fruit_Tap")) << gm->playerAnimator->GetCurrentStateName();
  EXPECT_TRUE(patient->IsName("Smile")) << patient->GetCurrentStateName();
  world.RunFor(1.85);
  EXPECT_TRUE(heartsShown());
  world.RunFor(0.1);
  EXPECT_TRUE(heartsHidden());
  // The faces go back to rest once played.
  ASSERT_TRUE(world.RunUntil([&] { return patient->IsName("Idle"); }, 2.0));

  // Still facing it (the flag holds while the sweep keeps meeting the patient): punch, tease.
  AimAt(gm->Current_Fruit->transform()->position());
  EXPECT_TRUE(gm->Towards_player);
  const Vec3 facing = GameObject::FindWithTag("MainCamera")->transform()->forward();
  PressHud(*punch);
  EXPECT_GT(glm::dot(facing, GameObject::FindWithTag("MainCamera")->transform()->forward()),
            0.9999f)
      << "pressing a HUD button does not turn the view";
  EXPECT_TRUE(world.RunUntil([&] { return gm->playerAnimator->IsName("Punch"); }, 1.0));
  EXPECT_TRUE(world.RunUntil([&] { return patient->IsName("Sad"); }, 1.0));

  engine::NullAudioBackend* voices = world.engine().System<engine::AudioSystem>().nullBackend();
  ASSERT_NE(voices, nullptr);
  EXPECT_TRUE(gm->Towards_player);
  PressHud(*tease);
  EXPECT_TRUE(world.RunUntil([&] { return gm->playerAnimator->IsName("Tease"); }, 1.0));
  EXPECT_TRUE(world.RunUntil([&] { return patient->IsName("Angry"); }, 1.0));
  bool tickled = false;
  for (const auto& v : voices->history()) tickled |= v.clip && v.clip == tools->Tickling_audio;
  EXPECT_TRUE(tickled);
  EXPECT_EQ(Problems(world), "");
}

}  // namespace
