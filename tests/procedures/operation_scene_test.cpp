// The operation in the shipped clinic, played as a player would: the scalpel opens the marked
// belly in close-up, the tweezers pluck and throw each worm, the stapler closes the wound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/gameplay_fixture.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/screen_ui.h"
#include "clinic/ui_manager.h"
#include "interaction/attachables.h"
#include "interaction/detection_system.h"
#include "interaction/tools_manager.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/camera/impulse_source.h"
#include "platform/content/content.h"
#include "platform/ik/full_body_biped_ik.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/particle_system.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/button.h"
#include "platform/ui/event_system.h"
#include "procedures/belly_worms.h"
#include "procedures/scalpel_action.h"
#include "procedures/scalpel_target.h"
#include "procedures/stich_points.h"
#include "procedures/stiching_actions.h"
#include "procedures/tweezer_action.h"
#include "tutorial/tutorial_manager.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vec3;
using gameplay_testing::Problems;

// Plays whole operations in the shipped scene through the same aiming and buttons a player has. A
// test first calls a patient, which fills in `fruit` and `roles`, then takes a tool from the tray
// and treats a part with it; the other helpers read what those steps left behind. The HUD is
// hidden while a procedure runs and shown again when it ends, so the tests use it as their clock.
// Helpers that use ASSERT must return void, and those that return a value report with EXPECT or
// ADD_FAILURE instead.
class OperationSceneTest : public gameplay_testing::ReturningPlayerSceneTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the lookups below need its scene.
    ReturningPlayerSceneTest::SetUp();
    hud = FP::UIManager::Instance();
    detection = engine::FindObjectOfType<DetectionSystem>();
    tools = ToolsManager::Instance();
    world.RunFor(0.5);
  }

  // Presses the buzzer and waits in two stages, first for the patient to exist and then for the
  // hanger to stop. `fruit` and `roles` are null until this has run, so it must come before Take,
  // Treat or Part.
  void CallPatient(const std::string& name) {
    // The first patient after the tutorial is a fixed one; later ones come from the list.
    hanger->Spawn_Fruit = {engine::Content::GetPrefab(name)};
    TutorialManager::Instance()->Dummy_Fruit = engine::Content::GetPrefab(name);
    AimAt(hanger->patientcall->transform()->position());
    PressHud(*hud->actionButton);
    ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
    ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
    // The hook swings back to rest after it stops.
    world.RunFor(0.7);
    fruit = gm->Current_Fruit.Get();
    roles = fruit->GetComponent<Assign_roles>();
    ASSERT_NE(roles, nullptr);
  }

  void Take(const std::string& pickup) {
    // A tool still in hand goes back first, so the check at the end can only be met by the new
    // pickup.
    if (tools->CurrentTool()) ThrowBack();
    GameObject* go = GameObject::Find(pickup);
    ASSERT_NE(go, nullptr) << pickup;
    AimAt(go->transform()->position());
    // Checked before the press, so a pickup that is hidden behind something fails here and not as
    // a missing tool.
    ASSERT_EQ(detection->target.Get(), go) << pickup;
    PressHud(*hud->actionButton);
    ASSERT_NE(tools->CurrentTool(), nullptr) << pickup;
  }

  // Holds the throw button for 0.3 s, lets go and waits until no tool is in hand. The aim is moved
  // off the patient and the tray beforehand.
  void ThrowBack() {
    AimAt(Vec3(-0.5f, 1.2f, -0.5f));
    ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
    world.RunFor(0.3);
    ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
    ASSERT_TRUE(world.RunUntil([&] { return !tools->CurrentTool(); }, 1.5));
    world.RunFor(0.3);
  }

  /// Aims the tool in hand at `part` and presses the subtask button it offers.
  void Treat(GameObject* part) {
    ASSERT_NE(part, nullptr);
    AimAt(part->transform()->position());
    // The button must be on offer and the game must have picked this very part; otherwise the
    // press could start a procedure on something else.
    ASSERT_TRUE(hud->subtask_action_Button->gameObject()->activeInHierarchy()) << part->name;
    ASSERT_EQ(gm->Current_patient.Get(), part);
    PressHud(*hud->subtask_action_Button);
  }

  bool HudShown() const { return hud->_canvasGroup->gameObject()->activeSelf(); }

  // Rows on the board share their index with the patient's list of kinds, so the position of the
  // first matching kind finds its row. A missing row or tick mark counts as not ticked, while a
  // kind the patient lacks fails the test.
  bool RowTicked(Assign_roles::CustomEnum kind) const {
    const auto& kinds = roles->selectedEnums;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (kinds[i] != kind) continue;
      Screen_UI* row = board->spawnedProblems.at(i).Get();
      return row && row->tickmark && row->tickmark->activeSelf();
    }
    ADD_FAILURE() << "no row of kind " << Assign_roles::NameOf(kind);
    return false;
  }

  Transform* RightHand() const { return gm->Right_hand->transform(); }

  // The path starts below the patient's root, as in "Ailments/Wound".
  GameObject* Part(const std::string& path) const {
    Transform* t = fruit->transform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->gameObject() : nullptr;
  }

  // Counts every start of the named clip since the back end's history began, so a test that
  // compares exact numbers includes sounds from its earlier steps.
  int Played(const std::string& sound) {
    int count = 0;
    auto* voices = world.engine().System<engine::AudioSystem>().nullBackend();
    for (const auto& record : voices->history()) {
      count += record.clip && record.clip->name == sound;
    }
    return count;
  }

  /// The incision, done: the belly is open.
  void OpenBelly() {
    Take("Tray_Scalpel");
    Treat(fruit->GetComponent<Attachables>()->Cut_Decal.Get());
    // The cut takes about 3 s, so 4 s leaves room without hiding a procedure that never ends.
    ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 4.0));
    // The view blends back from the close-up before the player aims again.
    world.RunFor(1.2);
  }

  FP::UIManager* hud = nullptr;
  DetectionSystem* detection = nullptr;
  ToolsManager* tools = nullptr;
  GameObject* fruit = nullptr;
  Assign_roles* roles = nullptr;
};

TEST_F(OperationSceneTest, TheScalpelCutsAlongTheMarkInCloseUpAndOpensTheBellyWithoutATick) {
  CallPatient("Patient_Pear");
  GameObject* decal = fruit->GetComponent<Attachables>()->Cut_Decal.Get();
  ASSERT_TRUE(decal->activeInHierarchy()) << "the worm ailment marks the belly";
  GameObject* incision = Part("Ailments/Incision");
  EXPECT_FALSE(incision->activeSelf());
  GameObject* closeUp = gm->Scalp_hand_camera.Get();
  Take("Tray_Scalpel");
  // Taken relative to the hand's parent, so that a turn of the view during the cut does not count
  // as a hand out of place.
  const Vec3 restInHand = RightHand()->localPosition();

  Treat(decal);
  EXPECT_FALSE(HudShown());
  EXPECT_TRUE(closeUp->activeSelf());
  EXPECT_FALSE(decal->activeSelf());
  auto* target = fruit->GetComponent<Scalpel_target>();
  ASSERT_NE(target, nullptr);
  auto* patientAnimator = fruit->GetComponent<engine::Animator>();
  // The press happened inside Treat, so time zero is set two frames back; the times checked below
  // count from there.
  const double pressed = engine::Time::time - 2 * engine::testing::kFrame;
  float nearestStart = 1e9f, nearestEnd = 1e9f;
  // A time that stays at -1 means the event was never seen, and the checks after the loop then
  // fail.
  double closeUpEnded = -1, opened = -1, reacted = -1;
  while (!HudShown() && engine::Time::time - pressed < 4.0) {
    world.Step();
    const double t = engine::Time::time - pressed;
    const Vec3 hand = RightHand()->position();
    // Only the first 1.5 s count for the start of the line, so the hand passing near it on the way
    // back cannot meet the check.
    if (t < 1.5)
      nearestStart =
          std::min(nearestStart, glm::distance(hand, target->cut_start_transfom->position()));
    nearestEnd = std::min(nearestEnd, glm::distance(hand, target->cut_End_transfom->position()));
    if (closeUpEnded < 0 && !closeUp->activeSelf()) closeUpEnded = t;
    if (opened < 0 && incision->activeSelf()) opened = t;
    // During a blend the new state is still the next one, so looking there as well catches the
    // reaction from its first frame.
    if (reacted < 0 && (patientAnimator->GetNextStateInfo().IsName("Incision") ||
                        patientAnimator->GetCurrentStateInfo().IsName("Incision"))) {
      reacted = t;
    }
  }
  const double back = engine::Time::time - pressed;
  EXPECT_LT(nearestStart, 0.01f) << "the blade reaches the start of the line";
  EXPECT_LT(nearestEnd, 0.01f) << "and draws it to the end";
  EXPECT_NEAR(reacted, 1.0, 0.06);
  EXPECT_NEAR(closeUpEnded, 2.0, 0.06) << "the close-up ends with the stroke";
  EXPECT_NEAR(back, 3.0, 0.06) << "one cut is 3 s of hand moves";
  // 0.02 s is little more than one 60 Hz frame: the incision must appear together with the HUD,
  // not during the stroke.
  EXPECT_NEAR(opened, back, 0.02) << "opened once the hand is back";
  EXPECT_EQ(Played("Cut"), 1);
  EXPECT_LT(glm::distance(RightHand()->localPosition(), restInHand), 0.03f);
  EXPECT_TRUE(incision->activeInHierarchy());
  for (const auto& worm : fruit->GetComponent<Belly_Worms>()->wormSegments) {
    EXPECT_TRUE(worm->activeInHierarchy()) << worm->name;
  }
  // A finished task ticks its row after one second, so 1.5 s is long enough for a wrong tick to
  // show.
  world.RunFor(1.5);
  EXPECT_FALSE(RowTicked(Assign_roles::CustomEnum::Belly_Worm)) << "the cut completes nothing";
  EXPECT_EQ(Problems(world), "");
}

TEST_F(OperationSceneTest, ThreeWormsNeedThreePlucksAndTheRowTicksOneSecondAfterTheLastReturn) {
  CallPatient("Patient_Pear");
  OpenBelly();
  auto* worms = fruit->GetComponent<Belly_Worms>();
  ASSERT_EQ(worms->wormSegments.size(), 3u);
  // The count starts at the number of worms and goes down, so 0 means the belly is empty.
  ASSERT_EQ(worms->currentIndex, 3);
  GameObject* stitching = worms->Stiching_collider.Get();
  ASSERT_NE(stitching, nullptr);
  Take("Tray_Tweezers");
  // This refers to the list of the tool in hand, so the tweezers must stay in hand for the whole
  // loop.
  const auto& spots = tools->CurrentTool()->toolInHand->GetComponent<Tweezer_action>()->targets;
  ASSERT_FALSE(spots.empty());

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Ref<GameObject> worm = worms->wormSegments[static_cast<std::size_t>(i)];
    Treat(worm.Get());
    EXPECT_FALSE(HudShown());
    // Reach 1 s, grip 1 s, wiggle 2.4 s, yank 0.6 s, back 1 s.
    world.RunFor(5.8);
    // The five parts add up to 6 s. The HUD must still be hidden at 5.8 s and be back by 6.2 s.
    EXPECT_FALSE(HudShown());
    ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 0.4));
    EXPECT_EQ(worms->currentIndex, 2 - i);
    EXPECT_EQ(worm->transform()->parent(), nullptr) << "thrown out of the patient";
    // Any of the landing spots will do, so the distance to the nearest one is checked.
    float nearest = 1e9f;
    for (const auto& spot : spots) {
      nearest = std::min(nearest, glm::distance(worm->transform()->position(), spot->position()));
    }
    EXPECT_LT(nearest, 0.01f) << "on a landing spot";
    // The first two plucks must not set off what belongs to the last one.
    if (i < 2) {
      EXPECT_FALSE(stitching->activeSelf());
      EXPECT_EQ(Played("TaskComplete"), 0);
    }
  }
  EXPECT_EQ(Played("Pluck"), 3);
  // The sound and the stitching collider come at once, the tick one second later.
  EXPECT_TRUE(stitching->activeInHierarchy());
  EXPECT_EQ(Played("TaskComplete"), 1);
  EXPECT_FALSE(RowTicked(Assign_roles::CustomEnum::Belly_Worm));
  // 0.9 s and then 0.15 s put the two checks on either side of the one-second delay.
  world.RunFor(0.9);
  EXPECT_FALSE(RowTicked(Assign_roles::CustomEnum::Belly_Worm));
  world.RunFor(0.15);
  EXPECT_TRUE(RowTicked(Assign_roles::CustomEnum::Belly_Worm));
  EXPECT_EQ(Problems(world), "");
}

TEST_F(OperationSceneTest, StaplingTheWoundStopsAtFourPointsDrawsThreeThreadsAndTicksStitch) {
  CallPatient("Patient_Banana");
  GameObject* wound = Part("Ailments/Wound");
  ASSERT_TRUE(wound->activeInHierarchy());
  const auto& points = wound->GetComponent<Stich_points>()->Stich_point;
  ASSERT_EQ(points.size(), 4u);
  Take("Tray_Stapler");
  auto* stapler = tools->CurrentTool()->toolInHand->GetComponent<Stiching_Actions>();
  ASSERT_NE(stapler, nullptr);
  // The staple is the first child of its stitch point, so hiding the point hides the staple too.
  auto staple = [&](std::size_t i) { return points[i]->GetChild(0)->gameObject(); };

  Treat(wound);
  const double started = engine::Time::time;
  std::vector<double> stops;
  std::size_t nextStop = 0;
  std::size_t mostLines = 0;
  std::vector<float> widths;
  double firstHidden = -1, lastHidden = -1;
  std::vector<bool> stapleShown(4, false);
  // Runs on well after the HUD is back at about 5.8 s, because the last point is hidden only at
  // about 9.1 s.
  while (engine::Time::time - started < 9.5) {
    world.Step();
    const double t = engine::Time::time - started;
    // Only the next expected point is compared, so the stops must come in order and each counts
    // once. The tiny tolerance tells a hand resting on the point from one passing by.
    if (nextStop < points.size() &&
        glm::distance(RightHand()->position(), points[nextStop]->position() + stapler->offset) <
            1e-5f) {
      stops.push_back(t);
      ++nextStop;
    }
    mostLines = std::max(mostLines, stapler->lineRenderers.size());
    // Each thread has its own width, so the number of different widths seen tells how many threads
    // were drawn, even though they are never all present at once.
    for (const auto& line : stapler->lineRenderers) {
      if (line && std::find(widths.begin(), widths.end(), line->startWidth) == widths.end()) {
        widths.push_back(line->startWidth);
        EXPECT_EQ(line->startWidth, line->endWidth);
      }
    }
    // Once seen, a staple stays marked, because it is hidden again before the loop ends.
    for (std::size_t i = 0; i < 4; ++i) {
      if (staple(i)->activeInHierarchy()) stapleShown[i] = true;
    }
    if (firstHidden < 0 && !points[0]->gameObject()->activeSelf()) firstHidden = t;
    if (lastHidden < 0 && !points[3]->gameObject()->activeSelf()) lastHidden = t;
    if (t > 5.9 && t < 6.0) {
      EXPECT_TRUE(HudShown()) << "4 stops of 1.2 s and 1 s back";
    }
    if (t < 5.7) {
      EXPECT_FALSE(HudShown()) << t;
    }
  }
  ASSERT_EQ(stops.size(), 4u) << "the hand stops at every point";
  // The expected stops are at 1.0, 2.2, 3.4 and 4.6 s; with 1.2 s at the last and 1 s back the HUD
  // returns at 5.8 s.
  for (std::size_t i = 0; i < 4; ++i)
    EXPECT_NEAR(stops[i], 1.0 + 1.2 * static_cast<double>(i), 0.05);
  EXPECT_EQ(widths.size(), 3u) << "three segments between four points";
  for (float w : widths) {
    EXPECT_GE(w, 0.01f);
    EXPECT_LE(w, 0.02f);
  }
  EXPECT_EQ(mostLines, 2u) << "a segment fades while the next one grows";
  EXPECT_TRUE(stapler->lineRenderers.empty());
  // Staples at the starts of the segments; the last point's never shows, and all go with their
  // points, 2 s apart from the first faded segment (1 + 1.5 + 0.6 s in).
  EXPECT_NEAR(firstHidden, 3.1, 0.05);
  // Three more steps of 2 s after 3.1 s give 9.1 s for the fourth point.
  EXPECT_NEAR(lastHidden, 9.1, 0.1);
  EXPECT_EQ(stapleShown, (std::vector<bool>{true, true, true, false}));
  EXPECT_TRUE(RowTicked(Assign_roles::CustomEnum::Stitch));
  EXPECT_EQ(Played("Staple"), 4 + 3) << "one per stop as the path is built, one per thread";
  EXPECT_EQ(Problems(world), "");
}

TEST_F(OperationSceneTest, ThePunchClipFadesTheArmsOutHitsOnItsFrameAndFadesThemBack) {
  CallPatient("Patient_Pear");
  engine::ui::Button* punch = nullptr;
  // The button is found by the method its click calls, so its name and place in the HUD do not
  // matter.
  for (engine::ui::Button* b : engine::FindObjectsOfType<engine::ui::Button>()) {
    for (const auto& call : b->onClick.persistentCalls()) {
      if (call.methodName == "Punch") punch = b;
    }
  }
  ASSERT_NE(punch, nullptr);
  auto* arms = gm->playerAnimator->GetComponent<engine::FullBodyBipedIK>();
  ASSERT_NE(arms, nullptr);
  ASSERT_EQ(arms->positionWeight, 1.f);
  AimAt(fruit->transform()->Find("Face")->position());
  ASSERT_TRUE(gm->Towards_player);
  auto* shaker = gm->DefaultCameraShaker.Get();
  ASSERT_NE(shaker, nullptr);
  // Read before the press, so only impulses that come after it count as the hit.
  const auto impulses = shaker->impulseCount();
  PressHud(*punch);
  float lowest = 1.f;
  double hit = -1;
  bool sparked = false;
  const double pressed = engine::Time::time;
  // Sixty frames are 1 s, in which the weight must reach exactly 0 and be back at exactly 1. The
  // lowest weight and the sparks are collected on the way, since neither can be read at the end.
  for (int frame = 0; frame < 60; ++frame) {
    world.Step();
    lowest = std::min(lowest, arms->positionWeight);
    if (hit < 0 && shaker->impulseCount() > impulses) hit = engine::Time::time - pressed;
    sparked |= gm->Punch_Particles->isPlaying();
  }
  EXPECT_EQ(lowest, 0.f) << "the clip alone moves the hands while it punches";
  EXPECT_EQ(arms->positionWeight, 1.f) << "and gives them back to the solver after";
  EXPECT_GT(hit, 0.2);
  EXPECT_LT(hit, 0.45) << "the shake comes on the hit frame";
  EXPECT_TRUE(sparked);
  EXPECT_EQ(Played("Punch"), 1);
}

}  // namespace
