/*
 * Checks how a camera turns screen pixels, viewport fractions and world points into one another
 * and into rays, and which camera counts as the main one. The tests pose cameras in a test world
 * and compare the results with values worked out by hand or with the inverse conversion. Rays
 * start on the near plane, 0.3 ahead of the camera with the settings used here, so expected
 * origins and hit distances are shifted by that much.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics/physics.h"
#include "platform/view/camera.h"
#include "platform/view/screen.h"
#include "support/expect.h"
#include "support/world.h"

namespace engine::testing {
namespace {

constexpr float kEps = 1e-4f;

// Takes from the offset to p its part along the ray; what is left is at right angles to it. This
// needs a direction of length 1, and a point behind the origin is measured as well. For a ray from
// 0 along z and p (3, 0, 5) it gives 3.
float DistanceToRay(const Ray& ray, const Vec3& p) {
  const Vec3 d = p - ray.origin;
  return glm::length(d - ray.direction * glm::dot(d, ray.direction));
}

class CameraTest : public WorldTest {
 protected:
  // Adds one more camera at each call and leaves the earlier ones in the world.
  Camera* MakeCamera(const Vec3& position, const Vec3& euler, const std::string& tag = kUntagged) {
    GameObject* go = world.Create("camera");
    go->tag = tag;
    go->transform()->SetPosition(position);
    go->transform()->SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }
  Vec3 Centre() const {
    return {static_cast<float>(Screen::width()) / 2, static_cast<float>(Screen::height()) / 2, 0};
  }
};

TEST_F(CameraTest, TheScreenCentreRayLeavesTheNearPlaneAlongForward) {
  struct Case {
    const char* pose;
    Vec3 position, euler;
    Vec3 origin, direction;
  };
  // Each origin is the position moved 0.3 along the direction: -10 becomes -9.7, and at 45 degrees
  // down the 0.3 splits into 0.212 down and 0.212 back.
  const Case cases[] = {
      {"unturned", {0, 1, -10}, {0, 0, 0}, {0, 1, -9.7f}, {0, 0, 1}},
      {"turned right", {2, 0, 0}, {0, 90, 0}, {2.3f, 0, 0}, {1, 0, 0}},
      {"looking down", {0, 5, 0}, {90, 0, 0}, {0, 4.7f, 0}, {0, -1, 0}},
      {"turned round and down",
       {0, 2, 0},
       {45, 180, 0},
       {0, 2 - 0.3f * 0.70710678f, -0.3f * 0.70710678f},
       {0, -0.70710678f, -0.70710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pose);
    Camera* cam = MakeCamera(c.position, c.euler);
    const Ray ray = cam->ScreenPointToRay(Centre());
    ExpectNear(ray.origin, c.origin, kEps);
    ExpectNear(ray.direction, c.direction, kEps);
    const Ray viaViewport = cam->ViewportPointToRay({0.5f, 0.5f, 0});
    ExpectNear(viaViewport.direction, c.direction, kEps);
  }
  // The last pose, from 2 m up, meets the ground 2 m behind the camera's foot.
  const Ray ray = MakeCamera({0, 2, 0}, {45, 180, 0})->ScreenPointToRay(Centre());
  // Going down from 1.788 at 0.707 per unit takes 2.53 units, which carry z from -0.212 to -2.
  ExpectNear(ray.GetPoint(ray.origin.y / -ray.direction.y), {0, 0, -2}, 1e-3f);
}

TEST_F(CameraTest, EdgeRaysSpanTheFieldOfViewAndTheAspect) {
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
  cam->fieldOfView = 60.f;
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  // The field of view is the vertical angle, so the top edge lies 30 degrees above forward: sine
  // 0.5, cosine 0.866.
  ExpectNear(cam->ScreenPointToRay({w / 2, h, 0}).direction, {0, 0.5f, 0.8660254f}, kEps);
  ExpectNear(cam->ScreenPointToRay({w / 2, 0, 0}).direction, {0, -0.5f, 0.8660254f}, kEps);
  // Half the width of the view at distance 1; on a 16:9 screen 0.577 * 1.778, about 1.026.
  const float halfWidth = std::tan(glm::radians(30.f)) * w / h;
  ExpectNear(cam->ScreenPointToRay({w, h / 2, 0}).direction, glm::normalize(Vec3(halfWidth, 0, 1)),
             kEps);

  Screen::ApplyProfile("phone");
  EXPECT_FLOAT_EQ(cam->aspect(), 2400.f / 1080.f);
  EXPECT_EQ(cam->pixelWidth(), 2400);
  // A set aspect overrides the screen's; at 1 the side edges lie 30 degrees out, like the top,
  // until the reset.
  cam->SetAspect(1.f);
  ExpectNear(cam->ViewportPointToRay({1, 0.5f, 0}).direction, {0.5f, 0, 0.8660254f}, kEps);
  cam->ResetAspect();
  EXPECT_FLOAT_EQ(cam->aspect(), 2400.f / 1080.f);
}

TEST_F(CameraTest, ScreenRaysHitABoxColliderWhereTheMathSays) {
  GameObject* box = world.Create("box");
  box->transform()->SetPosition({0, 0, 5});
  box->AddComponent<BoxCollider>();
  Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});

  const Ray centre = cam->ScreenPointToRay(Centre());
  const auto hit = Physics::Raycast(centre.origin, centre.direction);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->gameObject.Get(), box);
  // The box is 1 deep, so its front face is at 5 - 0.5 = 4.5, and 4.5 - 0.3 leaves 4.2 from the
  // near plane.
  ExpectNear(hit->point, {0, 0, 4.5f}, 1e-3f);
  EXPECT_NEAR(hit->distance, 4.2f, 1e-3f) << "measured from the near plane";

  const Vec3 target(0.3f, -0.2f, 4.5f);
  const Ray aimed = cam->ScreenPointToRay(cam->WorldToScreenPoint(target));
  const auto aimedHit = Physics::Raycast(aimed.origin, aimed.direction);
  ASSERT_TRUE(aimedHit);
  ExpectNear(aimedHit->point, target, 1e-3f);

  // 0.8 lies outside the half width of 0.5, and the ray spreads further out with depth, so it
  // misses the sides too.
  const Ray beside = cam->ScreenPointToRay(cam->WorldToScreenPoint({0.8f, 0, 4.5f}));
  EXPECT_FALSE(Physics::Raycast(beside.origin, beside.direction));
}

TEST_F(CameraTest, WorldAndScreenPointsRoundTrip) {
  const struct {
    Vec3 position, euler;
  } poses[] = {{{0, 0, 0}, {0, 0, 0}}, {{3, 1.5f, -2}, {20, 135, 0}}, {{-1, 4, 7}, {-35, 300, 10}}};
  // Offsets are in the camera's own axes, so z is the expected depth; the least, 0.5, is still
  // beyond the near plane.
  const Vec3 offsets[] = {{0, 0, 5}, {1.5f, -0.7f, 3}, {-2, 1, 12}, {0.01f, 0, 0.5f}};
  for (const auto& pose : poses) {
    Camera* cam = MakeCamera(pose.position, pose.euler);
    for (const Vec3& offset : offsets) {
      const Vec3 world = cam->transform()->TransformPoint(offset);
      SCOPED_TRACE(::testing::Message()
                   << "offset " << offset.x << "," << offset.y << "," << offset.z);
      const Vec3 screen = cam->WorldToScreenPoint(world);
      EXPECT_NEAR(screen.z, offset.z, 1e-4f) << "z is the distance along forward";
      ExpectNear(cam->ScreenToWorldPoint(screen), world, 2e-4f);
      EXPECT_LT(DistanceToRay(cam->ScreenPointToRay(screen), world), 2e-4f);
      const Vec3 viewport = cam->WorldToViewportPoint(world);
      ExpectNear(cam->ViewportToScreenPoint(viewport), screen, 1e-2f);
      ExpectNear(cam->ViewportToWorldPoint(viewport), world, 2e-4f);
    }
    // Straight ahead lands on the centre of the screen.
    ExpectNear(cam->WorldToViewportPoint(cam->transform()->TransformPoint({0, 0, 9})),
               {0.5f, 0.5f, 9}, kEps);
  }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCameraOnAnActiveObject) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* untagged = MakeCamera({0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* first = MakeCamera({0, 0, 0}, {0, 0, 0}, kMainCameraTag);
  Camera* second = MakeCamera({0, 0, 0}, {0, 0, 0}, kMainCameraTag);
  EXPECT_EQ(Camera::main(), first);
  EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{untagged, first, second}));

  first->SetEnabled(false);
  EXPECT_EQ(Camera::main(), second);
  // Enabling puts a camera at the end of the list: it was untagged, first, second and is now
  // untagged, second, first.
  first->SetEnabled(true);
  EXPECT_EQ(Camera::main(), second) << "re-enabled cameras go to the back";

  second->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), first);
  second->gameObject()->SetActive(true);

  first->gameObject()->tag = kUntagged;
  EXPECT_EQ(Camera::main(), second) << "the tag is read when asked";

  DestroyImmediate(second->gameObject());
  EXPECT_EQ(Camera::main(), nullptr);
  // first is still enabled, so giving the tag back is enough.
  first->gameObject()->tag = kMainCameraTag;
  EXPECT_EQ(Camera::main(), first);
}

}  // namespace
}  // namespace engine::testing
