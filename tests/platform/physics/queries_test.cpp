/*
 * Fires rays, sphere sweeps and overlap tests at a small row of colliders and compares the names
 * and distances that come back with values worked out by hand. The fixture rebuilds the row for
 * each of its tests, so a test may disable, move or destroy its colliders freely. Queries read the
 * poses last handed to the physics world, not the live transforms. A test that moves, scales or
 * resizes a collider therefore runs a step or calls Physics::SyncTransforms before it probes,
 * while disabling and destroying take effect at once. The last test stands apart: it uses its own
 * World to check that the components can be found and added by type name.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "physics_test_util.h"
#include "platform/content/type_registry.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

// A layer index, not a mask: LayerMask::Layer takes it as it is, while the raw LayerMask
// constructor needs the shifted bit, 1u << 8.
constexpr int kFar = 8;

// Along +Z from the origin: a trigger sphere at z 3, box "near" at z 5 (layer 0), box "far" at
// z 10 (layer 8). Faces met by a ray: 2.5, 4.5, 9.5.
class QueryTest : public PhysicsTest {
 protected:
  // Make places each object before it adds the collider, so the tests can query this row without
  // running a step first. The trigger stands in front of both boxes, so a query along the axis
  // meets it first unless it ignores triggers or masks out layer 0.
  void SetUp() override {
    zone = Make<SphereCollider>("zone", {0, 0, 3});
    zone->isTrigger = true;
    nearBox = Make<BoxCollider>("near", {0, 0, 5});
    farBox = Make<BoxCollider>("far", {0, 0, 10}, kFar);
  }
  // Maps a miss to "none" so that hits and misses go through the same comparison. Call it while
  // the hit object still exists, since the record's reference empties when the object is
  // destroyed.
  static std::string NameOf(const std::optional<RaycastHit>& hit) {
    return hit ? hit->gameObject->name : "none";
  }
  SphereCollider* zone = nullptr;
  BoxCollider* nearBox = nullptr;
  BoxCollider* farBox = nullptr;
};

TEST_F(QueryTest, RayHonoursMasksDistanceTriggersAndDisabledColliders) {
  struct Case {
    const char* what;
    float maxDistance;
    LayerMask mask;
    QueryTriggers triggers;
    const char* expected;
    // Not checked when the expected result is "none".
    float distance;
  };
  // The two limited rays bracket the near face at 4.5: a reach of 4.4 stops 0.1 short of it and
  // 4.6 passes it.
  const Case cases[] = {
      {"triggers are hit by default", Physics::kInfinity, LayerMask::Everything(),
       QueryTriggers::Collide, "zone", 2.5f},
      {"ignoring triggers", Physics::kInfinity, LayerMask::Everything(), QueryTriggers::Ignore,
       "near", 4.5f},
      {"mask of the far layer only", Physics::kInfinity, LayerMask::Layer(kFar),
       QueryTriggers::Collide, "far", 9.5f},
      {"mask without the far layer", Physics::kInfinity, LayerMask(~(1u << kFar)),
       QueryTriggers::Ignore, "near", 4.5f},
      {"empty mask", Physics::kInfinity, LayerMask(0), QueryTriggers::Collide, "none", 0},
      {"short of the near face", 4.4f, LayerMask::Everything(), QueryTriggers::Ignore, "none", 0},
      {"just reaching the near face", 4.6f, LayerMask::Everything(), QueryTriggers::Ignore, "near",
       4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hit = Physics::Raycast({0, 0, 0}, {0, 0, 1}, c.maxDistance, c.mask, c.triggers);
    ASSERT_EQ(NameOf(hit), c.expected);
    if (hit) {
      EXPECT_NEAR(hit->distance, c.distance, 1e-3f);
    }
  }

  // No step runs between these changes and the rays, so disabling a collider or deactivating its
  // object must remove it from queries immediately.
  nearBox->SetEnabled(false);
  EXPECT_EQ(NameOf(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::Everything(),
                                    QueryTriggers::Ignore)),
            "far");
  nearBox->SetEnabled(true);
  farBox->gameObject()->SetActive(false);
  EXPECT_EQ(NameOf(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, LayerMask::Layer(kFar))), "none");
  // The last ray uses the default arguments, which include triggers, so it can reach the near box
  // only once the zone is gone.
  zone->gameObject()->SetActive(false);
  EXPECT_EQ(NameOf(Physics::Raycast({0, 0, 0}, {0, 0, 1})), "near");
}

TEST_F(QueryTest, RayHitRecordDescribesTheSurface) {
  Rigidbody* rb = farBox->gameObject()->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  // The direction has length 2, yet the distance must come back in world units: from z 20 to the
  // face at 10.5 is 9.5, not 4.75. Coming from beyond the box, the ray meets its +Z face, hence
  // the normal.
  const auto hit = Physics::Raycast({0.2f, 0.1f, 20}, {0, 0, -2}, 100, LayerMask::Layer(kFar));
  ASSERT_TRUE(hit);
  EXPECT_TRUE(math::Near(hit->point, {0.2f, 0.1f, 10.5f}, 1e-3f));
  EXPECT_TRUE(math::Near(hit->normal, {0, 0, 1}, 1e-3f));
  EXPECT_NEAR(hit->distance, 9.5f, 1e-3f);
  EXPECT_EQ(hit->collider.Get(), farBox);
  EXPECT_EQ(hit->rigidbody.Get(), rb);
  // A zero direction must give a miss, although colliders do lie on the axis in front of this
  // origin.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 0}));

  // The hit record outlives the collider, so its references must turn empty rather than dangle.
  DestroyImmediate(farBox->gameObject());
  EXPECT_FALSE(hit->collider);
  EXPECT_FALSE(hit->gameObject);
  EXPECT_FALSE(Physics::Raycast({0, 0, 20}, {0, 0, -1}, 100, LayerMask::Layer(kFar)));
}

TEST_F(QueryTest, RaycastAllReturnsEveryColliderNearestFirst) {
  // Created last, placed first: the order comes from distance, not registration.
  Make<BoxCollider>("first", {0, 0, 1.5f})->size = Vec3(0.5f);
  // The size was changed after the collider was added, so it has to be synced before the ray. The
  // front face is then at 1.5 - 0.25 = 1.25, ahead of the zone at 2.5.
  Physics::SyncTransforms();
  std::vector<std::string> names;
  std::vector<float> distances;
  for (const RaycastHit& h : Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 50)) {
    names.push_back(h.gameObject->name);
    distances.push_back(h.distance);
  }
  EXPECT_THAT(names, ElementsAre("first", "zone", "near", "far"));
  EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
  // Within 6 and without the trigger, only the faces at 1.25 and 4.5 are left; the far one at 9.5
  // is out of reach.
  EXPECT_EQ(
      Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 6, LayerMask::Everything(), QueryTriggers::Ignore)
          .size(),
      2u);
}

TEST_F(QueryTest, SphereCastHonoursMasksDistanceAndDisabledColliders) {
  // Off to the side by 0.9: a ray misses the near box, a sphere of radius 0.5 clips its edge
  // where the edge is 0.5 from the centre, at z = 4.5 - sqrt(0.25 - 0.16) = 4.2.
  EXPECT_FALSE(
      Physics::Raycast({0.9f, 0, 0}, {0, 0, 1}, 6, LayerMask::Everything(), QueryTriggers::Ignore));
  auto hit = Physics::SphereCast({0.9f, 0, 0}, 0.5f, {0, 0, 1}, 6, LayerMask::Everything(),
                                 QueryTriggers::Ignore);
  ASSERT_EQ(NameOf(hit), "near");
  // Bullet's sweeps meet box edges a few centimetres late; faces are exact.
  EXPECT_NEAR(hit->distance, 4.2f, 5e-2f);
  EXPECT_TRUE(math::Near(hit->point, {0.5f, 0, 4.5f}, 5e-2f));

  EXPECT_EQ(NameOf(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1})), "zone");
  // The limit applies to the travel of the sphere's centre. Contact with the near face needs 4.5 -
  // 0.5 = 4.0, so 3.9 falls just short.
  EXPECT_EQ(NameOf(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 3.9f, LayerMask::Everything(),
                                       QueryTriggers::Ignore)),
            "none");
  hit = Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 50, LayerMask::Layer(kFar));
  ASSERT_EQ(NameOf(hit), "far");
  EXPECT_NEAR(hit->distance, 9.0f, 2e-2f);

  nearBox->SetEnabled(false);
  EXPECT_EQ(NameOf(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 50, LayerMask::Everything(),
                                       QueryTriggers::Ignore)),
            "far");
}

TEST_F(QueryTest, SphereCastSkipsCollidersOverlappingItsStart) {
  struct Case {
    const char* what;
    Vec3 origin;
  };
  // The near box spans z 4.5 to 5.5. In the second case the centre is outside it, but the sphere
  // reaches 4.2 + 0.5 = 4.7, which is already 0.2 past the face.
  const Case cases[] = {
      {"centre inside the near box", {0, 0, 5}},
      {"centre outside, sphere reaching in", {0, 0, 4.2f}},
      {"centre inside, heading out of the box towards the far one", {0, 0.3f, 5.3f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto hit = Physics::SphereCast(c.origin, 0.5f, {0, 0, 1}, 50, LayerMask::Everything(),
                                         QueryTriggers::Ignore);
    ASSERT_EQ(NameOf(hit), "far");
    // The centre stops at z 9.5 - 0.5 = 9.0, so a start at 4.2 travels 4.8.
    EXPECT_NEAR(hit->distance, 9.0f - c.origin.z, 2e-2f);
  }
  // Touching range but not overlapping: still reported.
  const auto touching = Physics::SphereCast({0, 0, 3.9f}, 0.5f, {0, 0, 1}, 50,
                                            LayerMask::Everything(), QueryTriggers::Ignore);
  ASSERT_EQ(NameOf(touching), "near");
  // The sphere's front starts at 3.9 + 0.5 = 4.4, leaving a gap of 0.1 to the face.
  EXPECT_NEAR(touching->distance, 0.1f, 2e-2f);
}

TEST_F(QueryTest, OverlapSphereUsesTheRealShapes) {
  // A box turned 45 degrees: its bounding box reaches corners that the box does not.
  BoxCollider* turned = Make<BoxCollider>("turned", {10, 0, 0});
  turned->transform()->SetEulerAngles({0, 45, 0});
  Physics::SyncTransforms();
  // Sorts the names so that the expectations don't depend on the order in which overlaps are
  // reported.
  auto names = [](const std::vector<Ref<Collider>>& found) {
    std::vector<std::string> out;
    for (const auto& c : found) out.push_back(c->gameObject()->name);
    std::sort(out.begin(), out.end());
    return out;
  };
  // Turned, the unit box reaches about 0.707 from its centre along x and z. The point offset by
  // 0.6 on both axes is inside the bounding box but about 0.35 from the nearest face, beyond the
  // 0.1 radius. Offset by 0.6 on x alone, it is inside the box.
  EXPECT_TRUE(Physics::OverlapSphere({10.6f, 0, 0.6f}, 0.1f).empty());
  EXPECT_THAT(names(Physics::OverlapSphere({10.6f, 0, 0}, 0.1f)), ElementsAre("turned"));
  EXPECT_THAT(names(Physics::OverlapSphere({0, 0, 4}, 1.2f)), ElementsAre("near", "zone"));
  EXPECT_THAT(names(Physics::OverlapSphere({0, 0, 4}, 1.2f, LayerMask::Everything(),
                                           QueryTriggers::Ignore)),
              ElementsAre("near"));
  // This sphere spans z 4.5 to 10.5 and so also covers the near box; the layer mask is what leaves
  // it out.
  EXPECT_THAT(names(Physics::OverlapSphere({0, 0, 7.5f}, 3, LayerMask::Layer(kFar))),
              ElementsAre("far"));
}

TEST_F(QueryTest, MovedColliderIsFoundAtItsNewPlaceFromTheNextStep) {
  class Mover : public Behaviour {
   public:
    void Update() override {
      if (go) transform()->SetPosition({3, 0, 5});
    }
    bool go = false;
  };
  Mover* mover = nearBox->gameObject()->AddComponent<Mover>();
  // A reach of 7 ends before the far box's face at 9.5, so a column the near box has left reads
  // "none".
  const auto probe = [](float x) {
    return Physics::Raycast({x, 0, 0}, {0, 0, 1}, 7, LayerMask::Everything(),
                            QueryTriggers::Ignore);
  };
  Steps();
  mover->go = true;
  world.Step(kFrame / 4);  // a frame with no physics step: Update moves it, nothing syncs
  EXPECT_EQ(NameOf(probe(0)), "near");
  EXPECT_EQ(NameOf(probe(3)), "none");
  Steps();
  EXPECT_EQ(NameOf(probe(0)), "none");
  EXPECT_EQ(NameOf(probe(3)), "near");

  // A child follows its parent's move; SyncTransforms makes it visible at once.
  BoxCollider* child = world.Create("child", farBox->transform())->AddComponent<BoxCollider>();
  child->transform()->SetLocalPosition({0, 2, 0});
  farBox->transform()->SetPosition({-4, 0, 10});
  Physics::SyncTransforms();
  // At height 2 the ray passes above the far box, whose top is at 0.5, so only the child can
  // answer.
  EXPECT_EQ(NameOf(Physics::Raycast({-4, 2, 0}, {0, 0, 1})), "child");
}

TEST_F(QueryTest, CollidersScaleWithTheirTransform) {
  struct Case {
    const char* what;
    Collider* (*make)(GameObject&);
    Vec3 scale;
    float face;  // where a ray along +Z meets a collider centred at z 20
  };
  // Each face is 20 minus the scaled half depth. The box gives 20 - 0.5 * 3 = 18.5, and the sphere
  // gives the same because its radius follows the largest scale, here y, even though the ray runs
  // along z. In the last case the offset scales too: the centre moves to 18 and the half depth is
  // 1, giving 17.
  const Case cases[] = {
      {"box",
       [](GameObject& g) -> Collider* { return g.AddComponent<BoxCollider>(); },
       {2, 2, 3},
       18.5f},
      {"sphere, largest axis",
       [](GameObject& g) -> Collider* { return g.AddComponent<SphereCollider>(); },
       {1, 3, 1},
       18.5f},
      {"capsule along z",
       [](GameObject& g) -> Collider* {
         auto* c = g.AddComponent<CapsuleCollider>();
         // Direction 2 lays the capsule along z, so the z scale stretches its length.
         c->direction = 2;
         return c;
       },
       {1, 1, 2},
       18.0f},
      {"convex mesh",
       [](GameObject& g) -> Collider* {
         auto* m = g.AddComponent<MeshCollider>();
         m->convex = true;
         // A convex mesh is given its corner points alone, with an empty index list.
         m->SetMesh({{-1, -1, -1},
                     {1, -1, -1},
                     {-1, 1, -1},
                     {1, 1, -1},
                     {-1, -1, 1},
                     {1, -1, 1},
                     {-1, 1, 1},
                     {1, 1, 1}},
                    {});
         return m;
       },
       {1, 1, 2},
       18.0f},
      {"triangle mesh",
       [](GameObject& g) -> Collider* {
         auto* m = g.AddComponent<MeshCollider>();
         // A single triangle facing the ray at local z -1; scaled by 4, it stands at 20 - 4 = 16.
         m->SetMesh({{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}}, {0, 1, 2});
         return m;
       },
       {1, 1, 4},
       16.0f},
      {"box with a scaled centre offset",
       [](GameObject& g) -> Collider* {
         auto* b = g.AddComponent<BoxCollider>();
         b->center = {0, 0, -1};
         return b;
       },
       {1, 1, 2},
       17.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* go = world.Create(c.what);
    go->transform()->SetPosition({30, 0, 20});
    // The scale is in place before the collider exists, so these cases cover the initial shape;
    // changes to a live collider follow after the loop.
    go->transform()->SetLocalScale(c.scale);
    Collider* col = c.make(*go);
    Physics::SyncTransforms();
    const auto hit = Physics::Raycast({30, 0, 0}, {0, 0, 1});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->collider.Get(), col);
    EXPECT_NEAR(hit->point.z, c.face, 2e-2f);
    // Every case uses the same spot, so a collider left behind could block the next ray.
    DestroyImmediate(go);
  }

  // Scale changed at run time, and scale inherited from a parent.
  GameObject* parent = world.Create("parent");
  parent->transform()->SetPosition({30, 0, 20});
  BoxCollider* box = world.Create("scaled", parent->transform())->AddComponent<BoxCollider>();
  Steps();
  EXPECT_NEAR(Physics::Raycast({30, 0, 0}, {0, 0, 1})->point.z, 19.5f, 1e-3f);
  parent->transform()->SetLocalScale({1, 1, 4});
  Steps();
  EXPECT_NEAR(Physics::Raycast({30, 0, 0}, {0, 0, 1})->point.z, 18.0f, 1e-3f);
  // Size and inherited scale multiply: a depth of 2 * 4 = 8 puts the face at 20 - 4 = 16.
  box->size = {1, 1, 2};
  Steps();
  EXPECT_NEAR(Physics::Raycast({30, 0, 0}, {0, 0, 1})->point.z, 16.0f, 1e-3f);
}

TEST(PhysicsRegistration, EveryComponentIsRegisteredWithItsFields) {
  struct Case {
    const char* type;
    std::vector<const char*> fields;
  };
  const Case cases[] = {
      {"BoxCollider", {"isTrigger", "center", "size"}},
      {"SphereCollider", {"isTrigger", "center", "radius"}},
      {"CapsuleCollider", {"isTrigger", "center", "radius", "height", "direction"}},
      {"MeshCollider", {"isTrigger", "center", "convex", "vertices", "indices"}},
      {"Rigidbody", {"mass", "drag", "angularDrag", "useGravity", "isKinematic"}},
  };
  World world;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const TypeInfo* info = FindType(c.type);
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isComponent);
    // Checks that the listed fields are present; extra registered fields would not fail the test.
    for (const char* f : c.fields) EXPECT_NE(info->FindField(f), nullptr) << f;
    GameObject* go = world.Create("o");
    // Adds the component through its type record instead of a template argument, so the record
    // must be able to create an instance.
    EXPECT_NE(go->AddComponent(*info), nullptr);
  }
}

}  // namespace
}  // namespace engine::testing
