// The camera brain: which virtual camera it shows, how it blends between them and back to the
// camera's own view, and when it steps.

#include "platform/camera/camera_brain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/camera/virtual_camera.h"
#include "platform/physics/physics.h"
#include "platform/runtime/log.h"
#include "platform/runtime/time.h"
#include "platform/scene/destroy.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"
#include "support/expect.h"
#include "support/world.h"

namespace engine::testing {
namespace {

// Frames of an exact binary fraction keep blend times exact on the manual clock.
constexpr double kStep = 0.125;
constexpr float kNear = 1e-4f;

class CameraBrainTest : public WorldTest {
 protected:
  // The camera hangs 0.7 above a player at (0, 1, -2), so its own view is at (0, 1.7, -2) in the
  // world and moves with the player. The default blend is linear over 1 s, which is eight steps of
  // kStep.
  void SetUp() override {
    player = world.Create("Player");
    player->transform()->SetPosition({0, 1, -2});
    GameObject* go = world.Create("Main Camera", player->transform());
    go->tag = kMainCameraTag;
    go->transform()->SetLocalPosition({0, 0.7f, 0});
    camera = go->AddComponent<Camera>();
    brain = go->AddComponent<CameraBrain>();
    brain->defaultBlend = {CameraBlendStyle::Linear, 1.f, {}};
  }
  // The time scale is static; a test that slows or stops time would otherwise affect the next one.
  void TearDown() override { Time::timeScale = 1.f; }

  // The new camera is only picked up at the next step, so a test can still change its settings
  // before the brain sees it. Among equal priorities the camera made last is the newest.
  VirtualCamera* MakeVirtual(const std::string& name, int priority, const Vec3& position,
                             float fov = 40.f, bool active = true) {
    GameObject* go = world.Create(name);
    go->transform()->SetPosition(position);
    auto* v = go->AddComponent<VirtualCamera>();
    v->priority = priority;
    v->fieldOfView = fov;
    go->SetActive(active);
    return v;
  }
  Vec3 View() const { return camera->transform()->position(); }
  // Eight steps of 0.125 s are exactly one second, the length of the default blend.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) world.Step(kStep);
  }

  GameObject* player = nullptr;
  Camera* camera = nullptr;
  CameraBrain* brain = nullptr;
};

TEST_F(CameraBrainTest, ShowsTheHighestPriorityAndOnTiesTheOneLiveLast) {
  brain->defaultBlend = CameraBlend::Cut();
  VirtualCamera* low = MakeVirtual("low", 5, {1, 0, 0});
  VirtualCamera* first = MakeVirtual("first", 20, {2, 0, 0});
  VirtualCamera* second = MakeVirtual("second", 20, {3, 0, 0});
  world.Step();
  // Both have priority 20, so the one that became live later wins over the one created first.
  EXPECT_EQ(brain->ActiveCamera(), second);
  ExpectNear(View(), {3, 0, 0}, kNear);

  // Going live again makes a camera the newest of its priority.
  first->gameObject()->SetActive(false);
  first->gameObject()->SetActive(true);
  world.Step();
  EXPECT_EQ(brain->ActiveCamera(), first);

  // Has the same effect as going live again, without switching the object off and on.
  second->MoveToTopOfPrioritySubqueue();
  world.Step();
  EXPECT_EQ(brain->ActiveCamera(), second);

  // With second disabled and first lowered to 1, the 5 of low is the highest priority left.
  second->SetEnabled(false);
  first->priority = 1;
  world.Step();
  EXPECT_EQ(brain->ActiveCamera(), low);
  ExpectNear(View(), {1, 0, 0}, kNear);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40.f);
}

struct StyleCase {
  const char* name;
  CameraBlend blend;
  float midpoint;
};

// Adds a parameter to the shared fixture, so each blend style runs as a test of its own on a fresh
// world.
class BlendStyleTest : public CameraBrainTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(BlendStyleTest, ReachesTheTargetExactlyAtItsDurationThroughTheExpectedMidpoint) {
  brain->defaultBlend = GetParam().blend;
  VirtualCamera* from = MakeVirtual("from", 10, {0, 0, 0}, 40.f);
  world.Step();  // a scene opens on its camera at once
  ExpectNear(View(), {0, 0, 0}, kNear);
  VirtualCamera* to = MakeVirtual("to", 20, {8, 4, 0}, 80.f);
  // Set before the next step, so the blend runs from 0 to 90 degrees as well as from (0, 0, 0) to
  // (8, 4, 0).
  to->transform()->SetEulerAngles({0, 90, 0});
  from->transform()->SetEulerAngles({0, 0, 0});

  // The step that notices the switch already counts towards the blend, so four steps give 0.5 s.
  // With EaseIn's midpoint of 0.25 the view is then at (2, 1, 0), with a field of view of 50 and a
  // turn of 22.5 degrees.
  Steps(4);  // half of the 1 s blend
  EXPECT_TRUE(brain->IsBlending());
  const float m = GetParam().midpoint;
  ExpectNear(View(), Vec3(8, 4, 0) * m, kNear);
  EXPECT_NEAR(camera->fieldOfView, 40.f + 40.f * m, 1e-3f);
  EXPECT_NEAR(math::Angle(camera->transform()->rotation(), math::Euler({0, 0, 0})), 90.f * m,
              0.05f);

  // Seven of eight steps, 0.875 s: the blend must not finish early, whatever its curve.
  Steps(3);
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_NE(View(), Vec3(8, 4, 0));
  // The eighth step ends the blend. The checks below are exact, not approximate, because the brain
  // must then show the target's own values and not a mix that is merely close to them.
  Steps(1);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(View(), Vec3(8, 4, 0));
  EXPECT_EQ(camera->fieldOfView, 80.f);
  EXPECT_TRUE(math::SameRotation(camera->transform()->rotation(), math::Euler({0, 90, 0})));
}

// Each midpoint is the share of the way covered at half time; EaseIn and EaseOut mirror each other
// at 0.25 and 0.75. The custom curve is two straight pieces, and its tangents are their slopes:
// 0.9 / 0.5 = 1.8, then 0.1 / 0.5 = 0.2.
INSTANTIATE_TEST_SUITE_P(
    Styles, BlendStyleTest,
    ::testing::Values(StyleCase{"Linear", {CameraBlendStyle::Linear, 1.f, {}}, 0.5f},
                      StyleCase{"EaseIn", {CameraBlendStyle::EaseIn, 1.f, {}}, 0.25f},
                      StyleCase{"EaseOut", {CameraBlendStyle::EaseOut, 1.f, {}}, 0.75f},
                      StyleCase{"EaseInOut", {CameraBlendStyle::EaseInOut, 1.f, {}}, 0.5f},
                      // A curve that rushes: 90 % of the way at half time.
                      StyleCase{"Custom",
                                {CameraBlendStyle::Custom,
                                 1.f,
                                 {{0, 0, 0, 1.8f}, {0.5f, 0.9f, 0.2f, 0.2f}, {1, 1, 0.2f, 0}}},
                                0.9f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraBrainTest, ACutOrAZeroDurationIsImmediate) {
  // A linear style with a duration of 0 must act like a cut; a progress computed as time over
  // duration would divide by zero.
  for (const CameraBlend& blend :
       {CameraBlend::Cut(), CameraBlend{CameraBlendStyle::Linear, 0.f, {}}}) {
    brain->defaultBlend = blend;
    VirtualCamera* v = MakeVirtual("close-up", 20, {5, 5, 5});
    world.Step();
    EXPECT_FALSE(brain->IsBlending());
    ExpectNear(View(), {5, 5, 5}, kNear);
    Destroy(v->gameObject());
    // Lets the brain drop the destroyed camera and return to its own view, so the second pass is a
    // real switch again and not a continuation of the first.
    world.Step();
    world.Step();
  }
}

TEST_F(CameraBrainTest, ASwitchDuringABlendStartsFromTheMixedView) {
  MakeVirtual("a", 10, {0, 0, 0});
  world.Step();
  MakeVirtual("b", 20, {8, 0, 0});
  Steps(4);
  ExpectNear(View(), {4, 0, 0}, kNear);
  // The switch comes at half time, with the view at (4, 0, 0). One step later an eighth of the way
  // to (4, 8, 0) is (4, 1, 0). Starting from a would give (0.5, 1, 0), and starting from b (7.5,
  // 1, 0).
  MakeVirtual("c", 30, {4, 8, 0});
  world.Step(kStep);
  // From the mixed (4, 0, 0) an eighth of the way to c: neither a nor b is the start.
  ExpectNear(View(), {4, 1, 0}, kNear);
  // With the step above this makes eight: the interrupted blend does not shorten the new one,
  // which takes its full second.
  Steps(7);
  EXPECT_EQ(View(), Vec3(4, 8, 0));
}

TEST_F(CameraBrainTest, LosingTheLastVirtualCameraBlendsBackToTheCamerasOwnView) {
  const Vec3 ownLocal = camera->transform()->localPosition();
  const Quat ownRotation = camera->transform()->localRotation();
  // The brain settles on the camera's own view first, so the close-up is blended in from there.
  world.Step();
  VirtualCamera* closeUp = MakeVirtual("close-up", 20, {3, 1, 2}, 45.f);
  Steps(8);
  ExpectNear(View(), {3, 1, 2}, kNear);

  // Meanwhile the player walks on and a controller tilts the camera: the view returned to is
  // the camera's own view as it is now.
  player->transform()->SetPosition({1, 1, -2});
  // Written while the brain is driving this same transform. The brain has to tell this change from
  // its own writes and keep it as the rotation to return to.
  camera->transform()->SetLocalRotation(math::Euler({10, 0, 0}));
  world.Step(kStep);
  closeUp->gameObject()->SetActive(false);
  Steps(4);
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_EQ(brain->ActiveCamera(), nullptr);
  // The player's move puts the own view at (1, 1.7, -2), so halfway back from (3, 1, 2) is (2,
  // 1.35, 0). The field of view is halfway between 45 and the camera's own 60, which is 52.5.
  ExpectNear(View(), (Vec3(3, 1, 2) + Vec3(1, 1.7f, -2)) * 0.5f, kNear);
  EXPECT_NEAR(camera->fieldOfView, (45.f + 60.f) / 2, 1e-3f);
  Steps(4);
  EXPECT_FALSE(brain->IsBlending());
  // Compared in local space because the player has moved: the offset from the player is unchanged,
  // although the world position is not.
  EXPECT_EQ(camera->transform()->localPosition(), ownLocal);
  EXPECT_EQ(camera->transform()->localRotation(), math::Euler({10, 0, 0}));
  EXPECT_NE(camera->transform()->localRotation(), ownRotation);
  EXPECT_EQ(camera->fieldOfView, 60.f);

  // Released: the brain writes nothing any more.
  camera->transform()->SetLocalPosition({0, 2, 0});
  world.Step();
  EXPECT_EQ(camera->transform()->localPosition(), Vec3(0, 2, 0));
}

TEST_F(CameraBrainTest, WithNoVirtualCameraTheCameraKeepsItsOwnTransformAndLens) {
  camera->transform()->SetLocalPosition({0.5f, 0.7f, 0});
  camera->fieldOfView = 55.f;
  // Several frames, so that a slow drift or a late write by the brain would show up as well.
  for (int i = 0; i < 3; ++i) world.Step();
  EXPECT_EQ(camera->transform()->localPosition(), Vec3(0.5f, 0.7f, 0));
  EXPECT_EQ(camera->fieldOfView, 55.f);
  EXPECT_EQ(brain->ActiveCamera(), nullptr);
}

TEST_F(CameraBrainTest, ADestroyedCameraBlendsAwayAndADisabledBrainHandsTheCameraBack) {
  const Vec3 own = View();
  world.Step();
  VirtualCamera* v = MakeVirtual("close-up", 20, {3, 0, 0});
  Steps(8);
  // The blend away has to start from the view last shown, since the camera it came from no longer
  // exists.
  Destroy(v->gameObject());
  world.Step(kStep);
  // Four steps since the destruction, half of the 1 s blend back to the own view.
  Steps(3);
  EXPECT_TRUE(brain->IsBlending());
  // Arrives in the middle of that blend and so interrupts it; eight more steps complete the move
  // to (0, 3, 0).
  MakeVirtual("other", 20, {0, 3, 0});
  Steps(8);
  ExpectNear(View(), {0, 3, 0}, kNear);
  // Disabling restores the camera's own view at once: no step follows before the check.
  brain->SetEnabled(false);
  EXPECT_EQ(View(), own);
}

TEST_F(CameraBrainTest, PairOverridesWinByHowSpecificTheyAre) {
  VirtualCamera* a = MakeVirtual("a", 1, {});
  VirtualCamera* b = MakeVirtual("b", 1, {});
  VirtualCamera* gone = MakeVirtual("gone", 1, {});
  // A null side matches any camera. The list runs from the least specific entry to the most
  // specific, so a search that took the first match would return 1 for the exact pair instead of
  // 4. An entry that names the target (3) beats one that names the source (2).
  brain->customBlends = {
      {nullptr, nullptr, {CameraBlendStyle::Linear, 1.f, {}}},
      {a, nullptr, {CameraBlendStyle::Linear, 2.f, {}}},
      {nullptr, b, {CameraBlendStyle::Linear, 3.f, {}}},
      {a, b, {CameraBlendStyle::Linear, 4.f, {}}},
      {gone, nullptr, {CameraBlendStyle::Linear, 5.f, {}}},
  };
  // An entry whose camera is destroyed must match nothing. If its dead pointer counted as null, it
  // would become another any-to-any rule; no case below expects its 5.
  DestroyImmediate(gone->gameObject());
  struct Case {
    const char* pair;
    VirtualCamera* from;
    VirtualCamera* to;
    float duration;
  };
  // A null source also stands for the camera's own view, so moving from there to a finds only the
  // any-to-any entry.
  const Case cases[] = {
      {"exact pair", a, b, 4.f}, {"any to b", nullptr, b, 3.f},      {"a to any", a, nullptr, 2.f},
      {"any to any", b, a, 1.f}, {"own view to a", nullptr, a, 1.f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    EXPECT_EQ(brain->BlendFor(c.from, c.to).duration, c.duration);
  }
  brain->customBlends.clear();
  EXPECT_EQ(brain->BlendFor(a, b).duration, 1.f);  // the default
}

// The default blend lasts 1 s, so the expected progress is also the number of seconds the brain's
// clock should advance in that frame.
struct ModeCase {
  const char* name;
  CameraUpdateMethod method;
  bool realTime;
  float timeScale;
  double frame;
  float progressAfterOneFrame;
};

class UpdateModeTest : public CameraBrainTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(UpdateModeTest, StepsInItsPhaseOnItsClock) {
  const ModeCase& c = GetParam();
  brain->updateMethod = c.method;
  brain->ignoreTimeScale = c.realTime;
  // Lets the brain settle on the camera's own view. A virtual camera present in the very first
  // step would be shown at once, with no blend to measure. Frames of 0.02 s also match one physics
  // step each, leaving no remainder to upset the short frame.
  world.Step(0.02);
  Time::timeScale = c.timeScale;
  MakeVirtual("v", 10, {1, 0, 0});
  world.Step(0.02);  // switches; the blend starts with this frame's time
  // Taken after the switching frame, so the time that frame contributed is subtracted from the
  // measurement.
  const float before = brain->BlendProgress();
  world.Step(c.frame);
  EXPECT_NEAR(brain->BlendProgress() - before, c.progressAfterOneFrame, 1e-4f);
}

// Game time is scaled, so 0.25 s at half speed gives 0.125, and at scale 0 gives nothing. Ignoring
// the time scale gives the full 0.25 even while paused. In fixed update only whole physics steps
// count: 0.06 / 0.02 is three steps, so 0.06.
INSTANTIATE_TEST_SUITE_P(
    Modes, UpdateModeTest,
    ::testing::Values(
        ModeCase{"LateGameTime", CameraUpdateMethod::LateUpdate, false, 1.f, 0.01, 0.01f},
        ModeCase{"LateGameTimePaused", CameraUpdateMethod::LateUpdate, false, 0.f, 0.25, 0.f},
        ModeCase{"LateRealTimePaused", CameraUpdateMethod::LateUpdate, true, 0.f, 0.25, 0.25f},
        ModeCase{"LateGameTimeHalfSpeed", CameraUpdateMethod::LateUpdate, false, 0.5f, 0.25,
                 0.125f},
        // Physics steps of 0.02 s: a frame of 0.01 s has none, one of 0.06 s has three.
        ModeCase{"FixedShortFrame", CameraUpdateMethod::FixedUpdate, false, 1.f, 0.01, 0.f},
        ModeCase{"FixedLongFrame", CameraUpdateMethod::FixedUpdate, false, 1.f, 0.06, 0.06f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraBrainTest, SmartUpdateStepsWithPhysicsWhileTheTargetRidesABody) {
  brain->updateMethod = CameraUpdateMethod::SmartUpdate;
  GameObject* cart = world.Create("cart");
  cart->AddComponent<BoxCollider>();
  GameObject* seat = world.Create("seat", cart->transform());
  VirtualCamera* v = MakeVirtual("v", 10, {});
  // The target is the seat, but the body is added to its parent, so the brain has to look up the
  // hierarchy and not just at the target itself.
  v->follow = seat->transform();
  world.Step();
  EXPECT_FALSE(brain->StepsInFixedUpdate());
  auto* body = cart->AddComponent<Rigidbody>();
  // A kinematic body is not moved by gravity; having a body at all is what decides the answer.
  body->isKinematic = true;
  // No step in between: the choice is worked out from the current state when asked, not remembered
  // from the last frame.
  EXPECT_TRUE(brain->StepsInFixedUpdate());
  v->follow = nullptr;
  EXPECT_FALSE(brain->StepsInFixedUpdate());
}

TEST_F(CameraBrainTest, FollowAndLookAtTrackTheirTargetsWithDamping) {
  brain->defaultBlend = CameraBlend::Cut();
  GameObject* target = world.Create("target");
  target->transform()->SetPosition({0, 0, 10});
  VirtualCamera* v = MakeVirtual("v", 10, {});
  v->follow = target->transform();
  // Added to the target's position (0, 0, 10), this puts the camera at (0, 2, 6). The direction
  // from there to the target is (0, -2, 4), which the forward check uses.
  v->followOffset = {0, 2, -4};
  v->lookAt = target->transform();
  world.Step();
  // Going live snaps onto the targets.
  ExpectNear(View(), {0, 2, 6}, kNear);
  ExpectNear(camera->transform()->forward(), glm::normalize(Vec3(0, -2, 4)), kNear);

  // Set only after the snap, so that damping applies to the target's move of 4 along x and not to
  // going live.
  v->followDamping = 0.5f;
  target->transform()->SetPosition({4, 0, 10});
  // Two frames of 0.25 s add up to the damping time of 0.5 s. Each leaves exp(-0.5) of the gap and
  // together exp(-1), so x reaches about 2.53 of 4, the same as one frame of 0.5 s would give.
  world.Step(0.25);
  world.Step(0.25);
  // One damping time closes 1 - 1/e of the gap, whatever the frames.
  ExpectNear(View(), {4.f * (1.f - std::exp(-1.f)), 2, 6}, 1e-3f);
}

int Errors(const World& world) {
  int n = 0;
  for (const auto& line : world.logs()) n += line.level == LogLevel::Error ? 1 : 0;
  return n;
}

TEST_F(CameraBrainTest, AnUnusableViewIsRefusedOnceAndTheCameraKeepsItsLastView) {
  // With a cut, an unusable view would show in the very next step instead of being hidden in the
  // early part of a blend.
  brain->defaultBlend = CameraBlend::Cut();
  struct Case {
    const char* fault;
    Vec3 position;
    float fov, nearClip, farClip;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"position not a number", {nan, 0, 0}, 40.f, 0.3f, 100.f},
      {"no field of view", {1, 0, 0}, 0.f, 0.3f, 100.f},
      {"field of view not a number", {1, 0, 0}, nan, 0.3f, 100.f},
      {"far clip before near", {1, 0, 0}, 40.f, 5.f, 1.f},
  };
  // Drops whatever the setup logged, so that the count at the end covers these cases only.
  world.ClearLogs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    const Vec3 before = View();
    VirtualCamera* v = MakeVirtual("broken", 20, {0, 0, 0});
    // The broken values go in before the first step, so the brain never sees this camera in a
    // usable state.
    v->transform()->SetPosition(c.position);
    v->fieldOfView = c.fov;
    v->nearClip = c.nearClip;
    v->farClip = c.farClip;
    for (int i = 0; i < 3; ++i) world.Step();
    // This also catches a position that is not a number, since such a value never compares equal.
    EXPECT_EQ(View(), before);
    EXPECT_EQ(camera->fieldOfView, 60.f);
    DestroyImmediate(v->gameObject());
    // One step without a virtual camera, so each case starts again from the own view.
    world.Step();
  }
  // Four broken cameras over three steps each are twelve refusals, but only one error.
  EXPECT_EQ(Errors(world), 1);  // once per brain, not once per frame
}

TEST(CameraBrainSetupTest, ABrainWithoutACameraSaysSoOnce) {
  World world;
  auto* brain = world.Add<CameraBrain>("Not a camera");
  // There is a camera to show, so what stops the brain is the missing Camera on its own object.
  world.Create("v")->AddComponent<VirtualCamera>();
  for (int i = 0; i < 5; ++i) world.Step();
  EXPECT_EQ(brain->ActiveCamera(), nullptr);
  EXPECT_EQ(Errors(world), 1);
  EXPECT_TRUE(world.Logged("CameraBrain on 'Not a camera' has no Camera to drive"));
}

}  // namespace
}  // namespace engine::testing
