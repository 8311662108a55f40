/*
 * Drives ToolsManager through a whole tool cycle in a simulated world: enable a tool, press,
 * charge while time passes, release, and wait for the pick-up copy to appear. ToolsManagerTest
 * wires a game manager, rig, hands, camera, HUD and two tool entries, then steps once so the
 * manager is running before a test body starts. The tests then read the outcome from object
 * visibility, animator flags, rigid bodies and log lines. Pick-up components such as the scalpel
 * and water gun enter the same cycle through Execute. ToolsReactionTest adds a patient with hearts
 * to check the timed reaction to a tap.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ads/ads_manager.h"
#include "checkpoint/physics_pickup.h"
#include "clinic/game_economy.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "interaction/attachables.h"
#include "interaction/auto_gun.h"
#include "interaction/detection_system.h"
#include "interaction/hair_trimmer.h"
#include "interaction/scalpel.h"
#include "interaction/tools_manager.h"
#include "interaction/tweezer.h"
#include "interaction/water_gun.h"
#include "interaction/worm_scanner.h"
#include "platform/anim/anim.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_trigger.h"
#include "platform/view/camera.h"
#include "support/world.h"
#include "weapons/gun_inventory.h"

namespace {

using engine::GameObject;
using engine::Vec3;

// Simulation step in seconds, so one second of world time is 50 steps. Charge times and delays in
// these tests can only be resolved to about this grain.
constexpr double kStep = 0.02;

// Builds a minimal prefab in memory, so no asset file is needed. The name is pasted into the JSON
// unescaped and must not contain quotes or backslashes. A load failure is recorded as a test
// failure and gives null, which would then look like an entry without a pick-up.
GameObject* PickupTemplate(std::string_view name) {
  std::string text = R"({"name": ")";
  text += name;
  // The Rigidbody is what Thrown() searches for, so a template without one would make its copies
  // invisible to the tests.
  text += R"(", "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"}]})";
  auto tpl = engine::Content::LoadPrefabText(text, std::string(name) + ".prefab.json");
  EXPECT_TRUE(tpl) << tpl.error().message;
  return tpl ? tpl.value() : nullptr;
}

class ToolsManagerTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    gm = world.Add<FP::GameManager>("GameManager");
    rig = world.Create("Player");
    hands = world.Create("Hands", rig->transform())->AddComponent<engine::Animator>();
    auto controller = std::make_shared<engine::AnimatorController>();
    // Hold and Through are the two flags the tests read back from the hands.
    controller->parameters = {{"Hold", engine::AnimatorParameterType::Bool},
                              {"Through", engine::AnimatorParameterType::Bool}};
    controller->states.push_back({});
    controller->states.back().name = "Idle";
    hands->SetController(controller);
    // The manager's references are filled in before ToolsManager is added and the world is
    // stepped, since the first test expects the tools to have taken the animator from here by the
    // end of SetUp.
    gm->player = rig->transform();
    gm->playerAnimator = hands;
    rightHand = world.Create("Right_hand", rig->transform());
    rightHand->transform()->SetPosition({0.4f, 1.f, 0.2f});
    gm->Right_hand = rightHand;
    GameObject* back = world.Create("Right_hand_backwards_target");
    back->transform()->SetPosition({0.1f, 0.8f, -0.3f});
    gm->Right_hand_backwards_target = back->transform();
    GameObject* cam = world.Create("Camera");
    cam->tag = "MainCamera";
    // Turned away from the hand's forward, so the throw is seen to follow the camera.
    cam->transform()->SetRotation(engine::Quat(Vec3(0.f, glm::radians(90.f), 0.f)));
    cam->AddComponent<engine::Camera>();

    scalpelInHand = world.Create("ScalpelInHand", rig->transform());
    scalpelInHand->transform()->SetPosition({0.5f, 1.2f, 0.6f});
    waterGunInHand = world.Create("WaterGunInHand", rig->transform());
    hud = world.Add<FP::UIManager>("HUD");
    hud->throughTool_btn = world.Add<engine::ui::Button>("ThrowButton");
    hud->actionButton = world.Add<engine::ui::Button>("ActionButton");
    hud->actionPickButton = world.Add<engine::ui::Button>("PickButton");
    hud->subtask_action_Button = world.Add<engine::ui::Button>("SubtaskButton");
    hud->_crossHair = world.Create("CrossHair");
    tools = world.Add<ToolsManager>("ToolsManager");
    // Each entry is the in-hand model, the pick-up template, an empty detection object and the
    // title. The scalpel must stay at index 0, because one test edits that entry directly.
    tools->toolsData.push_back(
        {scalpelInHand, PickupTemplate("ScalpelPickup"), {}, ToolsTitles::Scalpel});
    tools->toolsData.push_back(
        {waterGunInHand, PickupTemplate("WaterGunPickup"), {}, ToolsTitles::waterGun});
    // Runs the first activation, which hides the in-hand models. Tests that append entries later
    // do so after this pass.
    world.Step(kStep);
  }

  /// Presses the throw button for `seconds`, releases it and lets the release finish.
  void Throw(double seconds) {
    engine::PointerEventData d;
    tools->OnPointerDown(d);
    // Zero seconds skips the world run altogether, so press and release come with no time between
    // them and no charge builds up.
    if (seconds > 0) world.RunFor(seconds, kStep);
    tools->OnPointerUp(d);
    // The copy is absent 0.29 s after the release and present by 0.32 s, as the tap test checks,
    // so 0.34 s (17 steps) covers the wait.
    world.RunFor(0.34, kStep);
  }

  /// The pick-up copies the releases created.
  std::vector<engine::Rigidbody*> Thrown() const {
    // Collects every rigid body in the world. The fixture creates none itself, so the result
    // stands for released copies only as long as a test adds no other body.
    std::vector<engine::Rigidbody*> out;
    for (auto* body : engine::FindObjectsOfType<engine::Rigidbody>()) out.push_back(body);
    return out;
  }

  FP::GameManager* gm = nullptr;
  GameObject* rig = nullptr;
  engine::Animator* hands = nullptr;
  GameObject* rightHand = nullptr;
  GameObject* scalpelInHand = nullptr;
  GameObject* waterGunInHand = nullptr;
  FP::UIManager* hud = nullptr;
  ToolsManager* tools = nullptr;
};

bool Shown(const engine::Component* c) { return c->gameObject()->activeSelf(); }

TEST_F(ToolsManagerTest, FirstActivationHidesEveryInHandModel) {
  EXPECT_FALSE(scalpelInHand->activeSelf());
  EXPECT_FALSE(waterGunInHand->activeSelf());
  EXPECT_EQ(tools->playerAnimator.Get(), hands);
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::None);
}

TEST_F(ToolsManagerTest, EnableToolShowsTheModelAndMarksTheHandBusy) {
  tools->EnableTool(ToolsTitles::Scalpel);
  EXPECT_TRUE(scalpelInHand->activeSelf());
  EXPECT_TRUE(tools->isInAction);
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::Scalpel);
  // Compares pointers: the lookup by title and the held tool must be the same entry, not two equal
  // copies.
  EXPECT_EQ(tools->GetToolData(ToolsTitles::Scalpel), tools->CurrentTool());
  EXPECT_TRUE(hands->GetBool("Hold"));
}

TEST_F(ToolsManagerTest, TheHandFlagsFollowPressAndRelease) {
  tools->EnableTool(ToolsTitles::Scalpel);
  engine::PointerEventData d;
  tools->OnPointerDown(d);
  EXPECT_TRUE(hands->GetBool("Through"));
  tools->OnPointerUp(d);
  // No world time passes after the release, so the flags have to clear at once and not when the
  // copy appears.
  EXPECT_FALSE(hands->GetBool("Hold"));
  EXPECT_FALSE(hands->GetBool("Through"));
  EXPECT_FALSE(tools->isInAction);
}

TEST_F(ToolsManagerTest, TheHudSwapsTheActionButtonsForTheThrowButtonWhileHolding) {
  EXPECT_FALSE(Shown(hud->throughTool_btn.Get()));
  tools->EnableTool(ToolsTitles::Scalpel);
  EXPECT_TRUE(Shown(hud->throughTool_btn.Get()));
  EXPECT_FALSE(Shown(hud->actionButton.Get()));
  EXPECT_FALSE(Shown(hud->actionPickButton.Get()));
  Throw(0.0);
  EXPECT_FALSE(Shown(hud->throughTool_btn.Get()));
  EXPECT_FALSE(Shown(hud->subtask_action_Button.Get()));
  EXPECT_TRUE(hud->_crossHair->activeSelf());
}

TEST_F(ToolsManagerTest, TheThrowButtonsPointerEventsDriveTheThrow) {
  // The fixture adds no EventTrigger itself, so finding one shows the button was wired during
  // setup. Calling the trigger instead of the manager tests that connection.
  auto* trigger = hud->throughTool_btn->gameObject()->GetComponent<engine::ui::EventTrigger>();
  ASSERT_NE(trigger, nullptr);
  tools->EnableTool(ToolsTitles::Scalpel);
  engine::PointerEventData d;
  trigger->OnPointerDown(d);
  EXPECT_TRUE(tools->isHolding);
  world.RunFor(1.0, kStep);
  trigger->OnPointerUp(d);
  world.RunFor(0.34, kStep);
  EXPECT_EQ(tools->CurrentTool(), nullptr);
  ASSERT_EQ(Thrown().size(), 1u);
}

TEST_F(ToolsManagerTest, AnEntryWithoutAPickUpEmptiesTheHandWithoutACopy) {
  tools->toolsData[0].prefebTool = nullptr;
  tools->EnableTool(ToolsTitles::Scalpel);
  Throw(0.5);
  EXPECT_TRUE(Thrown().empty());
  EXPECT_EQ(tools->CurrentTool(), nullptr);
  EXPECT_FALSE(scalpelInHand->activeSelf());
  // On this path isHolding stays set, whereas a release that makes a copy ends with it cleared.
  EXPECT_TRUE(tools->isHolding);
}

TEST_F(ToolsManagerTest, ASecondReleaseDuringTheWaitMakesNoSecondCopy) {
  tools->EnableTool(ToolsTitles::Scalpel);
  engine::PointerEventData d;
  tools->OnPointerDown(d);
  tools->OnPointerUp(d);
  // Stays well inside the wait of roughly 0.3 s, so the second press and release arrive while the
  // first copy is still pending. The later 0.5 s run would be long enough for a second copy to
  // show up.
  world.RunFor(0.1, kStep);
  tools->OnPointerDown(d);
  tools->OnPointerUp(d);
  world.RunFor(0.5, kStep);
  EXPECT_EQ(Thrown().size(), 1u);
  EXPECT_EQ(world.CountLogged("Spawning"), 1);
}

TEST_F(ToolsManagerTest, AGunHidesTheRigWhileInHandAndEnablesItsWeapon) {
  // Created without the rig as parent, unlike the other in-hand models: the rig is hidden while
  // the gun is held and later turns to follow the gun, so the gun must not hang from it.
  GameObject* gunInHand = world.Create("GunInHand");
  auto* inventory = gunInHand->AddComponent<GunInventory>();
  GameObject* weapon = world.Create("Weapon", gunInHand->transform());
  weapon->SetActive(false);
  inventory->currentGun = weapon;
  GameObject* fake = world.Create("FakeGun");
  fake->SetActive(false);
  tools->fakeGunInHand = fake;
  tools->toolsData.push_back({gunInHand, PickupTemplate("GunPickup"), {}, ToolsTitles::Gun1});
  tools->EnableTool(ToolsTitles::Gun1);
  EXPECT_TRUE(weapon->activeSelf());
  EXPECT_FALSE(rig->activeSelf());
  engine::PointerEventData d;
  tools->OnPointerDown(d);
  EXPECT_TRUE(fake->activeSelf());
  EXPECT_FALSE(gunInHand->activeSelf());
  EXPECT_TRUE(rig->activeSelf());
  // While charged, the rig turns with the gun's heading only.
  gunInHand->transform()->SetRotation(
      engine::Quat(Vec3(glm::radians(20.f), glm::radians(35.f), 0.f)));
  // The gun model is hidden by now, yet its transform still steers the rig. Its 20 degree pitch
  // must be dropped, leaving facing.y at 0, while the 35 degree yaw comes back from atan2(x, z),
  // which measures heading from +Z towards +X.
  world.Step(kStep);
  const Vec3 facing = rig->transform()->forward();
  EXPECT_NEAR(facing.y, 0.f, 1e-4f);
  EXPECT_NEAR(glm::degrees(std::atan2(facing.x, facing.z)), 35.f, 1e-2f);
  tools->OnPointerUp(d);
  world.RunFor(0.34, kStep);
  EXPECT_FALSE(fake->activeSelf());
  EXPECT_TRUE(rig->activeSelf());
  EXPECT_EQ(Thrown().size(), 1u);
  // A gun's release makes its copy without the log line that the scalpel's release writes.
  EXPECT_FALSE(world.Logged("Spawning"));
}

TEST_F(ToolsManagerTest, TheScannerHoldPoseEndsWithTheRelease) {
  // The entry has no pick-up template, so the release creates no copy and the test is left with
  // the hand pose alone.
  tools->toolsData.push_back({world.Create("ScannerInHand"), {}, {}, ToolsTitles::Scanner});
  GameObject* left = world.Create("Left_hand");
  gm->Left_hand = left;
  GameObject* rightPose = world.Create("Right_hand_Scaner");
  rightPose->transform()->SetPosition({0.2f, 1.1f, 0.5f});
  GameObject* leftPose = world.Create("Left_hand_Scaner");
  leftPose->transform()->SetPosition({-0.2f, 1.1f, 0.5f});
  gm->Right_hand_Scaner = rightPose->transform();
  gm->Left_hand_Scaner = leftPose->transform();
  world.Create("Scanner")->AddComponent<worm_Scanner>()->Execute();
  // The animator is off while the hands sit at the scanner pose and must come back on with the
  // release.
  EXPECT_FALSE(hands->enabled());
  EXPECT_NEAR(glm::distance(rightHand->transform()->position(), Vec3(0.2f, 1.1f, 0.5f)), 0.f,
              1e-4f);
  EXPECT_NEAR(glm::distance(left->transform()->position(), Vec3(-0.2f, 1.1f, 0.5f)), 0.f, 1e-4f);
  EXPECT_TRUE(world.Logged("scanner used 1 time(s)"));
  Throw(0.0);
  EXPECT_TRUE(hands->enabled());
  EXPECT_TRUE(world.Logged("DRop_Scanner"));
}

TEST_F(ToolsManagerTest, EnableToolWithoutAnEntryLeavesTheHandEmpty) {
  tools->EnableTool(ToolsTitles::Tweezer);
  EXPECT_EQ(tools->CurrentTool(), nullptr);
  // The hand is marked busy even though no entry was found, so isInAction alone does not prove
  // that a tool is held.
  EXPECT_TRUE(tools->isInAction);
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::None);
}

TEST_F(ToolsManagerTest, TapAndReleaseDropsTheCopyAtTheHandWithNoPush) {
  tools->EnableTool(ToolsTitles::Scalpel);
  const Vec3 hand = scalpelInHand->transform()->position();
  engine::PointerEventData d;
  tools->OnPointerDown(d);
  tools->OnPointerUp(d);
  // Together with the 0.03 s run below, this brackets the delay: nothing at 0.29 s, one copy by
  // 0.32 s.
  world.RunFor(0.29, kStep);
  EXPECT_TRUE(Thrown().empty());
  world.RunFor(0.03, kStep);
  auto bodies = Thrown();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_FALSE(bodies[0]->isKinematic);
  // Only x and z are checked, here and for the position, because gravity may already have moved
  // the copy along y.
  EXPECT_NEAR(bodies[0]->velocity().x, 0.f, 1e-4f);
  EXPECT_NEAR(bodies[0]->velocity().z, 0.f, 1e-4f);
  ASSERT_NE(engine::Camera::main(), nullptr);
  const Vec3 at = bodies[0]->transform()->position();
  EXPECT_NEAR(at.x, hand.x, 1e-4f);
  EXPECT_NEAR(at.z, hand.z, 1e-4f);
  EXPECT_EQ(tools->CurrentTool(), nullptr);
  EXPECT_FALSE(scalpelInHand->activeSelf());
  EXPECT_FALSE(tools->isHolding);
  EXPECT_TRUE(world.Logged("Spawning"));
}

TEST_F(ToolsManagerTest, DetectionIsOffExactlyWhileAToolIsInHand) {
  auto* detection = DetectionSystem::Instance();
  auto* pickup = world.Add<PhysicsPickup>("PhysicsPickup");
  tools->EnableTool(ToolsTitles::Scalpel);
  EXPECT_FALSE(detection->canDetect);
  EXPECT_FALSE(pickup->can_Pick);
  Throw(0.0);
  EXPECT_TRUE(detection->canDetect);
  EXPECT_TRUE(pickup->can_Pick);
}

TEST_F(ToolsManagerTest, ThrowImpulseGrowsWithTheHoldAndCapsAtTheFullCharge) {
  struct Case {
    double hold;
    float speed;
  };
  // The expected speeds follow 500 * min(hold / 2, 1): 0.5 s gives 125, 1 s gives 250, and both 2
  // s and 3 s give 500. The order is mixed, so a charge carried over from an earlier throw would
  // show.
  for (const Case c : {Case{1.0, 250.f}, Case{3.0, 500.f}, Case{2.0, 500.f}, Case{0.5, 125.f}}) {
    SCOPED_TRACE(c.hold);
    // Removes the previous case's copy, and the step after it lets the removal take effect, so
    // that exactly one body is found below.
    for (auto* body : Thrown()) engine::Destroy(body->gameObject());
    world.Step(kStep);
    tools->EnableTool(ToolsTitles::Scalpel);
    Throw(c.hold);
    auto bodies = Thrown();
    ASSERT_EQ(bodies.size(), 1u);
    // Along the camera's forward: gravity acts across it, so this is the impulse on a 1 kg body.
    ASSERT_NE(engine::Camera::main(), nullptr);
    const Vec3 forward = engine::Camera::main()->transform()->forward();
    const float along = glm::dot(bodies[0]->velocity(), forward);
    // One physics step of charge either way is within the measuring grain.
    EXPECT_NEAR(along, c.speed, 500.f * 0.02f / 2.f + 0.5f);
  }
}

TEST_F(ToolsManagerTest, AZeroChargeTimeThrowsAtFullForceInsteadOfDividingByZero) {
  // With no hold time either, a plain hold / maxHoldTime would be 0 / 0, which is NaN in floating
  // point and would fail the comparison below.
  tools->maxHoldTime = 0.f;
  tools->EnableTool(ToolsTitles::Scalpel);
  Throw(0.0);
  auto bodies = Thrown();
  ASSERT_EQ(bodies.size(), 1u);
  const Vec3 forward = engine::Camera::main()->transform()->forward();
  EXPECT_NEAR(glm::dot(bodies[0]->velocity(), forward), 500.f, 0.5f);
}

TEST_F(ToolsManagerTest, ReleaseWithNoToolInHandDoesNothing) {
  engine::PointerEventData d;
  tools->OnPointerDown(d);
  // A press with an empty hand must not start a charge, so the release that follows has nothing to
  // act on.
  EXPECT_FALSE(tools->isHolding);
  tools->OnPointerUp(d);
  world.RunFor(0.5, kStep);
  EXPECT_TRUE(Thrown().empty());
  EXPECT_FALSE(world.Logged("Spawning"));
}

TEST_F(ToolsManagerTest, ReleasingTheWaterGunReturnsTheRightHand) {
  // Taken before the pick-up moves the hand, since this is the position the release has to
  // restore.
  const Vec3 before = rightHand->transform()->position();
  GameObject* pickup = world.Create("WaterGun");
  auto* gun = pickup->AddComponent<Water_Gun>();
  world.Step(kStep);
  gun->Execute();
  EXPECT_FALSE(hands->enabled());
  world.RunFor(0.3, kStep);
  EXPECT_NEAR(glm::distance(rightHand->transform()->position(), Vec3(0.1f, 0.8f, -0.3f)), 0.f,
              1e-4f);
  EXPECT_TRUE(world.Logged("washgun used 1 time(s)"));
  EXPECT_EQ(tools->GetCurrentToolType(), ToolsTitles::waterGun);

  Throw(0.0);
  // Adds to the 0.34 s inside Throw, giving the hand 0.54 s after the release to travel back.
  world.RunFor(0.2, kStep);
  EXPECT_TRUE(world.Logged("DRop_Water_Gun"));
  EXPECT_NEAR(glm::distance(rightHand->transform()->position(), before), 0.f, 1e-4f);
  EXPECT_TRUE(hands->enabled());
  EXPECT_EQ(tools->CurrentTool(), nullptr);
}

TEST_F(ToolsManagerTest, TakingTheScalpelThreeTimesRequestsOneInterstitial) {
  // The request counter is read as a difference, so requests made before this test do not matter.
  const int before = AdsManager::InterstitialRequests();
  for (int i = 0; i < 3; ++i) {
    // Each round uses a new pick-up object that is gone after the next step. The log still counts
    // 1, 2, 3, so the use count is not kept in the single object.
    auto* pickup = world.Create("Scalpel")->AddComponent<Scalpel>();
    world.Step(kStep);
    pickup->Execute();
    world.Step(kStep);
    EXPECT_TRUE(engine::FindObjectsOfType<Scalpel>().empty());
  }
  EXPECT_TRUE(world.Logged("scalp used 1 time(s)"));
  EXPECT_TRUE(world.Logged("scalp used 2 time(s)"));
  EXPECT_TRUE(world.Logged("scalp 3 tries complete"));
  EXPECT_EQ(AdsManager::InterstitialRequests() - before, 1);
}

// Three uses in all, but only two of one kind: a count shared between the tools would reach three
// here and request an ad.
TEST_F(ToolsManagerTest, TweezersTwiceAndScalpelOnceRequestNoAd) {
  const int before = AdsManager::InterstitialRequests();
  world.Create("T1")->AddComponent<Tweezer>()->Execute();
  world.Create("T2")->AddComponent<Tweezer>()->Execute();
  world.Create("S")->AddComponent<Scalpel>()->Execute();
  world.Step(kStep);
  EXPECT_EQ(AdsManager::InterstitialRequests() - before, 0);
}

TEST_F(ToolsManagerTest, SellingPaysTheFixedAmountWhateverThePrice) {
  auto* economy = GameEconomy::Instance();
  auto* gun = world.Create("AutoGun")->AddComponent<AutoGun>();
  // Prices of 500 and 0 both pay 300, so the two sales raise the cash by 600 in total.
  gun->price = 500;
  auto* trimmer = world.Create("HairTrimmer")->AddComponent<HairTrimmer>();
  trimmer->price = 0;
  const int cash = economy->CurrentCash();
  gun->SellItem();
  EXPECT_EQ(economy->CurrentCash(), cash + 300);
  trimmer->SellItem();
  EXPECT_EQ(economy->CurrentCash(), cash + 600);
}

class ToolsReactionTest : public ToolsManagerTest {
 protected:
  void SetUp() override {
    // The base setup must run first, because it creates the game manager that receives the patient
    // at the end.
    ToolsManagerTest::SetUp();
    GameObject* patient = world.Create("Patient");
    marks = patient->AddComponent<Attachables>();
    for (int i = 0; i < 2; ++i) {
      GameObject* heart = world.Create("Heart", patient->transform());
      heart->SetActive(false);
      marks->Hearts.push_back(heart);
    }
    gm->Current_Fruit = patient;
  }
  // An empty list counts as shown, and as hidden in the counterpart below, so a test must have
  // hearts in marks for either answer to mean something.
  bool HeartsShown() const {
    for (auto& h : marks->Hearts) {
      if (!h->activeSelf()) return false;
    }
    return true;
  }
  bool HeartsHidden() const {
    for (auto& h : marks->Hearts) {
      if (h->activeSelf()) return false;
    }
    return true;
  }
  // A plain pointer that does not notice when its patient is destroyed. A test that destroys the
  // patient has to point it at a new one before using the helpers again.
  Attachables* marks = nullptr;
};

TEST_F(ToolsReactionTest, TapDoesNothingUnlessFacingThePatient) {
  gm->Towards_player = false;
  tools->Fruit_Tap();
  // One second lies after the moment hearts would appear (0.5 s) and before they would hide again
  // (about 2.5 s), so a wrongly started sequence would be caught.
  world.RunFor(1.0);
  EXPECT_TRUE(HeartsHidden());
}

TEST_F(ToolsReactionTest, FacingTheHeartsShowHalfASecondAfterTheTapAndHideTwoSecondsLater) {
  gm->Towards_player = true;
  tools->Fruit_Tap();
  // Running totals after the tap are 0.45 s hidden, 0.55 s shown, 2.40 s still shown and 2.50 s
  // hidden again.
  world.RunFor(0.45);
  EXPECT_TRUE(HeartsHidden());
  world.RunFor(0.1);
  EXPECT_TRUE(HeartsShown());
  world.RunFor(1.85);
  EXPECT_TRUE(HeartsShown());
  world.RunFor(0.1);
  EXPECT_TRUE(HeartsHidden());
}

TEST_F(ToolsReactionTest, HeartsSequenceSurvivesThePatientLeaving) {
  gm->Towards_player = true;
  tools->Fruit_Tap();
  // Unlike marks, this reference tests false once its target is destroyed, which confirms the
  // hearts component really went away.
  const engine::Ref<Attachables> gone(marks);
  world.ClearLogs();  // the bare fixture's hands have no tap animation; that warning is theirs
  engine::Destroy(gm->Current_Fruit.Get());
  // Long enough to pass both the show and the hide step with the patient gone. Neither may log
  // anything above Info level.
  world.RunFor(3.0);
  EXPECT_FALSE(gone) << "the patient went with its hearts";
  for (const auto& line : world.logs()) {
    EXPECT_EQ(line.level, engine::LogLevel::Info) << line.text;
  }
  // The next patient's tap runs its own sequence as usual.
  GameObject* next = world.Create("Next");
  marks = next->AddComponent<Attachables>();
  GameObject* heart = world.Create("Heart", next->transform());
  heart->SetActive(false);
  marks->Hearts.push_back(heart);
  gm->Current_Fruit = next;
  tools->Fruit_Tap();
  world.RunFor(0.55);
  EXPECT_TRUE(HeartsShown());
}

}  // namespace
