// The IK solvers: a limb reaching and stretching, weights blending against the animated pose, the
// bend goal, the spine following, the look-at clamp and the hand poses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/ik/full_body_biped_ik.h"
#include "platform/ik/hand_poser.h"
#include "platform/ik/limb_ik.h"
#include "platform/ik/look_at_ik.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/scene/transform.h"
#include "support/expect.h"
#include "support/world.h"

namespace engine::testing {
namespace {

constexpr float kMillimetre = 1e-3f;
constexpr float kUpper = 0.3f;
constexpr float kLower = 0.25f;

/// Rewrites the arm's animated pose every frame before the solvers run, as an animator would.
class ArmAnimation : public Behaviour {
 public:
  Ref<Transform> forearm;
  Quat pose{1, 0, 0, 0};
  void LateUpdate() override {
    if (Transform* f = forearm.Get()) f->SetLocalRotation(pose);
  }
};

/// A character root with an arm hanging down from the shoulder, the elbow a little forward.
class LimbTest : public WorldTest {
 protected:
  void SetUp() override {
    body = world.Create("Body");
    spine = world.Create("Spine", body->transform());
    spine->transform()->SetLocalPosition({0, 1.2f, 0});
    upper = world.Create("LeftUpperArm", spine->transform());
    upper->transform()->SetLocalPosition({-0.2f, 0.3f, 0});
    // A slight bend at the elbow, so the animated arm has a bend plane (forward).
    forearm = world.Create("LeftForearm", upper->transform());
    forearm->transform()->SetLocalPosition({0, -0.29f, 0.0768f});
    hand = world.Create("LeftHand", forearm->transform());
    hand->transform()->SetLocalPosition({0, -0.25f, 0});
    // Lengths from the pose itself: the forearm is 0.3 from the shoulder.
    ASSERT_NEAR(glm::length(forearm->transform()->localPosition()), kUpper, 1e-3f);
  }
  FullBodyBipedIK* MakeSolver() {
    auto* ik = body->AddComponent<FullBodyBipedIK>();
    ik->references.leftUpperArm = upper->transform();
    ik->references.leftForearm = forearm->transform();
    ik->references.leftHand = hand->transform();
    ik->references.spine = {spine->transform()};
    return ik;
  }
  Vec3 Shoulder() const { return upper->transform()->position(); }
  Vec3 Elbow() const { return forearm->transform()->position(); }
  Vec3 Hand() const { return hand->transform()->position(); }
  void ExpectLengthsKept() {
    EXPECT_NEAR(glm::length(Elbow() - Shoulder()), kUpper, 1e-4f);
    EXPECT_NEAR(glm::length(Hand() - Elbow()), kLower, 1e-4f);
  }

  GameObject* body = nullptr;
  GameObject* spine = nullptr;
  GameObject* upper = nullptr;
  GameObject* forearm = nullptr;
  GameObject* hand = nullptr;
};

TEST_F(LimbTest, AReachableHandTargetIsReachedWithinAMillimetre) {
  FullBodyBipedIK* ik = MakeSolver();
  ik->leftHandEffector.positionWeight = 1.f;
  const Vec3 targets[] = {
      {-0.2f, 1.2f, 0.4f}, {0.1f, 1.4f, 0.3f}, {-0.45f, 1.1f, -0.1f}, {-0.2f, 1.5f, 0.05f}};
  for (const Vec3& t : targets) {
    SCOPED_TRACE(::testing::Message() << t.x << ", " << t.y << ", " << t.z);
    ik->leftHandEffector.position = t;
    world.Step();
    ExpectNear(Hand(), t, kMillimetre);
    ExpectLengthsKept();
  }
}

TEST_F(LimbTest, AnUnreachableTargetStretchesTheLimbStraightTowardsIt) {
  FullBodyBipedIK* ik = MakeSolver();
  GameObject* target = world.Create("Target");
  target->transform()->SetPosition({1.5f, 2.5f, 1.f});
  ik->leftHandEffector.target = target->transform();
  ik->leftHandEffector.positionWeight = 1.f;
  world.Step();
  const Vec3 dir = glm::normalize(target->transform()->position() - Shoulder());
  ExpectNear(Hand(), Shoulder() + dir * (kUpper + kLower), kMillimetre);
  ExpectNear(Elbow(), Shoulder() + dir * kUpper, kMillimetre);

  // First-person arms: the shoulder gives way instead, and the hand arrives.
  ik->moveArmRootsToReach = true;
  world.Step();
  ExpectNear(Hand(), target->transform()->position(), kMillimetre);
  ExpectLengthsKept();
}

struct WeightCase {
  const char* name;
  float master;
  float effector;
  float expected;  // share of the way from the animated hand to the target
};

class LimbWeightTest : public LimbTest, public ::testing::WithParamInterface<WeightCase> {};

TEST_P(LimbWeightTest, WeightsBlendFromTheAnimatedPoseAndNeverAccumulate) {
  const WeightCase& c = GetParam();
  // The animated arm: an animator-like component rewrites the elbow every frame.
  auto* anim = body->AddComponent<ArmAnimation>();
  anim->forearm = forearm->transform();
  anim->pose = forearm->transform()->localRotation();
  FullBodyBipedIK* ik = MakeSolver();
  ik->positionWeight = c.master;
  ik->leftHandEffector.positionWeight = c.effector;
  const Vec3 animated = Hand();
  const Quat upperPose = upper->transform()->localRotation();
  const Vec3 target{-0.1f, 1.25f, 0.35f};
  ik->leftHandEffector.position = target;
  for (int frame = 0; frame < 10; ++frame) {
    world.Step();
    ExpectNear(Hand(), animated + (target - animated) * c.expected, kMillimetre);
  }
  if (c.expected == 0.f) {
    EXPECT_EQ(upper->transform()->localRotation(), upperPose);
    EXPECT_EQ(Hand(), animated);
  }
}

INSTANTIATE_TEST_SUITE_P(Weights, LimbWeightTest,
                         ::testing::Values(WeightCase{"Off", 0.f, 1.f, 0.f},
                                           WeightCase{"EffectorOff", 1.f, 0.f, 0.f},
                                           WeightCase{"HalfMaster", 0.5f, 1.f, 0.5f},
                                           WeightCase{"HalfEffector", 1.f, 0.5f, 0.5f},
                                           WeightCase{"Full", 1.f, 1.f, 1.f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LimbTest, ABoneMovedBetweenFramesKeepsWhatItWasGiven) {
  FullBodyBipedIK* ik = MakeSolver();
  ik->leftHandEffector.position = {-0.2f, 1.2f, 0.4f};
  ik->leftHandEffector.positionWeight = 1.f;
  world.Step();
  // A scripted move between frames: the solver starts from it instead of the pose it replaced.
  upper->transform()->SetLocalRotation(math::Euler({0, 0, 30}));
  ik->positionWeight = 0.f;
  world.Step();
  EXPECT_TRUE(math::SameRotation(upper->transform()->localRotation(), math::Euler({0, 0, 30})));
}

TEST_F(LimbTest, TheElbowBendsTowardsItsGoalByTheBendWeight) {
  FullBodyBipedIK* ik = MakeSolver();
  GameObject* goal = world.Create("ElbowGoal");
  goal->transform()->SetPosition({-1.2f, 1.3f, 0.15f});  // out to the side
  ik->leftHandEffector.position = {-0.2f, 1.25f, 0.3f};
  ik->leftHandEffector.positionWeight = 1.f;
  ik->leftArmBendGoal.bendGoal = goal->transform();

  auto sideways = [&](float bendWeight) {
    ik->leftArmBendGoal.bendWeight = bendWeight;
    world.Step();
    ExpectNear(Hand(), ik->leftHandEffector.position, kMillimetre);
    return Shoulder().x - Elbow().x;  // how far the elbow sticks out to the left
  };
  const float asAnimated = sideways(0.f);
  const float half = sideways(0.5f);
  const float full = sideways(1.f);
  EXPECT_NEAR(asAnimated, 0.f, 0.01f);
  EXPECT_GT(half, asAnimated + 0.02f);
  EXPECT_GT(full, half + 0.02f);
}

TEST_F(LimbTest, TheSpineLeansTowardsAHandTargetOutOfReach) {
  FullBodyBipedIK* ik = MakeSolver();
  const Vec3 target{-0.2f, 1.5f, 1.2f};
  ik->leftHandEffector.position = target;
  ik->leftHandEffector.positionWeight = 1.f;
  world.Step();
  const float stiff = glm::length(Hand() - target);
  ik->spineWeight = 0.6f;
  world.Step();
  EXPECT_LT(glm::length(Hand() - target), stiff - 0.05f);
  EXPECT_NE(spine->transform()->localRotation(), math::Identity());
  ik->positionWeight = 0.f;
  world.Step();
  EXPECT_EQ(spine->transform()->localRotation(), math::Identity());
}

TEST_F(LimbTest, AHandRotationWeightTurnsTheHandToItsTarget) {
  FullBodyBipedIK* ik = MakeSolver();
  ik->leftHandEffector.position = {-0.2f, 1.2f, 0.4f};
  ik->leftHandEffector.rotation = math::Euler({0, 90, 20});
  ik->leftHandEffector.positionWeight = 1.f;
  ik->leftHandEffector.rotationWeight = 1.f;
  world.Step();
  EXPECT_TRUE(math::SameRotation(hand->transform()->rotation(), math::Euler({0, 90, 20})));
}

TEST_F(LimbTest, AHandThatIsNotAChildOfItsForearmIsReachedAndTheArmFollowsIt) {
  // The clinic's rig: the hand moves on its own (tweens) and the arm hangs on to it.
  hand->transform()->SetParent(spine->transform());
  GameObject* wrist = world.Create("Wrist", forearm->transform());
  wrist->transform()->SetLocalPosition({0, -0.25f, 0});
  auto* follow = body->AddComponent<LimbIK>();
  follow->bone1 = upper->transform();
  follow->bone2 = forearm->transform();
  follow->bone3 = wrist->transform();
  follow->target = hand->transform();
  FullBodyBipedIK* ik = MakeSolver();
  world.Step();

  hand->transform()->SetPosition({-0.1f, 1.3f, 0.35f});  // a tween moves the hand
  world.Step();
  ExpectNear(wrist->transform()->position(), Hand(), kMillimetre);

  ik->leftHandEffector.position = {-0.3f, 1.1f, 0.3f};
  ik->leftHandEffector.positionWeight = 1.f;
  world.Step();
  ExpectNear(Hand(), {-0.3f, 1.1f, 0.3f}, kMillimetre);
  ExpectNear(wrist->transform()->position(), Hand(), kMillimetre);
  EXPECT_NEAR(glm::length(Elbow() - Shoulder()), kUpper, 1e-4f);
}

TEST_F(LimbTest, ALimbMayMoveItsRootToReachWhatIsOutOfReach) {
  auto* limb = body->AddComponent<LimbIK>();
  limb->bone1 = upper->transform();
  limb->bone2 = forearm->transform();
  limb->bone3 = hand->transform();
  limb->targetPosition = {-0.2f, 1.5f, 1.4f};  // 1.4 from the shoulder, the arm is 0.55
  world.Step();
  EXPECT_GT(glm::length(Hand() - limb->targetPosition), 0.8f);
  limb->moveRootToReach = true;
  world.Step();
  ExpectNear(Hand(), limb->targetPosition, kMillimetre);
  ExpectLengthsKept();
  // Given back next frame: the shoulder is where the body holds it.
  limb->positionWeight = 0.f;
  world.Step();
  EXPECT_EQ(upper->transform()->localPosition(), Vec3(-0.2f, 0.3f, 0));
}

TEST_F(LimbTest, BrokenWeightsAndGoalsLeaveTheAnimatedPose) {
  FullBodyBipedIK* ik = MakeSolver();
  const Vec3 animated = Hand();
  const Quat upperPose = upper->transform()->localRotation();
  const float nan = std::nanf("");
  struct Case {
    const char* fault;
    float master, effector;
    Vec3 goal;
  };
  const Case cases[] = {
      {"master weight not a number", nan, 1.f, {-0.2f, 1.2f, 0.4f}},
      {"effector weight not a number", 1.f, nan, {-0.2f, 1.2f, 0.4f}},
      {"goal not a number", 1.f, 1.f, {nan, 1.2f, 0.4f}},
      {"goal infinitely far", 1.f, 1.f, {INFINITY, 1.2f, 0.4f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    ik->positionWeight = c.master;
    ik->leftHandEffector.positionWeight = c.effector;
    ik->leftHandEffector.position = c.goal;
    world.Step();
    EXPECT_EQ(Hand(), animated);
    EXPECT_EQ(upper->transform()->localRotation(), upperPose);
  }
  // The broken goal is named once, not every frame.
  EXPECT_EQ(std::count_if(world.logs().begin(), world.logs().end(),
                          [](const LogLine& l) { return l.level == LogLevel::Error; }),
            1);
}

TEST_F(LimbTest, BonesOfASkinnedMeshAreFoundByName) {
  // A rig exported with a prefix: the solver finds its bones below the mesh's root bone.
  upper->name = "mixamorig:LeftArm";
  forearm->name = "mixamorig:LeftForeArm";
  hand->name = "mixamorig:LeftHand";
  GameObject* mesh = world.Create("Mesh", body->transform());
  auto* skin = mesh->AddComponent<SkinnedMeshRenderer>();
  skin->rootBone = spine->transform();
  auto* ik = body->AddComponent<FullBodyBipedIK>();
  ik->skin = skin;
  ik->leftHandEffector.position = {-0.2f, 1.2f, 0.4f};
  ik->leftHandEffector.positionWeight = 1.f;
  world.Step();
  EXPECT_EQ(ik->references.leftForearm.Get(), forearm->transform());
  ExpectNear(Hand(), {-0.2f, 1.2f, 0.4f}, kMillimetre);
}

/// A neck and a head on a body, facing +Z.
class LookAtTest : public WorldTest {
 protected:
  // Head and neck are left for the solver to find by name.
  void SetUp() override {
    GameObject* body = world.Create("Body");
    neck = world.Create("Neck", body->transform());
    neck->transform()->SetLocalPosition({0, 1.5f, 0});
    head = world.Create("Head", neck->transform());
    head->transform()->SetLocalPosition({0, 0.15f, 0});
    ik = body->AddComponent<LookAtIK>();
  }
  Vec3 Facing() const { return head->transform()->forward(); }
  Vec3 ToTarget() const {
    return glm::normalize(ik->targetPosition - head->transform()->position());
  }
  static float Degrees(const Vec3& a, const Vec3& b) {
    return glm::degrees(
        std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.f, 1.f)));
  }

  GameObject* neck = nullptr;
  GameObject* head = nullptr;
  LookAtIK* ik = nullptr;
};

TEST_F(LookAtTest, TheHeadFacesATargetInsideTheClampAndStopsAtTheClampOutsideIt) {
  ik->clampWeight = 0.5f;  // up to 90 degrees off the animated facing
  struct Case {
    const char* where;
    Vec3 target;
    float expectedTurn;  // from +Z, degrees
  };
  const Case cases[] = {
      {"ahead and right", {2, 1.65f, 2}, 45.f},
      {"up", {0, 3.65f, 2}, 45.f},
      {"behind right", {2, 1.65f, -2}, 90.f},
      {"straight behind", {0.001f, 1.65f, -3}, 90.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ik->targetPosition = c.target;
    world.Step();
    // Inside the cone the head faces the target from where the neck moved it, a little off the
    // angle seen from the unturned head; at the cone's edge the turn is exact.
    EXPECT_NEAR(Degrees(Facing(), {0, 0, 1}), c.expectedTurn, c.expectedTurn < 90.f ? 1.5f : 0.1f);
    if (c.expectedTurn < 90.f) {
      EXPECT_LT(Degrees(Facing(), ToTarget()), 0.1f);
    }
    // Turned towards the target's side, never away from it.
    EXPECT_GT(glm::dot(Facing() - Vec3(0, 0, 1), ToTarget()), 0.f);
  }
}

TEST_F(LookAtTest, TheNeckSharesTheTurnAndWeightsBlendIt) {
  ik->spine = {neck->transform()};
  ik->bodyWeight = 0.5f;
  ik->clampWeight = 0.f;
  ik->targetPosition = {3, 1.65f, 0};  // 90 degrees to the right
  world.Step();
  EXPECT_LT(Degrees(Facing(), ToTarget()), 0.1f);
  EXPECT_NEAR(math::Angle(neck->transform()->localRotation(), math::Identity()), 45.f, 1.f);

  ik->positionWeight = 0.5f;
  world.Step();
  const float half = Degrees(Facing(), {0, 0, 1});
  EXPECT_GT(half, 30.f);
  EXPECT_LT(half, 60.f);

  ik->positionWeight = 0.f;
  world.Step();
  EXPECT_EQ(head->transform()->localRotation(), math::Identity());
  EXPECT_EQ(neck->transform()->localRotation(), math::Identity());

  ik->positionWeight = 1.f;
  ik->targetPosition = {std::nanf(""), 0, 0};
  world.Step();
  EXPECT_EQ(head->transform()->localRotation(), math::Identity());
  EXPECT_TRUE(world.Logged(
      "LookAtIK on 'Body': its target or axis is not usable; the head stays as animated"));
}

TEST(HandPoserTest, FingersBlendToThePoseByWeightAndTheHandStays) {
  World world;
  GameObject* hand = world.Create("Hand");
  GameObject* finger = world.Create("Finger", hand->transform());
  GameObject* tip = world.Create("Tip", finger->transform());
  GameObject* extra = world.Create("Thumb", hand->transform());  // no counterpart in the pose
  GameObject* pose = world.Create("Grip");
  pose->transform()->SetLocalRotation(math::Euler({0, 40, 0}));
  GameObject* poseFinger = world.Create("Finger", pose->transform());
  poseFinger->transform()->SetLocalRotation(math::Euler({80, 0, 0}));
  GameObject* poseTip = world.Create("Tip", poseFinger->transform());
  poseTip->transform()->SetLocalRotation(math::Euler({60, 0, 0}));
  poseTip->transform()->SetLocalPosition({0, 0, 0.03f});
  auto* poser = hand->AddComponent<HandPoser>();
  poser->poseRoot = pose->transform();

  struct Case {
    float weight;
    float fingerAngle;
  };
  for (const Case& c : {Case{1.f, 80.f}, Case{0.5f, 40.f}, Case{0.f, 0.f}}) {
    SCOPED_TRACE(c.weight);
    poser->weight = c.weight;
    world.Step();
    EXPECT_NEAR(math::Angle(finger->transform()->localRotation(), math::Identity()), c.fingerAngle,
                0.01f);
    EXPECT_NEAR(math::Angle(tip->transform()->localRotation(), math::Identity()),
                c.fingerAngle * 0.75f, 0.01f);
    EXPECT_EQ(tip->transform()->localPosition(), Vec3(0.f));  // fingers only turn
    EXPECT_EQ(hand->transform()->localRotation(), math::Identity());
    EXPECT_EQ(extra->transform()->localRotation(), math::Identity());
  }

  poser->weight = 1.f;
  poser->localPositionWeight = 1.f;
  world.Step();
  EXPECT_TRUE(math::Near(tip->transform()->localPosition(), {0, 0, 0.03f}));
  // A pose inside the hand itself is refused, not chased.
  poser->poseRoot = tip->transform();
  world.Step();
  EXPECT_EQ(finger->transform()->localRotation(), math::Identity());
}

}  // namespace
}  // namespace engine::testing
