// The three operation procedures in small worlds: the tutorial hand-offs, the throw, the counts,
// the thread's fade and the guide line's dashes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/ui_manager.h"
#include "platform/anim/anim.h"
#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas_group.h"
#include "procedure_fixture.h"
#include "procedures/belly_worms.h"
#include "procedures/dashed_line_renderer.h"
#include "procedures/scalpel_action.h"
#include "procedures/stich_points.h"
#include "procedures/stiching_actions.h"
#include "procedures/tweezer_action.h"
#include "shell/settings_keys.h"
#include "tutorial/tutorial_dialogue.h"
#include "tutorial/tutorial_manager.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec3;

/// A clinic without the scene: the managers, the hands, the tutorial and a patient.
class ClinicWorld : public procedures_testing::ProcedureTest {
 protected:
  // Wires up by hand what the procedures reach through the managers, and steps the world once at
  // the end so that the components have started before a test acts. Tests that add a component
  // later need a step of their own before using it.
  void SetUp() override {
    ClinicOutput();
    gm = world.Add<FP::GameManager>("GameManager");
    ui = world.Add<FP::UIManager>("UIManager");
    GameObject* hud = world.Create("HUD");
    ui->_canvasGroup = hud->AddComponent<engine::ui::CanvasGroup>();
    ui->Action_Group = world.Create("Action_Group", hud->transform());
    GameObject* view = world.Create("View");
    view->transform()->SetPosition({0.f, 1.6f, -2.f});
    GameObject* hands = world.Create("Hands", view->transform());
    gm->playerAnimator = hands->AddComponent<engine::Animator>();
    hand = world.Create("Right_hand", hands->transform());
    // With no turn or scale set, the hand starts at (0.3, 1.3, -1.4) in the world and the tweezer
    // tip 0.25 further along z, while the patient hangs at (0, 1, 0.7).
    hand->transform()->SetLocalPosition({0.3f, -0.3f, 0.6f});
    gm->Right_hand = hand;
    tip = world.Create("Tweezer_Tip", hand->transform());
    tip->transform()->SetLocalPosition({0.f, 0.f, 0.25f});
    gm->tweezer_worm_pos = tip;

    tutorial = world.Add<TutorialManager>("TutorialManager");
    tutorial->Babygrab_Dilouge = world.Add<TutorialDialogue>("Babygrab");
    tutorial->Complete_Dilouge = world.Add<TutorialDialogue>("Complete");
    for (TutorialDialogue* d :
         {tutorial->Babygrab_Dilouge.Get(), tutorial->Complete_Dilouge.Get()}) {
      d->dialogueLines = {"..."};
      // Each start is added to `started` in order, so a dialogue that begins twice shows up as two
      // entries.
      d->OnDialogueStart.AddListener([this, d] { started.push_back(d); });
    }
    auto* hanger = world.Add<FP::Hanger>("Hanger");
    buzzer = world.Add<Patient_call>("Buzzer");
    buzzerBox = buzzer->gameObject()->AddComponent<engine::BoxCollider>();
    buzzerMesh = buzzer->gameObject()->AddComponent<engine::MeshCollider>();
    // Both colliders begin switched off, so finding them on later proves that a hand-off freed the
    // buzzer.
    buzzerBox->SetEnabled(false);
    buzzerMesh->SetEnabled(false);
    hanger->patientcall = buzzer;

    fruit = world.Create("Patient");
    fruit->transform()->SetPosition({0.f, 1.f, 0.7f});
    gm->Current_Fruit = fruit;
    world.Step();
  }

  // As in the clinic scene, the procedures hide this object while they work and show it when the
  // controls come back.
  bool HudShown() const { return ui->_canvasGroup->gameObject()->activeSelf(); }

  /// A part of the patient the tools' rays would hit, aimed at.
  GameObject* AimedPart(const std::string& name, const Vec3& local) {
    GameObject* part = world.Create(name, fruit->transform());
    part->transform()->SetLocalPosition(local);
    part->AddComponent<engine::BoxCollider>()->size = Vec3(0.05f);
    // The part is made the current target directly; no ray is cast, so the tests do not depend on
    // where the view points.
    gm->Current_patient = part;
    return part;
  }

  // Builds a wound whose points run downwards 0.06 apart: four of them sit at heights 0.1, 0.04,
  // -0.02 and -0.08. The number is free so that a test can ask for a list that is too short.
  GameObject* Wound(int points) {
    GameObject* wound = AimedPart("Wound", {0.f, 0.f, -0.4f});
    auto* list = wound->AddComponent<Stich_points>();
    for (int i = 0; i < points; ++i) {
      GameObject* p = world.Create("Point", wound->transform());
      p->transform()->SetLocalPosition({0.f, 0.1f - 0.06f * static_cast<float>(i), 0.f});
      // The staple must be the point's first child and start hidden.
      world.Create("Staple", p->transform())->SetActive(false);
      list->Stich_point.emplace_back(p->transform());
    }
    return wound;
  }

  FP::GameManager* gm = nullptr;
  FP::UIManager* ui = nullptr;
  GameObject* hand = nullptr;
  GameObject* tip = nullptr;
  TutorialManager* tutorial = nullptr;
  Patient_call* buzzer = nullptr;
  engine::BoxCollider* buzzerBox = nullptr;
  engine::MeshCollider* buzzerMesh = nullptr;
  GameObject* fruit = nullptr;
  std::vector<TutorialDialogue*> started;
};

// One procedure, the incision or the stitching, ending with the tutorial either finished or still
// running.
struct HandOffCase {
  const char* name;
  bool tutorialDone;
  bool stitching;
};

class TutorialHandOffTest : public ClinicWorld,
                            public ::testing::WithParamInterface<HandOffCase> {};

TEST_P(TutorialHandOffTest, TheTutorialTakesOverRightAfterTheHandIsBackAndOnlyWhileItRuns) {
  const HandOffCase c = GetParam();
  // Stored before the tool acts, so the whole procedure sees one value: 1 for a finished tutorial,
  // 0 for a running one.
  SettingsKeys::kTutorialCompleted.Set(c.tutorialDone ? 1 : 0);
  FP::Action* tool = nullptr;
  if (c.stitching) {
    Wound(4);
    tool = world.Add<Stiching_Actions>("Stapler_In_Hand");
  } else {
    AimedPart("Cut_Decal", {0.f, -0.1f, -0.4f});
    auto* scalpel = world.Add<Scalpel_action>("Scalpel_In_Hand");
    // Both ends lie at the patient's origin. The cut only needs them to exist here, as the test is
    // about what follows it.
    scalpel->Scalpel_cut_point = world.Create("Cut_Start", fruit->transform())->transform();
    scalpel->cut_Range = world.Create("Cut_End", fruit->transform())->transform();
    tool = scalpel;
  }
  world.Step();
  // The group is shown first, so that finding it hidden later can only come from the hand-off.
  ui->Action_Group->SetActive(true);
  tool->Act();
  EXPECT_FALSE(HudShown());
  // Covers the longer of the two procedures, the stitching, with four stops of 1.2 s and the moves
  // there and back.
  ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 8.0));
  // The hand-off happens in the frame the HUD comes back.
  TutorialDialogue* expected =
      c.stitching ? tutorial->Complete_Dilouge.Get() : tutorial->Babygrab_Dilouge.Get();
  if (c.tutorialDone) {
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(tutorial->currentDialogue);
    EXPECT_TRUE(ui->Action_Group->activeSelf());
    EXPECT_FALSE(buzzerBox->enabled());
  } else {
    // Comparing the whole list rules out a second start as well as the wrong dialogue.
    EXPECT_EQ(started, std::vector<TutorialDialogue*>{expected});
    EXPECT_EQ(tutorial->currentDialogue.Get(), expected);
    EXPECT_FALSE(ui->Action_Group->activeSelf());
    EXPECT_EQ(buzzerBox->enabled(), c.stitching) << "the stitching frees the buzzer";
    EXPECT_EQ(buzzerMesh->enabled(), c.stitching);
  }
  EXPECT_TRUE(gm->playerAnimator->enabled());
}

INSTANTIATE_TEST_SUITE_P(HandOffs, TutorialHandOffTest,
                         ::testing::Values(HandOffCase{"IncisionInTheTutorial", false, false},
                                           HandOffCase{"IncisionAfterIt", true, false},
                                           HandOffCase{"StitchingInTheTutorial", false, true},
                                           HandOffCase{"StitchingAfterIt", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither end of the cut is set. The checks follow Act with no step in between, so the controls
// must be back by the time the call returns.
TEST_F(ClinicWorld, AScalpelWithoutAnIncisionLineGivesTheControlsBack) {
  SettingsKeys::kTutorialCompleted.Set(1);
  AimedPart("Cut_Decal", {0.f, -0.1f, -0.4f});
  auto* scalpel = world.Add<Scalpel_action>("Scalpel_In_Hand");
  world.Step();
  scalpel->Act();
  EXPECT_TRUE(HudShown());
  EXPECT_TRUE(gm->playerAnimator->enabled());
  EXPECT_TRUE(world.Logged("Scalpel: no hand or no incision line to cut along"));
}

class PluckTest : public ClinicWorld {
 protected:
  Tweezer_action* Tweezers() {
    auto* tweezers = world.Add<Tweezer_action>("Tweezers_In_Hand");
    world.Step();
    return tweezers;
  }
  /// Runs one pluck of the aimed worm to the hand's return.
  void Pluck(Tweezer_action& tweezers) {
    tweezers.Act();
    // Without this check a pluck that never started would pass, because the wait below ends as
    // soon as the HUD is shown.
    ASSERT_FALSE(HudShown());
    ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 7.0));
  }
};

TEST_F(PluckTest, TheYankThrowsOnceAndTheWormLandsOneSecondLater) {
  GameObject* worm = AimedPart("Worm", {0.f, -0.1f, -0.42f});
  auto* tweezers = Tweezers();
  GameObject* spot = world.Create("Landing");
  spot->transform()->SetPosition({3.f, 0.2f, -1.f});
  tweezers->targets = {spot->transform()};
  tweezers->Act();
  // `isthrow` marks the moment the worm leaves the tweezers, and the flight is timed from there.
  ASSERT_TRUE(world.RunUntil([&] { return tweezers->isthrow; }, 6.0));
  EXPECT_EQ(worm->transform()->parent(), nullptr) << "released from the tweezers";
  // A second throw at the yank's way back would start the 1 s path again 0.3 s later.
  world.RunFor(1.0 + 2 * engine::testing::kFrame);
  EXPECT_LT(glm::distance(worm->transform()->position(), spot->transform()->position()), 1e-3f);
  ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 2.0));
  // Checked again once the hand is back, since a late second throw would have moved the worm off
  // its spot.
  EXPECT_LT(glm::distance(worm->transform()->position(), spot->transform()->position()), 1e-3f);
}

TEST_F(PluckTest, WithoutLandingSpotsTheWormStaysWhereItWasLetGoAndTheCountStillDrops) {
  auto* worms = fruit->AddComponent<Belly_Worms>();
  GameObject* worm = AimedPart("Worm", {0.f, -0.1f, -0.42f});
  // The same worm is listed twice, so the count starts at 2 and one pluck leaves 1, short of what
  // the last worm sets off.
  worms->wormSegments = {worm, worm};
  auto* tweezers = Tweezers();
  // The step inside Tweezers() is what sets this count, so the list has to be filled before that
  // call.
  ASSERT_EQ(worms->currentIndex, 2);
  tweezers->Act();
  ASSERT_TRUE(world.RunUntil([&] { return tweezers->isthrow; }, 6.0));
  // `targets` was left empty, so the place of release is where the worm must still be at the end.
  const Vec3 released = worm->transform()->position();
  ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 2.0));
  EXPECT_LT(glm::distance(worm->transform()->position(), released), 1e-5f);
  EXPECT_EQ(worms->currentIndex, 1);
  EXPECT_FALSE(worm->GetComponent<engine::BoxCollider>()->enabled()) << "no second aim at it";
}

// Covers two gaps in the set-up: a patient with no worm count, where a pluck must still give the
// controls back, and a last worm on a patient with no roles, where the count reaches 0 but nothing
// is completed.
TEST_F(PluckTest, AMissingCountGoesUnnoticedAndALastWormWithoutRolesCompletesNothing) {
  GameObject* stitching = world.Create("Stitching_Collider", fruit->transform());
  stitching->SetActive(false);
  GameObject* worm = AimedPart("Worm", {0.f, -0.1f, -0.42f});
  auto* tweezers = Tweezers();
  Pluck(*tweezers);  // no Belly_Worms on the patient: nothing counted
  EXPECT_TRUE(gm->playerAnimator->enabled());

  auto* worms = fruit->AddComponent<Belly_Worms>();
  worms->wormSegments = {worm};
  worms->Stiching_collider = stitching;
  world.Step();
  // Called directly, since only the count matters here and a full pluck would take 6 s.
  worms->ReduceWormLength();
  EXPECT_EQ(worms->currentIndex, 0);
  EXPECT_FALSE(stitching->activeSelf()) << "no roles in the scene: no collider, no sound";
}

TEST_F(PluckTest, TheLastWormCompletesOnceAndLaterPlucksChangeNothing) {
  gm->Task_complete_audio = {procedures_testing::Clip()};
  auto* roles = fruit->AddComponent<Assign_roles>();
  roles->selectedEnums = {Assign_roles::CustomEnum::Belly_Worm};
  GameObject* stitching = world.Create("Stitching_Collider", fruit->transform());
  stitching->SetActive(false);
  auto* worms = fruit->AddComponent<Belly_Worms>();
  worms->Stiching_collider = stitching;
  // Plain objects are enough, as only the length of the list is used.
  worms->wormSegments = {world.Create("W1"), world.Create("W2"), world.Create("W3")};
  world.Step();
  // Four calls on three worms give counts of 2, 1, 0 and 0. The collider comes on at the third
  // call and stays on, and the sound must not play again at the fourth.
  for (int pluck = 1; pluck <= 4; ++pluck) {
    worms->ReduceWormLength();
    world.Step();
    EXPECT_EQ(worms->currentIndex, std::max(3 - pluck, 0));
    EXPECT_EQ(stitching->activeSelf(), pluck >= 3) << pluck;
    EXPECT_EQ(TimesPlayed(gm->Task_complete_audio[0]), pluck >= 3 ? 1 : 0) << pluck;
  }
}

class ThreadTest : public ClinicWorld {
 protected:
  // Puts the line in the stapler's own list, from which the fade has to remove it. The returned
  // Ref turns false once the line is destroyed, which is how the tests see that it is gone.
  engine::Ref<engine::LineRenderer> Line(std::shared_ptr<engine::Material> material) {
    auto* line = world.Add<engine::LineRenderer>("LineRenderer");
    line->SetSharedMaterial(std::move(material));
    stapler->lineRenderers.emplace_back(line);
    return line;
  }
  void SetUp() override {
    ClinicWorld::SetUp();
    stapler = world.Add<Stiching_Actions>("Stapler_In_Hand");
    world.Step();
  }
  Stiching_Actions* stapler = nullptr;
};

TEST_F(ThreadTest, AFadeUsesColourThenTintAndRemovesTheLineEitherWay) {
  auto tinted = engine::Material::Create("Particles");
  tinted->SetColor("_TintColor", engine::Color(0.2f, 0.4f, 0.6f, 1.f));
  auto line = Line(tinted);
  stapler->StartRoutine(stapler->FadeAndRemoveLine(line, 0.3f, 0.3f));
  world.RunFor(0.3);
  // At 0.45 s of the 0.6 s in all, the line must still exist and be partly see-through.
  world.RunFor(0.15);
  ASSERT_TRUE(line);
  const engine::Color mid = line->material()->GetColor("_TintColor");
  // The tint's red was 0.2, so a red of 1 shows that the fade did not start from the tint.
  EXPECT_EQ(mid.r, 1.f) << "no _Color: the fade starts from white";
  EXPECT_GT(mid.a, 0.f);
  EXPECT_LT(mid.a, 1.f);
  EXPECT_EQ(tinted->GetColor("_TintColor").r, 0.2f) << "the shared material is left alone";
  // This reaches 0.7 s, past the 0.6 s at which the line is due to go.
  world.RunFor(0.25);
  EXPECT_FALSE(line);
  EXPECT_TRUE(stapler->lineRenderers.empty());

  // This material is given no colour at all, yet its line must go at the same time: still there at
  // 0.55 s, gone at 0.65 s.
  auto bare = Line(engine::Material::Create("Custom"));
  stapler->StartRoutine(stapler->FadeAndRemoveLine(bare, 0.3f, 0.3f));
  world.RunFor(0.55);
  ASSERT_TRUE(bare) << "still there just before 0.3 s + 0.3 s";
  world.RunFor(0.1);
  EXPECT_FALSE(bare);
}

// One point short of the four needed. Act must turn the wound down before it touches the HUD or
// the animator, and the 3 s that follow show that no thread was begun in the background.
TEST_F(ThreadTest, AShortStitchListLeavesTheControlsAsTheyWere) {
  Wound(3);
  stapler->Act();
  EXPECT_TRUE(HudShown());
  EXPECT_TRUE(gm->playerAnimator->enabled());
  world.RunFor(3.0);
  EXPECT_TRUE(stapler->lineRenderers.empty());
  EXPECT_TRUE(world.Logged("Stitching needs at least 4 stitch points; this wound has 3"));
}

// `starts` holds distances along the line from its first end, not positions.
struct DashCase {
  const char* name;
  float length;
  float dash;
  float gap;
  std::vector<float> starts;
};

class DashTest : public ::testing::TestWithParam<DashCase> {};

TEST_P(DashTest, PositionsAreTheDashStartsAlongTheLine) {
  const DashCase& c = GetParam();
  const Vec3 from{1.f, 2.f, 3.f};
  // A slanted direction of length 1 keeps those distances true while more than one coordinate
  // changes.
  const Vec3 dir = glm::normalize(Vec3(1.f, 0.f, 1.f));
  const auto points = DashedLineRenderer::DashStarts(from, from + dir * c.length, c.dash, c.gap);
  ASSERT_EQ(points.size(), c.starts.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(glm::distance(points[i], from + dir * c.starts[i]), 0.f, 1e-5f) << i;
  }
}

// A dash starts at each multiple of dash plus gap that lies before the end. With 0.1 and 0.1 the
// step is 0.2, so a line of 0.45 keeps the start at 0.4 although that dash would run to 0.5. With
// a step of 0.25 on a line of 1 the start at 1 falls on the end and is left out. A step of 0 must
// still finish, with a single start.
INSTANTIATE_TEST_SUITE_P(
    Dashes, DashTest,
    ::testing::Values(DashCase{"EvenSteps", 0.5f, 0.1f, 0.1f, {0.f, 0.2f, 0.4f}},
                      DashCase{"EndsInsideADash", 0.45f, 0.1f, 0.1f, {0.f, 0.2f, 0.4f}},
                      DashCase{"ShortDashesLongGaps", 1.f, 0.05f, 0.2f, {0.f, 0.25f, 0.5f, 0.75f}},
                      DashCase{"ShorterThanOneDash", 0.05f, 0.1f, 0.1f, {0.f}},
                      DashCase{"ZeroLength", 0.f, 0.1f, 0.1f, {}},
                      DashCase{"NoDashNoGap", 0.5f, 0.f, 0.f, {0.f}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClinicWorld, TheGuideLineFollowsItsEndsEveryFrame) {
  GameObject* a = world.Create("A");
  GameObject* b = world.Create("B");
  b->transform()->SetPosition({0.f, 0.4f, 0.f});
  auto* guide = world.Add<DashedLineRenderer>("Guide");
  guide->startPoint = a->transform();
  guide->endPoint = b->transform();
  guide->stitchMaterial = engine::Material::Create("Lines");
  world.Step();
  // The test never assigns a line renderer, so the guide has to provide its own.
  ASSERT_TRUE(guide->lineRenderer);
  EXPECT_EQ(guide->lineRenderer->positionCount(), 2);
  EXPECT_EQ(guide->lineRenderer->startWidth, 0.05f);
  EXPECT_EQ(guide->lineRenderer->textureMode, engine::LineTextureMode::Tile);
  b->transform()->SetPosition({0.f, 0.8f, 0.f});
  world.Step();
  // The length doubled from 0.4 to 0.8 and the positions from 2 to 4, which fits one start every
  // 0.2. One step after the move is enough, so the line is rebuilt each frame.
  EXPECT_EQ(guide->lineRenderer->positionCount(), 4);
}

}  // namespace
