// The patient conveyor and its buzzer, played through presses on the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clinic/fruit_transform.h"
#include "clinic/game_manager.h"
#include "clinic/hanger.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/ui_manager.h"
#include "clinic_fixture.h"
#include "interaction/tools_manager.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/math.h"
#include "platform/scene/transform.h"
#include "platform/tween/tween_animation.h"
#include "platform/ui/canvas_group.h"
#include "shell/settings_keys.h"
#include "support/clips.h"
#include "support/world.h"
#include "tutorial/tutorial_dialogue.h"
#include "tutorial/tutorial_manager.h"

namespace {

using clinic_testing::Board;
using engine::GameObject;
using engine::Vec3;

// The three stops lie on one line along z, 5 units apart, so a carriage standing at one of them
// can't pass for another in the position checks.
constexpr Vec3 kEntry{0, 3, -5};
constexpr Vec3 kTreatment{0, 3, 0};
constexpr Vec3 kExit{0, 3, 5};
constexpr Vec3 kBuzzerAt{1, 1, 1};

// Tweens and angle conversions leave small rounding errors, so positions and Euler angles count as
// equal when less than 0.001 apart.
bool Near(Vec3 a, Vec3 b) { return glm::distance(a, b) < 1e-3f; }

// Builds a 0.3 s tween as a scene would hold it. With autoPlay off it stays still until the buzzer
// or the conveyor starts it. With autoKill off it outlives its own end, so a test can still ask
// GetTween() afterwards whether it is playing or running backwards.
engine::TweenAnimation* SceneTween(GameObject& go, const char* id, engine::TweenAnimationType kind,
                                   Vec3 end) {
  auto* anim = go.AddComponent<engine::TweenAnimation>();
  anim->id = id;
  anim->animationType = kind;
  anim->endValueV3 = end;
  anim->duration = 0.3f;
  anim->autoPlay = false;
  anim->autoKill = false;
  return anim;
}

/// A clinic with a rail, a hook, a buzzer, the hands, a task board, a tutorial and three
/// patient templates.
class ConveyorTest : public engine::testing::WorldTest {
 protected:
  // Wires the scene by hand and runs no frame. Tests first change what they need (stored keys, the
  // template list, a missing rail) and then call world.Step(), which lets the components start up
  // with those changes in place. The hanger's gm and toutorial_manager are left unset here on
  // purpose of the first test, which expects the hanger to find both.
  void SetUp() override {
    gm = world.Add<FP::GameManager>("GameManager");
    hands = world.Create("Hands")->AddComponent<engine::Animator>();
    // The hand is a child of the body, so turning Hands carries it along. The test with the
    // turning player depends on this.
    rightHand = world.Create("Right_hand", hands->transform());
    rightHand->transform()->SetPosition({0.3f, 1.2f, 0.4f});
    gm->Right_hand = rightHand;
    gm->playerAnimator = hands;

    auto* tools = world.Add<ToolsManager>("Tools");
    output = tools->gameObject()->AddComponent<engine::AudioSource>();
    // Silent from the start, so a playing source later means that the buzzer press made the sound.
    output->playOnAwake = false;
    tools->Audio_source = output;

    carriage = world.Create("Carriage");
    carriage->transform()->SetPosition(kEntry);
    rail = carriage->AddComponent<engine::AudioSource>();
    // The clip is 10 s long and loops, while the waits for a ride end after 3 s. Silence after a
    // ride therefore comes from the conveyor switching the source off and not from the clip
    // running out.
    rail->clip = engine::testing::Clip(10.0, 0.25f);
    rail->loop = true;
    rail->SetEnabled(false);
    // Carriage, hook and spawn point form one chain of parents. Moving the carriage moves the
    // patient, and the hook can swing without changing the carriage position that the tests
    // measure.
    hook = world.Create("Hook", carriage->transform());
    swing = SceneTween(*hook, "HookSwing", engine::TweenAnimationType::LocalRotate, {0, 0, 15});
    spawnPoint = world.Create("Fruit_spawn_point", hook->transform())->transform();
    spawnPoint->SetLocalPosition({0, -1, 0});
    gm->Fruit_spawn_point = spawnPoint;

    buzzerObject = world.Create("Buzzer");
    buzzerObject->transform()->SetPosition(kBuzzerAt);
    // This collider doubles as the buzzer's lock: enabled means that the player can aim at it and
    // press it. BuzzerOn() reads it.
    buzzerBox = buzzerObject->AddComponent<engine::BoxCollider>();
    buzzer = buzzerObject->AddComponent<Patient_call>();
    GameObject* button = world.Create("Button", buzzerObject->transform());
    press =
        SceneTween(*button, "BuzzerPress", engine::TweenAnimationType::LocalMove, {0, -0.02f, 0});
    buzzer->Buzzer_target = button->transform();
    buzzer->Buzzer_audio = {engine::testing::Clip(0.3, 0.25f)};

    tutorial = world.Add<TutorialManager>("Tutorial");
    buzzerDialogue = world.Add<TutorialDialogue>("BuzzerDialogue");
    tutorial->Buzzer_Dilouge = buzzerDialogue;
    // Each source of patients has its own names: TutorialPatient, DummyPatient, or one of the
    // three fruits in the list below. The name on the hook thus tells which branch of the conveyor
    // chose the patient. The ailments differ too, so a "Wash" row on the board can come from the
    // tutorial's patient alone.
    tutorial->Toutorial_Fruit =
        clinic_testing::PatientTemplate("TutorialPatient", R"(["Washing"])");
    tutorial->Dummy_Fruit = clinic_testing::PatientTemplate("DummyPatient", R"(["Stitch"])");

    board = Board::Build(world);

    prompt = world.Create("PressNext");
    // Hidden here, so that seeing it after the first frame proves that the hanger's start-up
    // showed it.
    prompt->SetActive(false);
    hanger = world.Add<FP::Hanger>("Hanger");
    hanger->Hanger_obj = carriage;
    hanger->Hook = hook;
    hanger->Start_target = Target("Start", kEntry);
    hanger->Mid_target = Target("Mid", kTreatment);
    hanger->End_target = Target("End", kExit);
    hanger->press_Next = prompt;
    hanger->patientcall = buzzer;
    for (const char* name : {"Apple", "Pear", "Carrot"}) {
      hanger->Spawn_Fruit.emplace_back(clinic_testing::PatientTemplate(name, R"(["Insects"])"));
    }
  }

  // Makes an empty marker object at a world position; the hanger reads its stops from such
  // transforms.
  engine::Transform* Target(const char* name, Vec3 at) {
    engine::Transform* t = world.Create(name)->transform();
    t->SetPosition(at);
    return t;
  }

  // Marks the tutorial as done in the stored settings. Call it before the first world.Step(), as
  // the tests here do, so that the components start up as they would for a returning player.
  void CompleteTutorialBefore() { SettingsKeys::kTutorialCompleted.Set(1); }

  /// Presses the buzzer as the action button does; true once the hook has started to move.
  bool Press() {
    // The hook starts only after the hand has gone to the buzzer and come back, about 1 s, so the
    // wait allows 1.5 s. A false result means that no ride began in that time.
    buzzer->Execute();
    return world.RunUntil([&] { return hanger->ismoving; }, 1.5);
  }
  // True as soon as the hook stands still, which also holds before a ride has begun. Call it after
  // Press() has returned true. The limit of 3 s leaves room for a ride of about 2 s.
  bool WaitUntilAtRest() {
    return world.RunUntil([&] { return !hanger->ismoving; }, 3.0);
  }
  /// A whole visit: in, out, back. The name of the patient that hung on the hook.
  std::string Visit() {
    // Needs an empty hook at the entry. The name is copied between the two rides because the exit
    // ride destroys the patient. The checks are EXPECT and not ASSERT, since ASSERT can't be used
    // in a function that returns a value. Each visit adds two to callCount.
    EXPECT_TRUE(Press());
    EXPECT_TRUE(WaitUntilAtRest());
    GameObject* fruit = gm->Current_Fruit.Get();
    const std::string name = fruit ? fruit->name : "<none>";
    EXPECT_TRUE(Press());
    EXPECT_TRUE(WaitUntilAtRest());
    return name;
  }
  bool BuzzerOn() const { return buzzerBox->enabled(); }
  Vec3 CarriageAt() const { return carriage->transform()->position(); }

  // Plain pointers will do for these objects, which stay in the world for the whole test. Patients
  // come and go, so they are reached through gm->Current_Fruit instead.
  FP::GameManager* gm = nullptr;
  engine::Animator* hands = nullptr;
  GameObject* rightHand = nullptr;
  engine::AudioSource* output = nullptr;
  GameObject* carriage = nullptr;
  engine::AudioSource* rail = nullptr;
  GameObject* hook = nullptr;
  engine::TweenAnimation* swing = nullptr;
  engine::Transform* spawnPoint = nullptr;
  GameObject* buzzerObject = nullptr;
  engine::BoxCollider* buzzerBox = nullptr;
  Patient_call* buzzer = nullptr;
  engine::TweenAnimation* press = nullptr;
  TutorialManager* tutorial = nullptr;
  TutorialDialogue* buzzerDialogue = nullptr;
  Board board;
  GameObject* prompt = nullptr;
  FP::Hanger* hanger = nullptr;
};

TEST_F(ConveyorTest, AtSceneStartTheHookWaitsEmptyWithThePromptShown) {
  world.Step();
  EXPECT_TRUE(prompt->activeSelf());
  EXPECT_EQ(hanger->gm.Get(), gm);
  EXPECT_EQ(hanger->toutorial_manager.Get(), tutorial);
  EXPECT_EQ(hanger->callCount, 0);
  EXPECT_FALSE(hanger->ismoving);
  EXPECT_TRUE(BuzzerOn());
  EXPECT_EQ(FP::Hanger::Instance(), hanger);
}

TEST_F(ConveyorTest, TheBuzzerPressMovesTheHandThereAndBackBeforeTheHookMoves) {
  world.Step();
  // Switched on explicitly, so that finding it off after Execute() can be put down to the press.
  hands->SetEnabled(true);
  const Vec3 rest = rightHand->transform()->position();
  buzzer->Execute();
  EXPECT_FALSE(hands->enabled()) << "scripted hand moves switch the animator off";
  EXPECT_TRUE(output->isPlaying()) << "one buzzer clip sounds";
  EXPECT_TRUE(Near(buzzer->lastPosition, rest));

  // The result of the wait is not checked here; the EXPECT after it decides whether the hand
  // arrived within 0.6 s.
  world.RunUntil(
      [&] { return Near(rightHand->transform()->position(), kBuzzerAt + buzzer->offset); }, 0.6);
  EXPECT_TRUE(Near(rightHand->transform()->position(), kBuzzerAt + buzzer->offset));
  // The button's animation starts once the hand has arrived, so one more frame runs before the
  // tween is checked.
  world.Step();
  EXPECT_TRUE(press->GetTween().IsPlaying()) << "the button's press animation restarts";
  EXPECT_FALSE(hanger->ismoving);

  // A second press while the hand is out is dropped: the rest position stays the real one.
  buzzer->Execute();
  ASSERT_TRUE(world.RunUntil([&] { return hanger->ismoving; }, 0.6));
  // Had the second press been accepted, the position beside the buzzer would have been stored as
  // the rest position and the hand would have stayed out there. The count of 1 below shows that
  // the dropped press was not queued either.
  EXPECT_TRUE(Near(rightHand->transform()->position(), rest));
  EXPECT_TRUE(hands->enabled());
  EXPECT_EQ(hanger->callCount, 1);
}

TEST_F(ConveyorTest, AfterThePressTheHandReturnsBesideAPlayerWhoTurnedMeanwhile) {
  world.Step();
  // Compared in local space, because the rest place belongs to the body. With Hands at the origin,
  // the hand at (0.3, 1.2, 0.4) rests at (0.4, 1.2, -0.3) after the 90 degree turn, so a return to
  // the old world position would miss it.
  const Vec3 rest = rightHand->transform()->localPosition();
  buzzer->Execute();
  // The body turns while the hand is on its way, after the press has noted where the hand came
  // from.
  world.RunFor(0.3);
  hands->transform()->SetRotation(engine::math::Euler({0.f, 90.f, 0.f}));
  ASSERT_TRUE(world.RunUntil([&] { return hanger->ismoving; }, 1.5));
  EXPECT_TRUE(Near(rightHand->transform()->localPosition(), rest));
}

// One second into the ride the tutorial's patient comes and, while the buzzer's dialogue is still
// open, the action controls go; a dialogue already read has given them back for good.
TEST_F(ConveyorTest, TheHudHidesForThePressAndTheTutorialHidesTheActionsOneSecondIntoTheRide) {
  auto* hud = world.Add<FP::UIManager>("HUD");
  auto* group = world.Create("HudGroup")->AddComponent<engine::ui::CanvasGroup>();
  GameObject* actions = world.Create("Action_Group");
  hud->_canvasGroup = group;
  hud->Action_Group = actions;
  GameObject* box = world.Create("DialogueBox");
  // Closed beforehand, so that finding it open later shows that the buzzer started the dialogue.
  box->SetActive(false);
  tutorial->dialoguePanel = box;
  buzzerDialogue->dialogueLines = {"Here comes your first patient."};
  world.Step();

  buzzer->Execute();
  EXPECT_FALSE(group->gameObject()->activeSelf()) << "scripted hand moves hide the HUD";
  ASSERT_TRUE(world.RunUntil([&] { return hanger->ismoving; }, 1.5));
  EXPECT_TRUE(group->gameObject()->activeSelf());
  EXPECT_TRUE(box->activeSelf()) << "the buzzer's dialogue is open";
  // Set to shown by hand once the ride has begun, so that the hiding seen after 1.05 s must come
  // from the step one second into the ride.
  actions->SetActive(true);
  world.RunFor(1.05);
  EXPECT_FALSE(actions->activeSelf()) << "the tutorial talks over the action controls";
  EXPECT_TRUE(gm->Current_Fruit);
}

TEST_F(ConveyorTest, ABuzzerDialogueReadWithinTheFirstSecondLeavesTheActionsShown) {
  auto* hud = world.Add<FP::UIManager>("HUD");
  GameObject* actions = world.Create("Action_Group");
  hud->Action_Group = actions;
  GameObject* box = world.Create("DialogueBox");
  tutorial->dialoguePanel = box;
  buzzerDialogue->dialogueLines = {"Here comes your first patient."};
  world.Step();

  buzzer->Execute();
  ASSERT_TRUE(world.RunUntil([&] { return hanger->ismoving; }, 1.5));
  // The dialogue has a single line, which is already on show, so one advance ends it and closes
  // the box before the one-second mark.
  buzzerDialogue->ShowNextLine();
  EXPECT_FALSE(box->activeSelf());
  EXPECT_TRUE(actions->activeSelf());
  world.RunFor(1.05);
  EXPECT_TRUE(gm->Current_Fruit);
  EXPECT_TRUE(actions->activeSelf()) << "nothing would bring them back";
}

TEST_F(ConveyorTest, FirstPressOnAFreshInstallBringsTheTutorialPatientAndKeepsTheBuzzerLocked) {
  // Guards the premise: without a stored key the settings read as a fresh install.
  ASSERT_FALSE(engine::Prefs::HasKey("TutorialCompleted"));
  world.Step();
  ASSERT_TRUE(Press());
  EXPECT_EQ(tutorial->currentDialogue.Get(), buzzerDialogue) << "the buzzer dialogue starts";
  EXPECT_FALSE(BuzzerOn());
  EXPECT_FALSE(prompt->activeSelf());
  EXPECT_TRUE(rail->enabled());
  EXPECT_TRUE(rail->isPlaying());
  EXPECT_TRUE(swing->GetTween().IsPlaying());

  // The two waits bracket the delay. At 0.95 s the hook must still be empty, and at 1.05 s the
  // patient must hang there.
  world.RunFor(0.95);
  EXPECT_FALSE(gm->Current_Fruit) << "the tutorial patient comes 1 s into the ride";
  world.RunFor(0.1);
  GameObject* fruit = gm->Current_Fruit.Get();
  ASSERT_NE(fruit, nullptr);
  EXPECT_EQ(fruit->name, "TutorialPatient");
  EXPECT_EQ(fruit->transform()->parent(), spawnPoint);
  // Position and angles are the values of the template's Fruit_Transform, applied relative to the
  // spawn point and not to the world.
  EXPECT_TRUE(Near(fruit->transform()->localPosition(), {0, -0.5f, 0.1f}));
  EXPECT_TRUE(Near(fruit->transform()->localEulerAngles(), {0, 90, 0}));
  EXPECT_TRUE(hanger->ismoving);

  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_TRUE(Near(CarriageAt(), kTreatment));
  EXPECT_FALSE(BuzzerOn()) << "the tutorial unlocks it after its last task";
  EXPECT_TRUE(hanger->toutorial_attempt);
  EXPECT_FALSE(rail->enabled());
  // The swing runs backwards on arrival, which takes the hook from its 15 degree tilt back to
  // upright.
  EXPECT_TRUE(swing->GetTween().IsBackwards());
  // The first arrival leaves the key unwritten; it takes a second arrival of the tutorial's
  // patient to set it.
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 0);
  // The board needs a frame after the arrival to build its rows.
  world.Step();
  EXPECT_EQ(board.Labels(), (std::vector<std::string>{"Wash"}));

  // Locked: the detection sweep cannot reach it. The patient stays.
  EXPECT_FALSE(buzzerBox->enabled());
}

TEST_F(ConveyorTest, AfterTheTutorialTheFixedSecondPatientComesThenRandomOnes) {
  CompleteTutorialBefore();
  world.Step();
  ASSERT_TRUE(Press());
  // The fixed second patient appears one second into the ride, like the tutorial's, so the hook is
  // still empty here. Drawn patients hang there from the start, as the loop below checks.
  EXPECT_FALSE(gm->Current_Fruit);
  world.RunFor(1.05);
  ASSERT_TRUE(gm->Current_Fruit);
  EXPECT_EQ(gm->Current_Fruit->name, "DummyPatient");
  EXPECT_TRUE(hanger->played_once);
  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_TRUE(BuzzerOn()) << "after the tutorial the patient can be sent away at once";
  ASSERT_TRUE(Press());
  ASSERT_TRUE(WaitUntilAtRest());

  std::set<std::string> seen;
  // Eight draws make a false alarm unlikely: with even draws from three names, the same one comes
  // eight times with a chance of 3 x (1/3)^8, about 1 in 2200.
  for (int visit = 0; visit < 8; ++visit) {
    ASSERT_TRUE(Press());
    GameObject* fruit = gm->Current_Fruit.Get();
    ASSERT_NE(fruit, nullptr) << "a drawn patient hangs on the hook from the start of the ride";
    seen.insert(fruit->name);
    ASSERT_TRUE(WaitUntilAtRest());
    ASSERT_TRUE(Press());
    ASSERT_TRUE(WaitUntilAtRest());
  }
  for (const std::string& name : seen) {
    EXPECT_TRUE(name == "Apple" || name == "Pear" || name == "Carrot") << name;
  }
  EXPECT_GE(seen.size(), 2u) << "drawn at random from the list";
  // Nine visits, the fixed patient's and eight drawn ones, with two rides each make 18.
  EXPECT_EQ(hanger->callCount, 18);
}

TEST_F(ConveyorTest, AfterTheExitRideThePatientIsGoneAndTheBoardWaitsForTheNext) {
  CompleteTutorialBefore();
  world.Step();
  ASSERT_TRUE(Press());
  ASSERT_TRUE(WaitUntilAtRest());
  world.Step();
  // A Ref turns false once its object is destroyed, so this copy can follow the patient after
  // Current_Fruit has been cleared. A plain pointer could not tell.
  const engine::Ref<GameObject> patient = gm->Current_Fruit;
  ASSERT_TRUE(patient);
  ASSERT_EQ(board.Labels().size(), 1u);
  EXPECT_FALSE(board.nextText->activeSelf());

  ASSERT_TRUE(Press());
  EXPECT_FALSE(BuzzerOn());
  // Just short of the end of the ride, to show that the patient is removed at its end and not when
  // the buzzer is pressed.
  world.RunFor(1.9);
  EXPECT_TRUE(patient) << "still riding out";
  ASSERT_TRUE(WaitUntilAtRest());
  world.Step();
  EXPECT_FALSE(patient);
  EXPECT_FALSE(gm->Current_Fruit);
  EXPECT_TRUE(board.sm->spawnedProblems.empty());
  EXPECT_EQ(board.ChildRows(), 0);
  EXPECT_TRUE(board.nextText->activeSelf());
  EXPECT_TRUE(prompt->activeSelf());
  EXPECT_TRUE(BuzzerOn());
  // After the exit the carriage jumps back to the entry, so a finished exit ride ends at kEntry
  // and not at kExit.
  EXPECT_TRUE(Near(CarriageAt(), kEntry));
}

TEST_F(ConveyorTest, PressesWhileTheHookMovesChangeNothing) {
  CompleteTutorialBefore();
  world.Step();
  ASSERT_TRUE(Press());
  // The second press comes 0.5 s into the ride and reaches the conveyor at about 1.5 s. The check
  // at 1.7 s still finds the hook moving, so the press did arrive in mid-ride.
  world.RunFor(0.5);
  // A full press during the ride reaches the conveyor 1 s later, still during the ride.
  buzzer->Execute();
  world.RunFor(1.2);
  EXPECT_TRUE(hanger->ismoving);
  // Calls the conveyor directly, past the buzzer, to show that the hanger itself refuses. A
  // refused call is not counted, so callCount stays at 1.
  hanger->MoveSequence();
  EXPECT_EQ(hanger->callCount, 1);
  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_TRUE(Near(CarriageAt(), kTreatment)) << "the hook went on to the treatment position";
  EXPECT_EQ(hanger->callCount, 1);

  // Out, then catch the 0.01 s jump back.
  ASSERT_TRUE(Press());
  // Stops at the first frame with the carriage at the exit. The hook still counts as moving there,
  // and that short moment is what the next call has to hit.
  ASSERT_TRUE(world.RunUntil([&] { return Near(CarriageAt(), kExit); }, 3.0));
  ASSERT_TRUE(hanger->ismoving) << "the jump back has not landed yet";
  hanger->MoveSequence();
  EXPECT_EQ(hanger->callCount, 2);
  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_TRUE(Near(CarriageAt(), kEntry));
  EXPECT_EQ(hanger->callCount, 2);
}

TEST_F(ConveyorTest, TheTutorialPatientArrivingASecondTimeFinishesTheTutorial) {
  world.Step();
  ASSERT_TRUE(Press());
  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_FALSE(world.Logged("Congx Toutorial Completed"));
  buzzerBox->SetEnabled(true);  // what the tutorial's last step does
  ASSERT_TRUE(Press());
  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 0) << "the tutorial never wrote its key";

  // Cleared so that the check after the press sees a newly started dialogue and not the one left
  // from the first ride.
  tutorial->currentDialogue = nullptr;
  ASSERT_TRUE(Press());
  EXPECT_EQ(tutorial->currentDialogue.Get(), buzzerDialogue) << "the tutorial starts again";
  ASSERT_TRUE(WaitUntilAtRest());
  ASSERT_TRUE(gm->Current_Fruit);
  EXPECT_EQ(gm->Current_Fruit->name, "TutorialPatient");
  // The second arrival writes the key and logs the message once. The buzzer is locked again all
  // the same, because it was the tutorial's patient who came.
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 1);
  EXPECT_EQ(world.CountLogged("Congx Toutorial Completed"), 1);
  EXPECT_FALSE(BuzzerOn());
}

TEST_F(ConveyorTest, AnEmptyTemplateListLeavesTheHookEmptyAndTheLoopGoesOn) {
  CompleteTutorialBefore();
  hanger->Spawn_Fruit.clear();
  world.Step();
  EXPECT_EQ(Visit(), "DummyPatient");
  // The first visit brought the fixed patient, who does not come from the list. From here on there
  // is nothing to draw, yet the rides go on: three visits make the six calls counted below.
  EXPECT_EQ(Visit(), "<none>");
  EXPECT_EQ(Visit(), "<none>");
  EXPECT_TRUE(BuzzerOn());
  EXPECT_EQ(hanger->callCount, 6);
}

TEST_F(ConveyorTest, NoPatientIsSpawnedWhileThePreviousOneIsStillThere) {
  CompleteTutorialBefore();
  world.Step();
  // Stands in for a patient who never left. One child under the spawn point afterwards means that
  // nobody was hung beside it.
  GameObject* lingering = world.Create("Lingering", spawnPoint);
  gm->Current_Fruit = lingering;
  ASSERT_TRUE(Press());
  ASSERT_TRUE(WaitUntilAtRest());
  EXPECT_EQ(gm->Current_Fruit.Get(), lingering);
  EXPECT_EQ(spawnPoint->children().size(), 1u);
  // The skipped spawn must not use up the fixed patient's turn.
  EXPECT_FALSE(hanger->played_once) << "the fixed second patient is still to come";
}

TEST_F(ConveyorTest, TheRailSoundsOnEveryRide) {
  CompleteTutorialBefore();
  world.Step();
  // Four rides cover both directions twice. The source is switched off after each ride, so it has
  // to start again every time and not just on the first.
  for (int ride = 0; ride < 4; ++ride) {
    ASSERT_TRUE(Press());
    EXPECT_TRUE(rail->isPlaying()) << "ride " << ride;
    ASSERT_TRUE(WaitUntilAtRest());
    EXPECT_FALSE(rail->isPlaying());
  }
}

TEST_F(ConveyorTest, AConveyorWithoutItsRailStillCyclesInsteadOfLockingUp) {
  CompleteTutorialBefore();
  hanger->Hanger_obj = nullptr;
  world.Step();
  // Press() is no use here: without a carriage the ride ends in the call that starts it, so a wait
  // for ismoving would run out. The fixed waits stand for the hand's trip of about 1 s and then
  // for the patient's delay of 1 s.
  buzzer->Execute();
  world.RunFor(1.1);
  EXPECT_EQ(hanger->callCount, 1);
  EXPECT_FALSE(hanger->ismoving) << "nothing to ride: arrived at once";
  world.RunFor(1.05);
  EXPECT_EQ(gm->Current_Fruit->name, "DummyPatient");
  EXPECT_TRUE(BuzzerOn());
  buzzer->Execute();
  world.RunFor(1.2);
  world.Step();
  EXPECT_FALSE(gm->Current_Fruit);
  EXPECT_EQ(hanger->callCount, 2);
}

}  // namespace
