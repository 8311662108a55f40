// The clinic's camera rig: the close-up cameras of the procedures blend the player's view in and
// out, and the game manager's shake moves the view and lets it come to rest.

#include <gtest/gtest.h>

#include <string>

#include "gameplay_fixture.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/impulse_source.h"
#include "platform/camera/virtual_camera.h"
#include "platform/view/camera.h"

namespace gameplay_testing {
namespace {

using engine::Camera;
using engine::CameraBrain;
using engine::VirtualCamera;

// A returning player: on a fresh install the tutorial's intro camera holds the view.
class ClinicCameraTest : public ReturningPlayerSceneTest {
 protected:
  void SetUp() override {
    ReturningPlayerSceneTest::SetUp();
    // The player settles onto the floor in the first frames; the views are measured after.
    world.RunFor(1.0);
  }
  Camera* MainCamera() const { return Camera::main(); }
  Vec3 View() const { return MainCamera()->transform()->position(); }
};

struct CloseUp {
  const char* name;
  engine::Ref<GameObject> FP::GameManager::*field;
};

class CloseUpBlendTest : public ClinicCameraTest, public ::testing::WithParamInterface<CloseUp> {};

TEST_P(CloseUpBlendTest, ActivatingBlendsIntoTheCloseUpAndDeactivatingBlendsBack) {
  GameObject* closeUp = (gm->*GetParam().field).Get();
  ASSERT_NE(closeUp, nullptr);
  auto* virtualCamera = closeUp->GetComponent<VirtualCamera>();
  ASSERT_NE(virtualCamera, nullptr);
  auto* brain = MainCamera()->gameObject()->GetComponent<CameraBrain>();
  ASSERT_NE(brain, nullptr);
  const Vec3 playerView = View();
  const Vec3 closeView = closeUp->transform()->position();
  const float playerFov = MainCamera()->fieldOfView;

  // An ease-in-out blend is halfway at half its length; a close-up may set its own lengths.
  const double in = brain->BlendFor(nullptr, virtualCamera).duration;
  const double out = brain->BlendFor(virtualCamera, nullptr).duration;
  closeUp->SetActive(true);
  world.RunFor(in / 2, 0.025);
  EXPECT_TRUE(brain->IsBlending());
  EXPECT_LT(glm::length(View() - (playerView + closeView) * 0.5f), 1e-3f);
  world.RunFor(in / 2 + 0.025, 0.025);
  EXPECT_EQ(brain->ActiveCamera(), virtualCamera);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_LT(glm::length(View() - closeView), 1e-5f);
  EXPECT_EQ(MainCamera()->fieldOfView, virtualCamera->fieldOfView);

  closeUp->SetActive(false);
  world.RunFor(out / 2, 0.025);
  EXPECT_LT(glm::length(View() - (playerView + closeView) * 0.5f), 1e-3f);
  world.RunFor(out / 2 + 0.025, 0.025);
  EXPECT_EQ(brain->ActiveCamera(), nullptr);
  EXPECT_LT(glm::length(View() - playerView), 1e-5f);
  EXPECT_EQ(MainCamera()->fieldOfView, playerFov);
}

INSTANTIATE_TEST_SUITE_P(
    CloseUps, CloseUpBlendTest,
    ::testing::Values(CloseUp{"Scalp_hand_camera", &FP::GameManager::Scalp_hand_camera},
                      CloseUp{"Insects_hand_Camera", &FP::GameManager::Insects_hand_Camera},
                      CloseUp{"Pregnent_hand_Camera", &FP::GameManager::Pregnent_hand_Camera}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClinicCameraTest, ShakeMovesTheViewAndItComesToRestAfterTheImpulse) {
  ASSERT_NE(gm->DefaultCameraShaker.Get(), nullptr);
  const Vec3 rest = View();
  const engine::Quat restRotation = MainCamera()->transform()->rotation();
  gm->Shake(0.5f);
  EXPECT_TRUE(world.Logged("Shake_works"));
  float largest = 0.f;
  for (int i = 0; i < 12; ++i) {
    world.Step();
    largest = std::max(largest, glm::length(View() - rest));
  }
  EXPECT_GT(largest, 0.002f);
  world.RunFor(gm->DefaultCameraShaker->duration);
  EXPECT_EQ(View(), rest);
  EXPECT_EQ(MainCamera()->transform()->rotation(), restRotation);
}

TEST_F(ClinicCameraTest, TheShakesOfTheProceduresGrowWithTheirForce) {
  // Delivery 0.1, insects 0.2, punch 0.5: a stronger hit moves the view further.
  float previous = 0.f;
  for (float force : {0.1f, 0.2f, 0.5f}) {
    SCOPED_TRACE(force);
    const Vec3 rest = View();
    gm->Shake(force);
    float largest = 0.f;
    for (int i = 0; i < 30; ++i) {
      world.Step();
      largest = std::max(largest, glm::length(View() - rest));
    }
    EXPECT_GT(largest, previous);
    previous = largest;
    EXPECT_EQ(View(), rest);
  }
}

}  // namespace
}  // namespace gameplay_testing
