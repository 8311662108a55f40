// The first-run tutorial in the shipped clinic, played as a player plays it: reading each
// dialogue to its end with the box's next button, aiming at the buzzer and pressing Use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clinic/gameplay_fixture.h"
#include "clinic/patient_call.h"
#include "clinic/screen_ui.h"
#include "clinic/ui_manager.h"
#include "interaction/detection_system.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/ui.h"
#include "platform/view/screen.h"
#include "shell/settings_keys.h"
#include "tutorial/toutorial.h"
#include "tutorial/tutorial_dialogue.h"
#include "tutorial/tutorial_manager.h"

namespace {

using engine::GameObject;
using gameplay_testing::GamePlaySceneTest;
using gameplay_testing::Problems;
using gameplay_testing::ReturningPlayerSceneTest;

constexpr const char* kCompleteLog = "No more dialogues. Tutorial Complete!";

/// The tutorial's parts of the shipped clinic, and the moves that drive it.
template <class Base>
class TutorialSceneTest : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    tm = TutorialManager::Instance();
    hud = FP::UIManager::Instance();
    detection = engine::FindObjectOfType<DetectionSystem>();
    ASSERT_NE(detection, nullptr);
    ASSERT_TRUE(tm->dialoguePanel && tm->nextButton && tm->dialogueText);
    intro = engine::FindObjectOfType<Toutorial>(true);
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(intro->Start_camera);
  }

  bool BoxOpen() const { return tm->DialogueShowing(); }
  bool ActionsShown() const { return hud->Action_Group->activeInHierarchy(); }
  const std::string& Typed() const { return tm->dialogueText->text; }
  static bool AnyTyping() {
    for (TutorialDialogue* d : engine::FindObjectsOfType<TutorialDialogue>()) {
      if (d->IsTyping()) return true;
    }
    return false;
  }

  /// Reads the open box line by line, pressing next once each line is typed; returns the lines.
  std::vector<std::string> ReadBox() {
    std::vector<std::string> lines;
    for (int guard = 0; BoxOpen() && guard < 20; ++guard) {
      EXPECT_TRUE(this->world.RunUntil([] { return !AnyTyping(); }, 3.0));
      lines.push_back(Typed());
      this->PressHud(*tm->nextButton);
    }
    return lines;
  }

  /// Aims at `target` and presses the action button once detection offers it.
  void Use(GameObject* target) {
    ASSERT_NE(target, nullptr);
    this->AimAt(target->transform()->position());
    ASSERT_TRUE(this->world.RunUntil(
        [&] {
          return detection->target.Get() == target &&
                 hud->actionButton->gameObject()->activeInHierarchy();
        },
        1.0))
        << "aiming at " << target->name << " offers no action button";
    this->PressHud(*hud->actionButton);
  }
  /// With a tool in hand: aims at `target` and presses the subtask button its ray brings up.
  void Treat(GameObject* target) {
    ASSERT_NE(target, nullptr);
    this->AimAt(target->transform()->position());
    ASSERT_TRUE(this->world.RunUntil(
        [&] { return hud->subtask_action_Button->gameObject()->activeInHierarchy(); }, 1.0))
        << "aiming at " << target->name << " offers no subtask button";
    this->PressHud(*hud->subtask_action_Button);
  }
  void Throw() {
    ASSERT_TRUE(hud->throughTool_btn->gameObject()->activeInHierarchy());
    ASSERT_TRUE(engine::ui::Press(*hud->throughTool_btn));
    this->world.RunFor(0.2);
    ASSERT_TRUE(engine::ui::Release(*hud->throughTool_btn));
    this->world.RunFor(0.5);
  }
  GameObject* PatientPart(const char* path) const {
    engine::Transform* t = this->gm->Current_Fruit->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
  }
  /// The board's rows with a tick.
  int RowsTicked() const {
    int n = 0;
    for (const auto& row : this->board->spawnedProblems) {
      if (row && row->tickmark && row->tickmark->activeSelf()) ++n;
    }
    return n;
  }

  /// Aims at the buzzer and presses the action button it brings up.
  void PressBuzzer() {
    // Closing the opening hands the view back from the intro camera; the blend settles first.
    auto* brain = engine::FindObjectOfType<engine::CameraBrain>();
    ASSERT_TRUE(this->world.RunUntil([&] { return !brain || !brain->IsBlending(); }, 3.0));
    this->AimAt(this->hanger->patientcall->transform()->position());
    ASSERT_EQ(detection->target.Get(), this->hanger->patientcall->gameObject());
    this->PressHud(*hud->actionButton);
  }

  TutorialManager* tm = nullptr;
  FP::UIManager* hud = nullptr;
  DetectionSystem* detection = nullptr;
  Toutorial* intro = nullptr;
};

using FreshInstallTest = TutorialSceneTest<GamePlaySceneTest>;
using ReturningTest = TutorialSceneTest<ReturningPlayerSceneTest>;

TEST_F(FreshInstallTest, TheClinicOpensOnTheWelcomeWithTheIntroCameraAndTheTrayPutAway) {
  EXPECT_TRUE(BoxOpen());
  EXPECT_FALSE(ActionsShown());
  EXPECT_TRUE(intro->Start_camera->activeSelf());
  ASSERT_EQ(tm->ToolsToActivate.size(), 5u);
  for (const auto& tool : tm->ToolsToActivate) {
    ASSERT_TRUE(tool);
    EXPECT_FALSE(tool->activeSelf()) << tool->name;
  }
  for (const auto& glow : tm->particlesActivate) EXPECT_FALSE(glow->activeSelf()) << glow->name;
  world.RunFor(0.3);
  EXPECT_EQ(Typed().rfind("Welcome", 0), 0u) << Typed();
  // Slot 0 is what the tutorial needs after the insects, slot 3 after the delivery.
  EXPECT_EQ(tm->ToolsToActivate[0]->name, "Tray_Scalpel");
  EXPECT_EQ(tm->ToolsToActivate[3]->name, "Tray_Stapler");
}

// The opening chain gives the controls back only at its end; the buzzer's dialogue comes with the
// press, the tutorial patient 1 s into the ride, and the buzzer stays locked on arrival.
TEST_F(FreshInstallTest, ReadingTheOpeningThenPressingTheBuzzerBringsTheTutorialPatient) {
  const std::vector<std::string> opening = ReadBox();
  ASSERT_GE(opening.size(), 2u);
  EXPECT_EQ(world.CountLogged(kCompleteLog), 1);
  EXPECT_FALSE(BoxOpen());
  EXPECT_TRUE(ActionsShown());
  EXPECT_FALSE(intro->Start_camera->activeSelf()) << "the opening's end puts the intro away";
  for (const std::string& line : opening) EXPECT_LE(line.size(), 110u) << line;

  PressBuzzer();
  ASSERT_TRUE(world.RunUntil([&] { return BoxOpen(); }, 2.0));
  EXPECT_EQ(tm->currentDialogue.Get(), tm->Buzzer_Dilouge.Get());
  ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 2.0));
  EXPECT_EQ(gm->Current_Fruit->name.rfind("Patient_Apple_Tutorial", 0), 0u);
  EXPECT_FALSE(ActionsShown()) << "the tutorial talks over the controls";
  ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
  EXPECT_FALSE(hanger->patientcall->GetComponent<engine::BoxCollider>()->enabled());
  ReadBox();
  EXPECT_TRUE(ActionsShown()) << "the controls are back to treat the patient";
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 0);
  EXPECT_EQ(Problems(world), "");
}

// The whole first patient, step by step as the dialogues tell a first-time player: the caterpillar
// by hand, the scalpel from the tray, the baby, the stapler; then the patient leaves, the key is
// written, the whole tray is back and the next press brings the fixed second patient.
TEST_F(FreshInstallTest, TheWholeTutorialPlayedThroughTheHudEndsWithTheKeyWritten) {
  ReadBox();
  PressBuzzer();
  ASSERT_TRUE(world.RunUntil([&] { return gm->Current_Fruit && !hanger->ismoving; }, 4.0));
  ReadBox();
  ASSERT_EQ(board->spawnedProblems.size(), 3u);

  // Insects: by hand. Then only the scalpel (slot 0) can be taken; the tray comes out.
  Use(PatientPart("Ailments/Insect_Site/Caterpillar"));
  ASSERT_TRUE(world.RunUntil([&] { return BoxOpen(); }, 15.0)) << "no dialogue after the insects";
  EXPECT_EQ(tm->currentDialogue.Get(), tm->Tools_Dilouge.Get());
  ReadBox();
  ASSERT_TRUE(world.RunUntil([&] { return tm->ToolsToActivate[4]->activeSelf(); }, 6.0));
  for (std::size_t i = 0; i < tm->ToolsToActivate.size(); ++i) {
    EXPECT_EQ(tm->ToolsToActivate[i]->GetComponent<engine::BoxCollider>()->enabled(), i == 0) << i;
  }
  EXPECT_EQ(RowsTicked(), 1);

  // Incision with the scalpel along the cut mark: the baby shows.
  Use(tm->ToolsToActivate[0].Get());
  EXPECT_FALSE(hud->interactible_infoHolder->activeInHierarchy()) << "no pick-up label in hand";
  Treat(PatientPart("Marks/Cut_Decal"));
  ASSERT_TRUE(world.RunUntil([&] { return BoxOpen(); }, 8.0)) << "no dialogue after the incision";
  EXPECT_EQ(tm->currentDialogue.Get(), tm->Babygrab_Dilouge.Get());
  ReadBox();

  // The delivery needs both hands: the scalpel goes down first.
  Throw();
  Use(PatientPart("Ailments/Delivery_Site/Baby"));
  ASSERT_TRUE(world.RunUntil([&] { return BoxOpen(); }, 20.0)) << "no dialogue after the delivery";
  EXPECT_EQ(tm->currentDialogue.Get(), tm->Stich_Dilouge.Get());
  ReadBox();
  int takeable = 0;
  for (const auto& tool : tm->ToolsToActivate) {
    if (tool && tool->GetComponent<engine::BoxCollider>()->enabled()) ++takeable;
  }
  EXPECT_EQ(takeable, 1);
  EXPECT_EQ(RowsTicked(), 2);

  // Stitching closes the incision and unlocks the buzzer.
  Use(tm->ToolsToActivate[3].Get());
  Treat(PatientPart("Ailments/Incision/Incision_Stitch"));
  ASSERT_TRUE(world.RunUntil([&] { return BoxOpen(); }, 15.0)) << "no dialogue after stitching";
  EXPECT_EQ(tm->currentDialogue.Get(), tm->Complete_Dilouge.Get());
  EXPECT_TRUE(hanger->patientcall->GetComponent<engine::BoxCollider>()->enabled());
  ReadBox();
  EXPECT_EQ(SettingsKeys::kTutorialCompleted.Get(), 1);
  EXPECT_EQ(engine::Prefs::GetInt("TutorialCompleted", 0), 1);
  world.RunFor(2.0);
  EXPECT_EQ(RowsTicked(), 3);
  for (const auto& tool : tm->ToolsToActivate) {
    if (!tool) continue;
    EXPECT_TRUE(tool->GetComponent<engine::BoxCollider>()->enabled()) << tool->name;
  }

  // The stapler goes down, and the buzzer sends the patient away.
  Throw();
  PressBuzzer();
  ASSERT_TRUE(world.RunUntil([&] { return !gm->Current_Fruit && !hanger->ismoving; }, 6.0));
  PressBuzzer();
  ASSERT_TRUE(world.RunUntil([&] { return gm->Current_Fruit && !hanger->ismoving; }, 4.0));
  EXPECT_EQ(gm->Current_Fruit->name.rfind("Patient_Pear", 0), 0u) << gm->Current_Fruit->name;
  EXPECT_FALSE(world.Logged("Congx Toutorial Completed")) << "the conveyor's fallback was needed";
  EXPECT_EQ(Problems(world), "");
}

// On the desktop the mouse is the dialogue's while the box is open, and E (or a click) reads on;
// the look comes back with the controls.
TEST_F(FreshInstallTest, OnTheDesktopTheBoxFreesTheMouseAndTheKeyReadsOn) {
  ASSERT_EQ(engine::Screen::profileName(), "desktop");
  world.Step();
  EXPECT_FALSE(engine::Cursor::locked());
  TutorialDialogue* start = tm->start_Dilouge.Get();
  ASSERT_TRUE(world.RunUntil([] { return !AnyTyping(); }, 3.0));
  EXPECT_EQ(start->currentLine, 1);
  engine::InputInjector::TapKey(engine::KeyCode::E);
  world.Step();
  world.Step();
  EXPECT_EQ(start->currentLine, 2) << "the key typed the next line";
  for (int presses = 0; BoxOpen() && presses < 10; ++presses) {
    engine::InputInjector::TapKey(engine::KeyCode::E);
    world.Step();
    world.Step();
  }
  ASSERT_FALSE(BoxOpen());
  EXPECT_TRUE(ActionsShown());
  world.Step();
  EXPECT_TRUE(engine::Cursor::locked()) << "the look has the mouse again";
}

TEST_F(ReturningTest, AReturningPlayerGetsTheTrayNoDialogueNoIntroAndTheFixedSecondPatient) {
  EXPECT_FALSE(BoxOpen());
  EXPECT_TRUE(ActionsShown());
  EXPECT_FALSE(intro->Start_camera->activeSelf());
  for (const auto& tool : tm->ToolsToActivate) EXPECT_TRUE(tool->activeInHierarchy()) << tool->name;
  PressBuzzer();
  ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
  EXPECT_EQ(gm->Current_Fruit->name.rfind("Patient_Pear", 0), 0u) << gm->Current_Fruit->name;
  EXPECT_FALSE(BoxOpen());
  EXPECT_FALSE(world.Logged(kCompleteLog));
  EXPECT_EQ(Problems(world), "");
}

}  // namespace
