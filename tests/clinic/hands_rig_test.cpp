// The first-person hands' rig in the clinic: the arms hang on to the hands wherever their moves
// take them, the hand effectors reach the patient in a close-up, and the fingers take the grip.

#include <gtest/gtest.h>

#include <string>

#include "gameplay_fixture.h"
#include "platform/ik/full_body_biped_ik.h"
#include "platform/ik/hand_poser.h"
#include "platform/ik/limb_ik.h"

namespace gameplay_testing {
namespace {

using engine::FullBodyBipedIK;
using engine::HandPoser;
using engine::LimbIK;

// A returning player: on a fresh install the tutorial's intro camera holds the view.
class HandsRigTest : public ReturningPlayerSceneTest {
 protected:
  Transform* Find(const char* path) const {
    Transform* hands = gm->playerAnimator->transform();
    Transform* t = hands->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t;
  }
};

TEST_F(HandsRigTest, EachArmStaysOnItsHandWhereverTheHandIsMoved) {
  // Scripted moves take the hands over with the animator off.
  gm->playerAnimator->SetEnabled(false);
  struct Side {
    GameObject* hand;
    const char* upper;
    const char* wrist;
  };
  const Side sides[] = {
      {gm->Left_hand.Get(), "Left_UpperArm", "Left_UpperArm/Left_Forearm/Left_Wrist"},
      {gm->Right_hand.Get(), "Right_UpperArm", "Right_UpperArm/Right_Forearm/Right_Wrist"}};
  // At rest, beside the player (the scanner grip), and out at the desk (a buzzer press).
  const Vec3 places[] = {{0.3f, -0.32f, 0.6f}, {0.18f, -0.22f, 0.5f}, {0.1f, -0.4f, 1.1f}};
  for (const Side& side : sides) {
    SCOPED_TRACE(side.upper);
    const Vec3 shoulder = Find(side.upper)->position();
    const Vec3 elbow = Find(side.wrist)->parent()->position();
    const float reach =
        glm::length(elbow - shoulder) + glm::length(Find(side.wrist)->position() - elbow);
    for (const Vec3& p : places) {
      side.hand->transform()->SetLocalPosition(
          {p.x * (side.hand == gm->Left_hand.Get() ? -1.f : 1.f), p.y, p.z});
      world.Step();
      EXPECT_LT(glm::length(Find(side.wrist)->position() - side.hand->transform()->position()),
                1e-3f);
      EXPECT_LE(glm::length(Find(side.wrist)->position() - Find(side.upper)->position()),
                reach + 1e-4f);
    }
  }
}

TEST_F(HandsRigTest, InACloseUpTheHandEffectorsReachThePatientAndLetGo) {
  hanger->MoveSequence();
  ASSERT_TRUE(world.RunUntil([&] { return static_cast<bool>(gm->Current_Fruit); }, 3.0));
  world.RunFor(2.5);
  gm->Scalp_hand_camera->SetActive(true);
  world.RunFor(2.5);
  auto* ik = gm->playerAnimator->GetComponent<FullBodyBipedIK>();
  ASSERT_NE(ik, nullptr);
  gm->playerAnimator->SetEnabled(false);
  world.Step();
  const Vec3 restRight = gm->Right_hand->transform()->position();
  // Points on the front of the patient's belly.
  const Vec3 centre = gm->Current_Fruit->transform()->position();
  const Vec3 right = centre + Vec3(0.08f, -0.12f, -0.42f);
  const Vec3 left = centre + Vec3(-0.1f, -0.05f, -0.42f);
  ik->rightHandEffector.position = right;
  ik->leftHandEffector.position = left;
  ik->rightHandEffector.positionWeight = ik->leftHandEffector.positionWeight = 1.f;
  world.Step();
  EXPECT_LT(glm::length(gm->Right_hand->transform()->position() - right), 1e-3f);
  EXPECT_LT(glm::length(gm->Left_hand->transform()->position() - left), 1e-3f);
  EXPECT_LT(glm::length(Find("Right_UpperArm/Right_Forearm/Right_Wrist")->position() - right),
            1e-3f);

  // Faded out (as LerpValue does), the hand is back where its own moves left it.
  ik->positionWeight = 0.f;
  world.Step();
  EXPECT_LT(glm::length(gm->Right_hand->transform()->position() - restRight), 1e-4f);
}

TEST_F(HandsRigTest, TheGripPoseCurlsTheFingersByItsWeight) {
  Transform* finger = Find("Right_hand/Fingers/Finger_Bend");
  auto* poser = finger->parent()->gameObject()->GetComponent<HandPoser>();
  ASSERT_NE(poser, nullptr);
  ASSERT_NE(poser->poseRoot.Get(), nullptr);
  EXPECT_EQ(poser->weight, 0.f);  // open hands unless a procedure grips
  world.Step();
  EXPECT_LT(engine::math::Angle(finger->localRotation(), engine::math::Identity()), 0.01f);
  poser->weight = 1.f;
  world.Step();
  EXPECT_NEAR(engine::math::Angle(finger->localRotation(), engine::math::Identity()), 75.f, 0.1f);
  // A pinch (tweezers, scalpel) is the other pose the rig carries.
  poser->poseRoot = Find("Grip_Poses/Right_Pinch");
  world.Step();
  EXPECT_NEAR(engine::math::Angle(finger->localRotation(), engine::math::Identity()), 35.f, 0.1f);
  poser->weight = 0.f;
  world.Step();
  EXPECT_LT(engine::math::Angle(finger->localRotation(), engine::math::Identity()), 0.01f);
}

}  // namespace
}  // namespace gameplay_testing
