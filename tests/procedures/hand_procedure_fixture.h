#pragma once
// The shipped clinic with one chosen patient on the hook, for the hand procedures run from the
// action button: the player aims at the patient's part and presses the button.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "clinic/assign_roles.h"
#include "clinic/gameplay_fixture.h"
#include "clinic/patient_call.h"
#include "clinic/screen_manager.h"
#include "clinic/screen_ui.h"
#include "clinic/ui_manager.h"
#include "interaction/detection_system.h"
#include "platform/anim/anim.h"
#include "platform/content/content.h"
#include "platform/scene/math.h"
#include "platform/ui/event_system.h"
#include "shell/settings_keys.h"
#include "tutorial/tutorial_manager.h"

namespace procedures_testing {

class HandProcedureTest : public gameplay_testing::ReturningPlayerSceneTest {
 protected:
  void SetUp() override {
    ReturningPlayerSceneTest::SetUp();
    hud = FP::UIManager::Instance();
    detection = engine::FindObjectOfType<DetectionSystem>();
    tutorial = TutorialManager::Instance();
    ASSERT_NE(hud, nullptr);
    ASSERT_NE(detection, nullptr);
    ASSERT_NE(tutorial, nullptr);
    world.RunFor(0.5);
  }

  /// Calls the buzzer for the shipped template `name`, as the fixed first patient of a returning
  /// player or as the random one after it.
  void Bring(const std::string& name) {
    engine::GameObject* patient = engine::Content::GetPrefab(name);
    ASSERT_NE(patient, nullptr) << name;
    tutorial->Dummy_Fruit = patient;
    hanger->Spawn_Fruit = {engine::Ref<engine::GameObject>(patient)};
    AimAt(hanger->patientcall->transform()->position());
    PressHud(*hud->actionButton);
    ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
    ASSERT_TRUE(world.RunUntil([&] { return !hanger->ismoving; }, 2.5));
    roles = gm->Current_Fruit->GetComponent<Assign_roles>();
    ASSERT_NE(roles, nullptr);
  }

  /// Presses the buzzer again: the patient rides away and the hook comes back empty.
  void SendAway() {
    AimAt(hanger->patientcall->transform()->position());
    ASSERT_TRUE(
        world.RunUntil([&] { return hud->actionButton->gameObject()->activeInHierarchy(); }, 5.0));
    PressHud(*hud->actionButton);
    ASSERT_TRUE(world.RunUntil([&] { return !gm->Current_Fruit && !hanger->ismoving; }, 8.0));
  }

  /// Aims at `part` until the action button offers it, then presses the button once and steps to
  /// the end of the frame the press lands in (the procedure hides the HUD there).
  void PressOn(engine::GameObject& part) {
    AimAt(part.transform()->position());
    ASSERT_TRUE(world.RunUntil(
        [&] {
          return detection->target.Get() == &part &&
                 hud->actionButton->gameObject()->activeInHierarchy();
        },
        1.0))
        << part.name << " is not offered by the action button";
    ASSERT_TRUE(engine::ui::Click(*hud->actionButton));
    ASSERT_TRUE(world.RunUntil([&] { return !HudShown(); }, 0.1)) << "the press never landed";
  }

  bool HudShown() const { return hud->_canvasGroup->gameObject()->activeInHierarchy(); }
  bool HandsAnimated() const { return gm->playerAnimator->enabled(); }

  /// Whether the board row of `kind` shows its tick.
  bool Ticked(Assign_roles::CustomEnum kind) const {
    const auto& kinds = roles->selectedEnums;
    const auto at = std::find(kinds.begin(), kinds.end(), kind);
    EXPECT_NE(at, kinds.end()) << "the patient has no row of that kind";
    const auto i = static_cast<std::size_t>(at - kinds.begin());
    if (at == kinds.end() || i >= board->spawnedProblems.size()) return false;
    const Screen_UI* row = board->spawnedProblems[i].Get();
    return row && row->tickmark && row->tickmark->activeSelf();
  }

  engine::Transform* LeftHand() const { return gm->Left_hand->transform(); }
  engine::Transform* RightHand() const { return gm->Right_hand->transform(); }

  FP::UIManager* hud = nullptr;
  DetectionSystem* detection = nullptr;
  TutorialManager* tutorial = nullptr;
  Assign_roles* roles = nullptr;
};

inline float Distance(const engine::Transform& a, const engine::Transform& b) {
  return glm::distance(a.position(), b.position());
}

}  // namespace procedures_testing
