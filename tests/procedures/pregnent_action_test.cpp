// Delivering the baby of a pregnant patient in the shipped clinic, as a player does it.

#include <gtest/gtest.h>

#include "core/transforms.h"
#include "platform/camera/impulse_source.h"
#include "platform/camera/virtual_camera.h"
#include "platform/physics/physics.h"
#include "procedures/hand_procedure_fixture.h"
#include "procedures/pregnent_action.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec3;
using Kind = Assign_roles::CustomEnum;

class PregnentActionTest : public procedures_testing::HandProcedureTest {
 protected:
  void SetUp() override {
    HandProcedureTest::SetUp();
    Bring("Patient_Banana");
    baby = gm->Current_Fruit->GetComponentInChildren<Pregnent_Action>();
    ASSERT_NE(baby, nullptr) << "the pregnant patient carries a baby";
  }

  bool InHand() const { return baby->transform()->parent() == LeftHand(); }
  bool Loose() const { return baby->transform()->parent() == nullptr; }

  /// The only landing spot: at the root at `local`, or below a parent moved away from the origin.
  Transform* OnlySpot(const Vec3& local, bool nested) {
    Transform* parent = nullptr;
    if (nested) {
      parent = world.Create("Spots")->transform();
      parent->SetPosition({1.5f, 0.2f, -1.f});
    }
    Transform* spot = world.Create("Spot", parent)->transform();
    spot->SetLocalPosition(local);
    Transforms::Instance()->Left_Side_Transfoms = {engine::Ref<Transform>(spot)};
    return spot;
  }

  Pregnent_Action* baby = nullptr;
};

TEST_F(PregnentActionTest, TugsPullsFreeWithAnOvershootTurnsTossesAndTicksPregnant) {
  GameObject* closeUp = gm->Pregnent_hand_Camera.Get();
  ASSERT_NE(closeUp, nullptr);
  // The hands ride on the view: with the close-up's lens off and no shake the view stays still,
  // so the hand's path is the tweens' own.
  closeUp->GetComponent<engine::VirtualCamera>()->SetEnabled(false);
  GameObject::FindWithTag("MainCamera")->GetComponent<engine::ImpulseSource>()->SetEnabled(false);
  PressOn(*baby->gameObject());
  EXPECT_FALSE(baby->GetComponent<engine::Collider>()->enabled()) << "one delivery per baby";
  EXPECT_EQ(baby->currentPAtient.Get(), baby->gameObject());
  EXPECT_TRUE(closeUp->activeSelf());
  EXPECT_FALSE(HandsAnimated());

  ASSERT_TRUE(world.RunUntil([&] { return InHand(); }, 5.0));
  const Vec3 grip = LeftHand()->position();
  // Four tugs of 0.3 s, out and back: the pull starts where the tugs began.
  ASSERT_TRUE(world.RunUntil([&] { return !closeUp->activeSelf(); }, 1.5));
  EXPECT_NEAR(glm::distance(LeftHand()->position(), grip), 0.f, 0.02f);

  const Vec3 free = baby->Left_hand_PluckForced_tween->position();
  const Vec3 along = glm::normalize(free - grip);
  const float length = glm::distance(free, grip);
  // The pull's 0.5 s.
  float furthest = 0.f;
  for (int frame = 0; frame <= 30; ++frame) {
    world.Step();
    furthest = std::max(furthest, glm::dot(LeftHand()->position() - grip, along));
  }
  EXPECT_GT(furthest, length + 0.015f) << "out-back goes past the point";
  EXPECT_LT(glm::distance(LeftHand()->position(), free), 1e-3f) << "and ends on it";
  EXPECT_EQ(baby->gameObject()->layer, 8);

  // 1 s turn, then the layer changes; 1 s later the swing, 0.6 s into it the one-hop toss of 1 s.
  ASSERT_TRUE(world.RunUntil([&] { return baby->gameObject()->layer == 0; }, 1.2));
  EXPECT_TRUE(InHand());
  ASSERT_TRUE(world.RunUntil([&] { return Loose(); }, 2.8));
  const auto& spots = Transforms::Instance()->Left_Side_Transfoms;
  const Vec3 landed = baby->transform()->position();
  EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [&](const auto& spot) {
    return glm::distance(spot->localPosition(), landed) < 1e-3f;
  }));

  // The hands return in 1 s, the HUD comes 1 s after the landing, the row 1 s after that.
  world.RunFor(0.9);
  EXPECT_FALSE(HudShown());
  ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 0.2));
  EXPECT_TRUE(HandsAnimated());
  EXPECT_NEAR(glm::distance(RightHand()->position(), baby->lastPosition), 0.f, 0.05f);
  EXPECT_FALSE(Ticked(Kind::Pregnant));
  world.RunFor(1.05);
  EXPECT_TRUE(Ticked(Kind::Pregnant));
  EXPECT_EQ(gameplay_testing::Problems(world), "");
}

// The spot's place in its parent is the target: the same as its world place only at the root.
TEST_F(PregnentActionTest, TheTossAimsAtTheLandingSpotsLocalPosition) {
  const Vec3 local{-3.f, 0.4f, 2.2f};
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested spot" : "spot at the root");
    if (!baby) {
      Bring("Patient_Banana");
      baby = gm->Current_Fruit->GetComponentInChildren<Pregnent_Action>();
    }
    Transform* spot = OnlySpot(local, nested);
    PressOn(*baby->gameObject());
    ASSERT_TRUE(world.RunUntil([&] { return Loose(); }, 10.0));
    EXPECT_NEAR(glm::distance(baby->transform()->position(), local), 0.f, 1e-3f);
    EXPECT_EQ(glm::distance(spot->position(), local) > 1.f, nested);
    ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 3.0));
    SendAway();
    baby = nullptr;
  }
}

TEST_F(PregnentActionTest, OnlyAFirstRunHandsOverToTheStitchingDialogue) {
  struct Case {
    int tutorialCompleted;
    bool handsOver;
  };
  for (const Case c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.tutorialCompleted);
    if (!baby) {
      Bring("Patient_Banana");
      baby = gm->Current_Fruit->GetComponentInChildren<Pregnent_Action>();
    }
    tutorial->currentDialogue = engine::Ref<TutorialDialogue>();
    PressOn(*baby->gameObject());
    ASSERT_TRUE(world.RunUntil([&] { return InHand(); }, 5.0));
    // Read at the completion.
    SettingsKeys::kTutorialCompleted.Set(c.tutorialCompleted);
    bool groupHidden = false;
    ASSERT_TRUE(world.RunUntil(
        [&] {
          groupHidden = groupHidden || !hud->Action_Group->activeSelf();
          return HudShown();
        },
        10.0));
    world.Step();
    EXPECT_EQ(groupHidden, c.handsOver);
    EXPECT_EQ(tutorial->currentDialogue.Get(),
              c.handsOver ? tutorial->Stich_Dilouge.Get() : nullptr);
    world.RunFor(1.1);
    EXPECT_TRUE(Ticked(Kind::Pregnant)) << "the task completes either way";
    SettingsKeys::kTutorialCompleted.Set(1);
    hud->Action_Group->SetActive(true);
    SendAway();
    baby = nullptr;
  }
}

TEST_F(PregnentActionTest, WithNoLandingSpotTheBabyIsLetGoAndTheHandsAndHudComeBack) {
  Transforms::Instance()->Left_Side_Transfoms.clear();
  PressOn(*baby->gameObject());
  ASSERT_TRUE(world.RunUntil([&] { return Loose(); }, 10.0));
  ASSERT_TRUE(world.RunUntil([&] { return HudShown() && HandsAnimated(); }, 3.0));
  world.RunFor(1.5);
  EXPECT_FALSE(Ticked(Kind::Pregnant));
  EXPECT_TRUE(
      world.Logged("Pregnent_Action: no landing spot on the left; the baby is let go in place"));
}

}  // namespace
