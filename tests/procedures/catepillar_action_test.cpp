// Pulling a caterpillar off a patient in the shipped clinic, as a player does it: aim at it,
// press the action button, watch the hands.

#include <gtest/gtest.h>

#include "core/transforms.h"
#include "procedures/catepillar_action.h"
#include "procedures/hand_procedure_fixture.h"

namespace {

using engine::GameObject;
using engine::Transform;
using engine::Vec3;
using Kind = Assign_roles::CustomEnum;
using procedures_testing::Distance;

// Every test starts with the caterpillar's patient already on the hook. The base setup has to run
// first, because Bring uses the HUD and the detection system that it looks up.
class CatepillarActionTest : public procedures_testing::HandProcedureTest {
 protected:
  void SetUp() override {
    HandProcedureTest::SetUp();
    Bring("Patient_Orange");
    caterpillar = gm->Current_Fruit->GetComponentInChildren<Catepillar_Action>();
    ASSERT_NE(caterpillar, nullptr) << "the insects patient carries a caterpillar";
    ASSERT_TRUE(caterpillar->gameObject()->activeInHierarchy());
  }

  // This reads the log, not the hands, so an old line would still count. Tests that run the
  // procedure twice clear the logs in between.
  bool Gripped() const { return world.Logged("ReachedComplete!"); }
  // The grip makes the caterpillar a child of the left grip transform and the throw leaves it
  // without a parent, so this is false both before and during the hold.
  bool Thrown() const { return caterpillar->transform()->parent() == nullptr; }

  /// Presses on the caterpillar and runs the procedure to the hands' return.
  void RunToTheEnd() {
    PressOn(*caterpillar->gameObject());
    // Pressing turns off both the HUD and the hands' animator, and the procedure is over once both
    // are back. The 12 seconds are a limit, not an expected length.
    ASSERT_TRUE(world.RunUntil([&] { return HudShown() && HandsAnimated(); }, 12.0));
  }

  Catepillar_Action* caterpillar = nullptr;
};

TEST_F(CatepillarActionTest, PullsTheCaterpillarOffThrowsItToALandingSpotAndTicksInsects) {
  GameObject* closeUp = gm->Insects_hand_Camera.Get();
  ASSERT_NE(closeUp, nullptr);
  PressOn(*caterpillar->gameObject());
  EXPECT_FALSE(HudShown());
  EXPECT_FALSE(HandsAnimated()) << "the clips would fight the glide";
  EXPECT_TRUE(closeUp->activeSelf());

  ASSERT_TRUE(world.RunUntil([&] { return Gripped(); }, 5.0));
  EXPECT_LE(Distance(*LeftHand(), *caterpillar->Left_hand_Transform), 0.1f);
  EXPECT_LE(Distance(*RightHand(), *caterpillar->Right_hand_Transform), 0.1f);
  EXPECT_EQ(caterpillar->transform()->parent(), caterpillar->Left_hand_Transform.Get());
  EXPECT_FALSE(closeUp->activeSelf()) << "the close-up ends with the grip";
  EXPECT_EQ(caterpillar->gameObject()->layer, 8) << "still aimable until the very end";

  // Hold 0.5 s, stretch 0.8 s, then the throw 0.02 s into the yank.
  world.RunFor(1.2);
  // The throw is due 0.5 + 0.8 + 0.02 = 1.32 seconds after the grip. At 1.2 it must not have
  // happened, and the wait below allows until 1.5.
  EXPECT_FALSE(Thrown());
  ASSERT_TRUE(world.RunUntil([&] { return Thrown(); }, 0.3));
  world.RunFor(0.9);
  EXPECT_FALSE(Ticked(Kind::Insects)) << "the row ticks a second after the throw";
  // Together the two runs make 1.1 seconds since the throw, just past the one second delay of the
  // tick. The flight has also ended by then, so the landing position can be read.
  world.RunFor(0.2);
  EXPECT_TRUE(Ticked(Kind::Insects));
  const Vec3 landed = caterpillar->transform()->position();
  const auto& spots = Transforms::Instance()->Left_Side_Transfoms;
  EXPECT_TRUE(std::any_of(spots.begin(), spots.end(), [&](const auto& spot) {
    return glm::distance(spot->position(), landed) < 1e-3f;
  })) << "lands on one of the spots on the left";

  ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 2.0));
  EXPECT_TRUE(HandsAnimated());
  EXPECT_EQ(caterpillar->gameObject()->layer, 0) << "on Default once the hands are back";
  // Aimed at again, it is no longer offered.
  AimAt(landed);
  world.RunFor(0.2);
  EXPECT_FALSE(hud->actionButton->gameObject()->activeSelf());
  EXPECT_EQ(gameplay_testing::Problems(world), "");
}

// The reach is checked before each step: a hand in reach waits for nothing, but keeps moving
// while the other is still on its way.
TEST_F(CatepillarActionTest, TheGripClosesOnThePressFrameOnlyWhenBothHandsAreInReach) {
  struct Case {
    const char* name;
    Vec3 rightOffset;
    bool grippedAtPress;
  };
  // The first test allows 0.1 between hand and grip at the moment of gripping. An offset of 0.05
  // is within that and 0.5 is well outside it.
  const Case cases[] = {{"both in reach", {0.f, 0.05f, 0.f}, true},
                        {"right hand away", {0.f, 0.5f, 0.f}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case uses the caterpillar from the setup. Later ones bring a new patient, since a
    // finished caterpillar has left layer 8 and is no longer offered.
    if (!caterpillar || caterpillar->gameObject()->layer != 8) {
      Bring("Patient_Orange");
      caterpillar = gm->Current_Fruit->GetComponentInChildren<Catepillar_Action>();
    }
    AimAt(caterpillar->transform()->position());
    // Without this, the grip logged by an earlier case would make Gripped true before the press.
    world.ClearLogs();
    // The grips are content: put them by the hands as they stand now.
    caterpillar->Left_hand_Transform->SetPosition(LeftHand()->position() + Vec3(0.05f, 0.f, 0.f));
    caterpillar->Right_hand_Transform->SetPosition(RightHand()->position() + c.rightOffset);
    const Vec3 leftBefore = LeftHand()->position();
    PressOn(*caterpillar->gameObject());
    EXPECT_EQ(Gripped(), c.grippedAtPress);
    if (!c.grippedAtPress) {
      world.Step();
      EXPECT_GT(glm::distance(LeftHand()->position(), leftBefore), 1e-4f)
          << "the hand in reach still closes in";
      ASSERT_TRUE(world.RunUntil([&] { return Gripped(); }, 5.0));
    }
    ASSERT_TRUE(world.RunUntil([&] { return HudShown() && HandsAnimated(); }, 12.0));
    // The next case needs a fresh caterpillar.
    SendAway();
    caterpillar = nullptr;
  }
}

// The setting is changed between the grip and the throw, so the result depends on its value at the
// throw. With 1 the action group stays and no dialogue starts; with 0 the group is hidden and the
// tools dialogue becomes current.
TEST_F(CatepillarActionTest, OnlyAFirstRunHandsOverToTheToolsDialogue) {
  struct Case {
    int tutorialCompleted;
    bool handsOver;
  };
  for (const Case c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.tutorialCompleted);
    if (!caterpillar) {
      Bring("Patient_Orange");
      caterpillar = gm->Current_Fruit->GetComponentInChildren<Catepillar_Action>();
    }
    // Starts each case with no dialogue, so a null afterwards means that the throw set none.
    tutorial->currentDialogue = engine::Ref<TutorialDialogue>();
    PressOn(*caterpillar->gameObject());
    ASSERT_TRUE(world.RunUntil([&] { return Gripped(); }, 5.0));
    // Read when the caterpillar flies.
    SettingsKeys::kTutorialCompleted.Set(c.tutorialCompleted);
    ASSERT_TRUE(world.RunUntil([&] { return Thrown(); }, 2.0));
    EXPECT_EQ(hud->Action_Group->activeSelf(), !c.handsOver);
    EXPECT_EQ(tutorial->currentDialogue.Get(),
              c.handsOver ? tutorial->Tools_Dilouge.Get() : nullptr);
    world.RunFor(1.1);
    EXPECT_TRUE(Ticked(Kind::Insects)) << "the task completes either way";
    ASSERT_TRUE(world.RunUntil([&] { return HudShown(); }, 3.0));
    // Puts back what the first-run case changed before SendAway, which waits for the action button
    // to be active.
    SettingsKeys::kTutorialCompleted.Set(1);
    hud->Action_Group->SetActive(true);
    SendAway();
    caterpillar = nullptr;
    world.ClearLogs();
  }
}

TEST_F(CatepillarActionTest, WithNoLandingSpotTheCaterpillarStaysButTheHandsAndHudComeBack) {
  // With an empty list there is nowhere to throw to. The procedure must still finish, or the
  // player would be left without HUD and hand animation.
  Transforms::Instance()->Left_Side_Transfoms.clear();
  RunToTheEnd();
  EXPECT_FALSE(Thrown());
  EXPECT_EQ(caterpillar->transform()->parent(), caterpillar->Left_hand_Transform.Get());
  // Longer than the one second between throw and tick, so a tick that ran without a throw would
  // have appeared.
  world.RunFor(1.5);
  EXPECT_FALSE(Ticked(Kind::Insects));
  EXPECT_TRUE(world.Logged(
      "Catepillar_Action: no landing spot on the left; the caterpillar stays in hand"));
}

}  // namespace
