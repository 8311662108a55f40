#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_test_util.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr float kDt = Time::fixedDeltaTime;

class BodyTest : public PhysicsTest {
 protected:
  Rigidbody* Ball(const Vec3& p, float mass = 1.f) {
    auto* rb = Make<SphereCollider>("ball", p)->gameObject()->AddComponent<Rigidbody>();
    rb->mass = mass;
    return rb;
  }
};

TEST_F(BodyTest, ForceModesChangeVelocityAsDocumented) {
  struct Case {
    ForceMode mode;
    float mass;
    float amount;
    float expected;  // velocity along x after one step
  };
  const Case cases[] = {
      {ForceMode::Impulse, 1, 250, 250},
      {ForceMode::Impulse, 2, 250, 125},
      {ForceMode::VelocityChange, 2, 250, 250},
      {ForceMode::Force, 2, 100, 100 / 2.f * kDt},
      {ForceMode::Acceleration, 2, 100, 100 * kDt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Rigidbody* rb = Ball({0, 0, 0}, c.mass);
    rb->useGravity = false;
    rb->AddForce({c.amount, 0, 0}, c.mode);
    Steps();
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f);
    EXPECT_NEAR(rb->transform()->position().x, c.expected * kDt, 1e-3f);
    // Forces do not linger into the next step.
    Steps();
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-3f);
    DestroyImmediate(rb->gameObject());
  }
}

TEST_F(BodyTest, GravityAndDrag) {
  Rigidbody* falling = Ball({0, 100, 0});
  Rigidbody* floating = Ball({5, 100, 0});
  floating->useGravity = false;
  Rigidbody* dragged = Ball({10, 100, 0});
  dragged->useGravity = false;
  dragged->drag = 1.f;
  dragged->SetVelocity({10, 0, 0});
  Steps();
  EXPECT_NEAR(dragged->velocity().x, 10 / (1 + kDt), 1e-3f);
  Steps(49);
  // Semi-implicit Euler: v = g t exactly; y drops g dt^2 n(n+1)/2.
  EXPECT_NEAR(falling->velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(falling->transform()->position().y, 100 - 9.81f * kDt * kDt * 50 * 51 / 2, 1e-3f);
  EXPECT_TRUE(math::Near(floating->transform()->position(), {5, 100, 0}));

  Physics::SetGravity({0, 0, 0});
  const Vec3 before = falling->transform()->position();
  const float vy = falling->velocity().y;
  Steps(10);
  EXPECT_NEAR(falling->velocity().y, vy, 1e-4f);
  EXPECT_NEAR(falling->transform()->position().y, before.y + vy * kDt * 10, 1e-3f);
}

TEST_F(BodyTest, KinematicBodiesFollowTheirTransformUntilSwitchedToDynamic) {
  Rigidbody* rb = Ball({0, 10, 0});
  rb->isKinematic = true;
  Steps(10);
  EXPECT_TRUE(math::Near(rb->transform()->position(), {0, 10, 0}));
  rb->AddForce({0, 100, 0}, ForceMode::Impulse);
  EXPECT_TRUE(math::Near(rb->velocity(), {0, 0, 0}));

  rb->transform()->SetPosition({3, 10, 0});
  Steps();
  const auto hit = Physics::Raycast({3, 0, 0}, {0, 1, 0});
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->rigidbody.Get(), rb);
  EXPECT_NEAR(hit->point.y, 9.5f, 1e-3f);

  rb->isKinematic = false;
  Steps(10);
  EXPECT_LT(rb->transform()->position().y, 10 - 0.1f);
  EXPECT_LT(rb->velocity().y, -1.f);

  rb->isKinematic = true;
  Steps();
  const Vec3 held = rb->transform()->position();
  Steps(10);
  EXPECT_TRUE(math::Near(rb->transform()->position(), held));
  EXPECT_TRUE(math::Near(rb->velocity(), {0, 0, 0}));

  rb->MovePosition({0, 4, 0});
  EXPECT_TRUE(math::Near(rb->transform()->position(), held));
  Steps();
  EXPECT_TRUE(math::Near(rb->transform()->position(), {0, 4, 0}));
}

TEST_F(BodyTest, DynamicBodyTeleportedByCodeAndByMovePosition) {
  Rigidbody* rb = Ball({0, 0, 0});
  rb->useGravity = false;
  rb->SetVelocity({1, 0, 0});
  Steps();
  rb->transform()->SetPosition({0, 5, 0});
  Steps();
  EXPECT_TRUE(math::Near(rb->transform()->position(), {kDt, 5, 0}));
  rb->MovePosition({7, 0, 0});
  rb->MoveRotation(math::Euler({0, 90, 0}));
  Steps();
  EXPECT_TRUE(math::Near(rb->transform()->position(), {7 + kDt, 0, 0}));
  EXPECT_TRUE(math::SameRotation(rb->transform()->rotation(), math::Euler({0, 90, 0})));
}

TEST_F(BodyTest, LandingOnTheFloorSendsOneCollisionEnterToBothSides) {
  BoxCollider* floor = Make<BoxCollider>("floor", {0, -0.5f, 0});
  floor->size = {20, 1, 20};
  Recorder* floorLog = floor->gameObject()->AddComponent<Recorder>();
  Rigidbody* rb = Ball({0, 2, 0});
  Recorder* ballLog = rb->gameObject()->AddComponent<Recorder>();
  Steps(150);
  EXPECT_THAT(ballLog->Take(), ElementsAre("collide floor"));
  EXPECT_THAT(floorLog->Take(), ElementsAre("collide ball"));
  ASSERT_EQ(ballLog->collisions.size(), 1u);
  const Collision& c = ballLog->collisions[0];
  EXPECT_EQ(c.collider.Get(), floor);
  EXPECT_FALSE(c.rigidbody);
  EXPECT_NEAR(c.point.y, 0.f, 0.05f);
  EXPECT_GT(c.normal.y, 0.9f);
  // Fell about 1.5 m: the floor comes up at the ball at about sqrt(2 g h).
  EXPECT_NEAR(c.relativeVelocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.5f);
  EXPECT_EQ(floorLog->collisions[0].rigidbody.Get(), rb);
  EXPECT_NEAR(floorLog->collisions[0].relativeVelocity.y, -c.relativeVelocity.y, 1e-4f);
  // It rests on the floor's top.
  EXPECT_NEAR(rb->transform()->position().y, 0.5f, 0.05f);
  Steps(20);
  EXPECT_THAT(ballLog->Take(), IsEmpty());
}

TEST_F(BodyTest, BodyCollidersAreAttachedAndLeaveWithTheBody) {
  Rigidbody* rb = Ball({0, 0, 0});
  rb->useGravity = false;
  auto* extra = rb->gameObject()->AddComponent<BoxCollider>();
  extra->center = {0, 0, 3};
  auto* childCollider = world.Create("child", rb->transform())->AddComponent<BoxCollider>();
  childCollider->transform()->SetLocalPosition({0, 0, -0.8f});  // overlaps the ball
  EXPECT_EQ(extra->attachedRigidbody(), rb);
  EXPECT_EQ(childCollider->attachedRigidbody(), rb);

  rb->SetVelocity({0, 1, 0});
  Steps(50);
  // Both parts moved with the body, and the child did not collide with it.
  auto extraHit = Physics::Raycast({0, 1, 10}, {0, 0, -1});
  ASSERT_TRUE(extraHit);
  EXPECT_EQ(extraHit->collider.Get(), extra);
  EXPECT_EQ(extraHit->rigidbody.Get(), rb);
  auto childHit = Physics::Raycast({0, 1, -10}, {0, 0, 1});
  ASSERT_TRUE(childHit);
  EXPECT_EQ(childHit->collider.Get(), childCollider);
  EXPECT_NEAR(rb->velocity().y, 1.f, 1e-3f);
  EXPECT_NEAR(rb->transform()->position().z, 0.f, 1e-4f);

  rb->SetEnabled(false);
  EXPECT_EQ(extra->attachedRigidbody(), nullptr);
  EXPECT_EQ(childCollider->attachedRigidbody(), nullptr);
  Steps(5);
  extraHit = Physics::Raycast({0, 1, 10}, {0, 0, -1});
  ASSERT_TRUE(extraHit);
  EXPECT_FALSE(extraHit->rigidbody);
  EXPECT_NEAR(rb->transform()->position().y, 1.f, 1e-3f);
  // Its velocity is kept for when it comes back.
  rb->SetEnabled(true);
  Steps();
  EXPECT_NEAR(rb->velocity().y, 1.f, 1e-3f);
}

}  // namespace
}  // namespace engine::testing
