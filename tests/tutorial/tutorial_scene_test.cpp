// The first-run tutorial in the shipped clinic, played as a player plays it: reading each
// dialogue to its end with the box's next button, aiming at the buzzer and pressing Use.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clinic/gameplay_fixture.h"
#include "clinic/patient_call.h"
#include "clinic/ui_manager.h"
#include "interaction/detection_system.h"
#include "platform/physics/physics.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/ui.h"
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

  /// Aims at the buzzer and presses the action button it brings up.
  void PressBuzzer() {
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
