// Labels that face the camera or track an object on screen.

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "core/world_space_ui_face_camera.h"
#include "core/world_to_screen.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"
#include "support/expect.h"
#include "support/world.h"

namespace {

using engine::Vec3;
using engine::testing::ExpectNear;
using engine::testing::WorldTest;

// Places a camera and a label, runs a frame and compares the label's transform with a direction or
// screen point worked out from the camera. One kind of label turns along the line of sight, the
// other moves to the projected position of its target. Both follow once per frame, so each move in
// a test is followed by a step before the check, and the comparisons allow a difference of kNear.
constexpr float kNear = 1e-3f;

engine::Camera* MainCamera(engine::testing::World& world, Vec3 at) {
  auto* cam = world.Add<engine::Camera>("Main Camera");
  // The tag is what makes this the main camera; an untagged one is not accepted as a substitute.
  cam->gameObject()->tag = engine::kMainCameraTag;
  cam->transform()->SetPosition(at);
  return cam;
}

TEST_F(WorldTest, FaceCameraTurnsItsBackToTheCameraEveryFrame) {
  engine::Camera* cam = MainCamera(world, {0, 1, -5});
  auto* label = world.Add<WorldSpaceUI_FaceCamera>("Label");
  label->transform()->SetPosition({2, 1, 3});
  world.Step();
  // Worked out anew from the current positions at each call, so it also holds after the camera has
  // moved.
  auto awayFromCamera = [&] {
    return glm::normalize(label->transform()->position() - cam->transform()->position());
  };
  ExpectNear(label->transform()->forward(), awayFromCamera(), kNear);
  ExpectNear(label->transform()->up(), {0, 1, 0}, kNear);

  // The direction from camera to label was (2, 0, 8) and is now (-4, 0, 0), so the label has to
  // turn well past a right angle.
  cam->transform()->SetPosition({6, 1, 3});
  world.Step();
  ExpectNear(label->transform()->forward(), awayFromCamera(), kNear);
}

TEST_F(WorldTest, FaceCameraWithoutAMainCameraSaysSoAndLeavesTheLabel) {
  world.Add<engine::Camera>("Untagged Camera");
  auto* label = world.Add<WorldSpaceUI_FaceCamera>("Label");
  // Starting from a turn of 30 degrees makes an unwanted change of rotation visible.
  label->transform()->SetEulerAngles({0, 30, 0});
  world.RunFor(0.1);
  EXPECT_TRUE(
      world.Logged("Main Camera not found! Make sure your camera is tagged as 'MainCamera'."));
  EXPECT_FALSE(label->cameraTransform);
  ExpectNear(label->transform()->eulerAngles(), {0, 30, 0}, kNear);
}

TEST_F(WorldTest, WorldToScreenKeepsTheLabelOverItsTargetAtDepthZero) {
  engine::Camera* cam = MainCamera(world, {0, 0, -10});
  engine::GameObject* target = world.Create("Patient");
  target->transform()->SetPosition({1, 2, 0});
  auto* label = world.Add<WorldToScreen>("Tag");
  label->ObjectToFollow = target;
  world.Step();
  Vec3 expected = cam->WorldToScreenPoint({1, 2, 0});
  // The projected point carries its depth in z, which the label must not take over.
  expected.z = 0;
  ExpectNear(label->transform()->position(), expected, kNear);
  EXPECT_GT(expected.x, cam->pixelWidth() / 2.f) << "right of centre, as the target is";

  target->transform()->SetPosition({-3, 0, 5});
  world.Step();
  expected = cam->WorldToScreenPoint({-3, 0, 5});
  expected.z = 0;
  ExpectNear(label->transform()->position(), expected, kNear);
}

// Each half lacks one input, first the camera and then the target, and neither may move the label.
TEST_F(WorldTest, WorldToScreenWithoutTargetOrCameraStaysPut) {
  auto* label = world.Add<WorldToScreen>("Tag");
  label->transform()->SetPosition({5, 6, 7});
  engine::GameObject* target = world.Create("Patient");
  label->ObjectToFollow = target;
  world.Step();  // no camera
  ExpectNear(label->transform()->position(), {5, 6, 7}, kNear);
  MainCamera(world, {0, 0, -10});
  label->ObjectToFollow = nullptr;
  world.Step();
  ExpectNear(label->transform()->position(), {5, 6, 7}, kNear);
}

}  // namespace
