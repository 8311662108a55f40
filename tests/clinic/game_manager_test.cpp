// The clinic's reference hub: player control, hand return, hooks, task-complete sound, washing.

#include "clinic/game_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "clinic/assign_roles.h"
#include "clinic/ui_manager.h"
#include "clinic/washed_status.h"
#include "clinic_fixture.h"
#include "core/transforms.h"
#include "interaction/tools_manager.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "platform/content/instantiate.h"
#include "platform/content/type_registry.h"
#include "platform/input/first_person_controller.h"
#include "platform/scene/destroy.h"
#include "platform/scene/math.h"
#include "platform/scene/transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "support/clips.h"
#include "support/expect.h"
#include "support/world.h"

namespace {

using engine::AudioClip;
using engine::Vec3;
using engine::testing::Clip;
using engine::testing::ExpectNear;

constexpr float kNear = 1e-4f;

/// A clinic rig: the game manager with a player controller, hands, their animator and the shared
/// sound output.
class ClinicTest : public engine::testing::WorldTest {
 protected:
  // The references are assigned before the final Step because the manager takes its controller
  // from player when it starts. A player assigned after that frame would leave _playerController
  // empty.
  void SetUp() override {
    auto* rig = world.Add<engine::FirstPersonController>("Player");
    // Without this the rig could fall while a test runs the world, and the position checks would
    // drift.
    rig->useGravity = false;
    controller = rig;
    hands = world.Create("Hands")->AddComponent<engine::Animator>();
    // The hand is a child of the animated hands, so turning them moves its world position but
    // leaves its local one alone. The turned player test depends on this.
    rightHand = world.Create("Right_hand", hands->transform());
    gm = world.Add<FP::GameManager>("GameManager");
    gm->player = rig->transform();
    gm->Right_hand = rightHand;
    gm->playerAnimator = hands;
    auto* tools = world.Add<ToolsManager>("Tools");
    output = tools->gameObject()->AddComponent<engine::AudioSource>();
    output->playOnAwake = false;
    tools->Audio_source = output;
    world.Step();
  }
  // Gives access to the record of played voices. It throws when another back end is in use, so a
  // test stops with a message and does not follow a null pointer.
  engine::NullAudioBackend& voices() {
    engine::NullAudioBackend* n = world.engine().System<engine::AudioSystem>().nullBackend();
    if (!n) throw std::runtime_error("the tests expect the null back end");
    return *n;
  }

  FP::GameManager* gm = nullptr;
  engine::FirstPersonController* controller = nullptr;
  engine::Animator* hands = nullptr;
  engine::GameObject* rightHand = nullptr;
  engine::AudioSource* output = nullptr;
};

TEST_F(ClinicTest, PlayerControlesSwitchesTheControllerFoundAtStart) {
  EXPECT_EQ(gm->_playerController.Get(), controller);
  gm->PlayerControles(false);
  EXPECT_FALSE(controller->canControl);
  gm->PlayerControles(true);
  EXPECT_TRUE(controller->canControl);

  // A rig without a controller: the switch does nothing and nothing fails.
  auto* bare = world.Add<FP::GameManager>("Bare");
  bare->player = world.Create("NoController")->transform();
  world.Step();
  EXPECT_FALSE(bare->_playerController);
  bare->PlayerControles(false);
  // The first rig's controller was left on, so this also shows that a manager without a controller
  // does not switch someone else's.
  EXPECT_TRUE(controller->canControl);
}

TEST_F(ClinicTest, ReleaseWaterGunReturnsTheHandAndOnlyThenWakesTheAnimator) {
  rightHand->transform()->SetPosition({0.3f, 1.2f, 0.4f});
  // Store_transform has to run while the hand is at rest, since the place it records is where
  // Release_waterGun later brings the hand back.
  gm->Store_transform();
  ExpectNear(gm->lastPosition, {0.3f, 1.2f, 0.4f}, kNear);
  hands->SetEnabled(false);
  rightHand->transform()->SetPosition({1.f, 0.f, 2.f});

  gm->Release_waterGun();
  // The return takes time: after 0.1 seconds the hand is still on its way and the animator still
  // off. By 0.25 seconds in total the hand is home and the animator is on again.
  world.RunFor(0.1);
  EXPECT_FALSE(hands->enabled());
  EXPECT_GT(glm::distance(rightHand->transform()->position(), gm->lastPosition), 0.01f);
  world.RunFor(0.15);
  ExpectNear(rightHand->transform()->position(), {0.3f, 1.2f, 0.4f}, kNear);
  EXPECT_TRUE(hands->enabled());
}

TEST_F(ClinicTest, ReleaseWaterGunReturnsTheHandToItsPlaceEvenAfterThePlayerTurned) {
  rightHand->transform()->SetLocalPosition({0.3f, -0.3f, 0.6f});
  gm->Store_transform();
  hands->SetEnabled(false);
  rightHand->transform()->SetLocalPosition({0.4f, -0.45f, 0.3f});
  // Turning the parent by 120 degrees carries the resting place about 1.16 units from the stored
  // world point. A return aimed at lastPosition would therefore miss the local position checked
  // below.
  hands->transform()->SetRotation(engine::math::Euler({0.f, 120.f, 0.f}));

  gm->Release_waterGun();
  world.RunFor(0.25);
  ExpectNear(rightHand->transform()->localPosition(), {0.3f, -0.3f, 0.6f}, kNear);
  EXPECT_GT(glm::distance(rightHand->transform()->position(), gm->lastPosition), 0.3f)
      << "the old world point is behind the player now";
  EXPECT_TRUE(hands->enabled());
}

TEST_F(ClinicTest, PlayerPlacement) {
  auto* mark = world.Create("Mark")->transform();
  mark->SetPosition({4, 0, -2});
  // A yaw of 90 degrees turns forward from +Z to +X, which is the direction expected after the
  // move.
  mark->SetEulerAngles({0, 90, 0});
  gm->SetPlayerPos(mark);
  ExpectNear(controller->transform()->position(), {4, 0, -2}, kNear);
  ExpectNear(controller->transform()->forward(), {1, 0, 0}, kNear);

  engine::GameObject* stampcam = world.Create("StampCam");
  // Starts inactive so that the check after ResetPosition can see it being switched on, along with
  // the move to stampPos.
  stampcam->SetActive(false);
  gm->stampcam = stampcam;
  auto* stamp = world.Create("StampPos")->transform();
  stamp->SetPosition({-1, 0, 7});
  gm->stampPos = stamp;
  gm->ResetPosition();
  EXPECT_TRUE(stampcam->activeSelf());
  ExpectNear(controller->transform()->position(), {-1, 0, 7}, kNear);

  gm->SetPlayerPos(nullptr);  // a missing mark moves nothing
  ExpectNear(controller->transform()->position(), {-1, 0, 7}, kNear);
}

TEST_F(ClinicTest, TickHooksRunEveryFrameAndEveryPhysicsStep) {
  int frames = 0, steps = 0;
  gm->m_TickUpdate.Connect([&] { ++frames; });
  gm->m_FixedTickUpdate.Connect([&] { ++steps; });
  // One second in frames of 0.02 gives 50 frames. The physics count is also 50, so neither hook
  // may be skipped or called twice in a step.
  world.RunFor(1.0, 0.02);
  EXPECT_EQ(frames, 50);
  EXPECT_EQ(steps, 50);
}

TEST_F(ClinicTest, ShakeLogs) {
  gm->Shake(0.2f);
  EXPECT_TRUE(world.Logged("Shake_works"));
}

TEST_F(ClinicTest, TaskCompleteSoundPicksEachClipAlikeAndIsSilentWithoutClips) {
  // With no clips assigned the call must return without starting a voice, so the history is still
  // empty when the counted plays begin.
  gm->Play_audio_complete();
  world.Step();
  EXPECT_TRUE(voices().history().empty());

  const std::vector<std::shared_ptr<AudioClip>> clips = {Clip(0.01), Clip(0.01), Clip(0.01)};
  gm->Task_complete_audio = clips;
  // With three clips the expected count is 200 each, with a standard deviation of about 11.5. The
  // limits of 150 and 250 lie more than four deviations out, so a fair random pick very rarely
  // fails.
  constexpr int kPlays = 600;
  std::map<const AudioClip*, int> heard;
  for (int i = 0; i < kPlays; ++i) {
    gm->Play_audio_complete();
    world.Step(0.05);  // each one-shot ends before the next
  }
  for (const auto& r : voices().history()) {
    EXPECT_TRUE(r.oneShot);
    ++heard[r.clip.get()];
  }
  // Checked before the loop below, because indexing the map with an unheard clip would quietly add
  // a zero entry.
  ASSERT_EQ(heard.size(), 3u);
  for (const auto& clip : clips) {
    EXPECT_GT(heard[clip.get()], 150) << "each clip close to a third of " << kPlays;
    EXPECT_LT(heard[clip.get()], 250);
  }
}

/// The washing scene: the task board, the HUD's washing display and a patient on the hook.
class WashingTest : public ClinicTest {
 protected:
  void SetUp() override {
    // The base set-up must come first, as it creates the manager that is given its clip further
    // down.
    ClinicTest::SetUp();
    board = clinic_testing::Board::Build(world);
    auto* shared = world.Add<Transforms>("Transforms");
    slider = world.Create("WashSlider")->AddComponent<engine::ui::Slider>();
    percent = world.Create("Percent")->AddComponent<engine::ui::Text>();
    shared->wash_slider = slider;
    shared->PErcentage_text = percent;
    hud = world.Add<FP::UIManager>("HUD");
    hud->washing = world.Create("WashingPanel");
    gm->Task_complete_audio = {Clip(0.2)};
    // The slider and text start away from zero, so a test can tell a reset display from an
    // untouched one.
    slider->SetValue(0.7f);
    percent->text = "70";
    world.Step();
  }
  /// Hangs a patient on the hook and lets its first frame fill the board.
  engine::GameObject* Hang(std::string_view ailments) {
    engine::GameObject* fruit =
        engine::Instantiate(*clinic_testing::PatientTemplate("Apple", ailments));
    // The patient is made current before the frame runs, so the manager already points at it when
    // its tasks reach the board.
    gm->Current_Fruit = fruit;
    world.Step();
    return fruit;
  }

  clinic_testing::Board board;
  FP::UIManager* hud = nullptr;
  engine::ui::Slider* slider = nullptr;
  engine::ui::Text* percent = nullptr;
};

TEST_F(WashingTest, FinishingTheWashingTicksItsRowASecondLaterAndResetsTheDisplay) {
  engine::GameObject* fruit = Hang(R"(["Insects", "Washing"])");
  // The board shows its own labels for the ailments but keeps their order, so Washing is row 1
  // here. The later row checks and the logged index rely on that.
  ASSERT_EQ(board.Labels(), (std::vector<std::string>{"Stuckbales", "Wash"}));

  // The call goes by name through the type registry, so renaming or unregistering Task_complete
  // would break this even though the code still compiled.
  ASSERT_TRUE(engine::CallMethod(*gm, "Task_complete"));  // as the washing's end event does
  EXPECT_TRUE(fruit->GetComponent<Washed_status>()->Washed);
  EXPECT_FLOAT_EQ(slider->value(), 0.f);
  EXPECT_EQ(percent->text, "0");
  EXPECT_FALSE(hud->washing->activeSelf());
  EXPECT_TRUE(world.Logged("WashingPro_Max"));
  // The sound is looked for only after a frame has run. One clip is assigned, and exactly one
  // voice is expected.
  world.Step();
  EXPECT_EQ(voices().history().size(), 1u) << "the task-complete sound";

  // The flag, display and sound change at once, but the row waits. It is still open after 0.9
  // seconds, and the further 0.15 takes the total past one second.
  world.RunFor(0.9);
  EXPECT_TRUE(clinic_testing::IsOpen(*board.Rows()[1]));
  world.RunFor(0.15);
  EXPECT_TRUE(clinic_testing::IsDone(*board.Rows()[1]));
  EXPECT_TRUE(clinic_testing::IsOpen(*board.Rows()[0])) << "the insects row stays open";
  EXPECT_TRUE(world.Logged("Task Washing (Index: 1) marked as completed."));
}

TEST_F(WashingTest, WithoutAPatientTaskListNothingChanges) {
  // This patient is built by hand with a washed status but no task list. Task_complete must then
  // leave everything alone, including the Washed flag it could have set.
  engine::GameObject* fruit = world.Create("Apple");
  auto* status = fruit->AddComponent<Washed_status>();
  gm->Current_Fruit = fruit;
  // Switched on explicitly, so that finding it active afterwards proves the call did not close it.
  hud->washing->SetActive(true);

  gm->Task_complete();
  world.Step();
  EXPECT_FALSE(status->Washed);
  EXPECT_FLOAT_EQ(slider->value(), 0.7f);
  EXPECT_EQ(percent->text, "70");
  EXPECT_TRUE(hud->washing->activeSelf());
  EXPECT_TRUE(voices().history().empty());
  EXPECT_FALSE(world.Logged("WashingPro_Max"));
}

TEST_F(WashingTest, APatientWithoutWashedStatusStillGetsItsRowTicked) {
  engine::GameObject* fruit = Hang(R"(["Washing"])");
  // Removed only after Hang has run a frame, so the task list has already filled the board. The
  // missing status must not stop the panel from closing or the delayed tick from arriving.
  engine::DestroyImmediate(fruit->GetComponent<Washed_status>());
  gm->Task_complete();
  EXPECT_FALSE(hud->washing->activeSelf());
  EXPECT_TRUE(world.Logged("WashingPro_Max"));
  world.RunFor(1.05);
  // Washing is the only ailment this time, so its row is 0 and not 1.
  EXPECT_TRUE(clinic_testing::IsDone(*board.Rows()[0]));
}

}  // namespace
