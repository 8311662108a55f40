// Colliders reach Bullet at the next step from wherever their pose comes from: their own moves,
// an ancestor's, re-parenting, scale, moves made from contact messages, and colliders leaving
// or coming back in between.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "physics_test_util.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;

class SyncTest : public PhysicsTest {
 protected:
  /// The object whose collider a short ray straight down through `p` meets first, or "none".
  static std::string At(const Vec3& p, QueryTriggers triggers = QueryTriggers::Collide) {
    const auto hit =
        Physics::Raycast(p + Vec3(0, 3, 0), {0, -1, 0}, 6, LayerMask::Everything(), triggers);
    return hit ? hit->gameObject->name : "none";
  }
};

TEST_F(SyncTest, ChildColliderFollowsEveryMoveOfItsAncestors) {
  // grand (root) > parent > child (the only collider), child one metre along x from parent.
  GameObject* grand = world.Create("grand");
  GameObject* parent = world.Create("parent", grand->transform());
  Make<BoxCollider>("child", {1, 0, 0})->transform()->SetParent(parent->transform(), false);
  Steps();
  ASSERT_EQ(At({1, 0, 0}), "child");

  // Consecutive steps each moving an ancestor: a move heard once but not the next would leave
  // the collider behind.
  struct Move {
    const char* what;
    GameObject* mover;
    Vec3 to;
    Vec3 childAt;
  };
  const Move moves[] = {
      {"grandparent", grand, {10, 0, 0}, {11, 0, 0}},
      {"grandparent again", grand, {20, 0, 0}, {21, 0, 0}},
      {"parent", parent, {30, 0, 0}, {31, 0, 0}},
      {"grandparent after the parent", grand, {40, 0, 0}, {51, 0, 0}},
      {"parent again", parent, {60, 0, 0}, {61, 0, 0}},
  };
  Vec3 was{1, 0, 0};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.what);
    m.mover->transform()->SetPosition(m.to);
    EXPECT_EQ(At(was), "child");  // queries see the last step until the next one
    Steps();
    EXPECT_EQ(At(m.childAt), "child");
    EXPECT_EQ(At(was), "none");
    was = m.childAt;
  }

  // Several moves over frames without a physics step: the last one counts.
  grand->transform()->SetPosition({0, 0, 20});
  world.Step(kFrame / 8);
  parent->transform()->SetLocalPosition({0, 0, 5});
  world.Step(kFrame / 8);
  grand->transform()->SetPosition({0, 0, 30});
  Steps();
  EXPECT_EQ(At({1, 0, 35}), "child");
}

TEST_F(SyncTest, RootColliderMovedAgainAfterAnEarlySync) {
  BoxCollider* box = Make<BoxCollider>("box", {0, 0, 0});
  Steps();
  for (float x : {5.f, 10.f, 15.f}) {
    SCOPED_TRACE(x);
    box->transform()->SetPosition({x, 0, 0});
    Physics::SyncTransforms();
    EXPECT_EQ(At({x, 0, 0}), "box");
  }
  box->transform()->SetPosition({20, 0, 0});
  Steps();
  EXPECT_EQ(At({20, 0, 0}), "box");
  EXPECT_EQ(At({15, 0, 0}), "none");
}

TEST_F(SyncTest, ReparentedColliderFollowsItsNewParentOnly) {
  GameObject* a = world.Create("a");
  GameObject* b = world.Create("b");
  b->transform()->SetPosition({20, 0, 0});
  BoxCollider* box = Make<BoxCollider>("box", {0, 0, 5});
  box->transform()->SetParent(a->transform(), true);
  Steps();
  ASSERT_EQ(At({0, 0, 5}), "box");

  // Keeping the local pose moves it in the world.
  box->transform()->SetParent(b->transform(), false);
  Steps();
  EXPECT_EQ(At({20, 0, 5}), "box");
  b->transform()->SetPosition({30, 0, 0});
  a->transform()->SetPosition({-10, 0, 0});
  Steps();
  EXPECT_EQ(At({30, 0, 5}), "box");

  // Back to the root, keeping the world pose: neither old parent moves it any more.
  box->transform()->SetParent(nullptr, true);
  b->transform()->SetPosition({40, 0, 0});
  Steps();
  EXPECT_EQ(At({30, 0, 5}), "box");

  // Under a scaled parent the size follows the new world scale at once.
  b->transform()->SetLocalScale({3, 1, 1});
  box->transform()->SetParent(b->transform(), false);
  box->transform()->SetLocalPosition({0, 0, 5});
  Steps();
  EXPECT_EQ(At({41.4f, 0, 5}), "box");
  EXPECT_EQ(At({38.6f, 0, 5}), "box");
}

TEST_F(SyncTest, ScaleChangesReshapeTheColliderFromAnyLevel) {
  // A unit box at z 20 seen from -z: its near face sits at 20 - half the world depth.
  struct Case {
    const char* what;
    int scaled;  // 0 the collider's object, 1 its parent, 2 its grandparent
    bool body;   // the collider's object carries a kinematic body (the box is in its compound)
  };
  const Case cases[] = {
      {"own scale", 0, false},
      {"parent's scale", 1, false},
      {"grandparent's scale", 2, false},
      {"own scale, in a body", 0, true},
      {"parent's scale, in a body", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* grand = world.Create("grand");
    grand->transform()->SetPosition({50, 0, 20});
    GameObject* parent = world.Create("parent", grand->transform());
    GameObject* go = world.Create("box", parent->transform());
    go->AddComponent<BoxCollider>();
    if (c.body) go->AddComponent<Rigidbody>()->isKinematic = true;
    Steps();
    const auto face = [] {
      const auto hit = Physics::Raycast({50, 0, 0}, {0, 0, 1}, 40);
      return hit ? hit->point.z : -1.f;
    };
    EXPECT_NEAR(face(), 19.5f, 1e-3f);
    GameObject* levels[] = {go, parent, grand};
    levels[c.scaled]->transform()->SetLocalScale({1, 1, 4});
    EXPECT_NEAR(face(), 19.5f, 1e-3f);
    Steps();
    EXPECT_NEAR(face(), 18.0f, 1e-3f);
    levels[c.scaled]->transform()->SetLocalScale({1, 1, 2});
    Steps();
    EXPECT_NEAR(face(), 19.0f, 1e-3f);
    DestroyImmediate(grand);
  }
}

TEST_F(SyncTest, MovedAndEditedInOneFrameGetsBoth) {
  BoxCollider* box = Make<BoxCollider>("box", {0, 0, 0});
  Steps();
  box->transform()->SetPosition({10, 0, 0});
  box->size = {5, 1, 1};
  Steps();
  EXPECT_EQ(At({12, 0, 0}), "box");
  EXPECT_EQ(At({8, 0, 0}), "box");
  // And an edit alone, on a collider that stays put.
  box->isTrigger = true;
  Steps();
  EXPECT_EQ(At({12, 0, 0}), "box");
  EXPECT_FALSE(
      Physics::Raycast({12, 3, 0}, {0, -1, 0}, 6, LayerMask::Everything(), QueryTriggers::Ignore));
}

TEST_F(SyncTest, CollidersGoneAfterTheirTransformsMovedInTheSameFrame) {
  struct Case {
    const char* what;
    void (*leave)(BoxCollider&);
  };
  const Case cases[] = {
      {"object destroyed at once", [](BoxCollider& c) { DestroyImmediate(c.gameObject()); }},
      {"object destroyed at the end of the frame", [](BoxCollider& c) { Destroy(c.gameObject()); }},
      {"collider destroyed at once", [](BoxCollider& c) { DestroyImmediate(&c); }},
      {"collider disabled", [](BoxCollider& c) { c.SetEnabled(false); }},
      {"parent destroyed at once",
       [](BoxCollider& c) { DestroyImmediate(c.transform()->parent()->gameObject()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameObject* parent = world.Create("parent");
    const Ref<GameObject> parentRef(parent);
    BoxCollider* gone = world.Create("gone", parent->transform())->AddComponent<BoxCollider>();
    BoxCollider* also = world.Create("also", parent->transform())->AddComponent<BoxCollider>();
    also->transform()->SetLocalPosition({3, 0, 0});
    Steps();
    // Moved both directly and through their parent, then gone before any step.
    gone->transform()->SetLocalPosition({5, 0, 0});
    also->transform()->SetLocalPosition({8, 0, 0});
    parent->transform()->SetPosition({0, 0, 5});
    for (const Ref<BoxCollider> leaving : {Ref<BoxCollider>(gone), Ref<BoxCollider>(also)}) {
      if (leaving) c.leave(*leaving);
    }
    // One freed place is taken at once, the other stays empty through the step; the newcomer
    // must not inherit the pending move.
    BoxCollider* next = Make<BoxCollider>("next", {-5, 0, 0});
    Steps(2);
    for (const Vec3& p : {Vec3(5, 0, 5), Vec3(8, 0, 5), Vec3(0, 0, 0), Vec3(3, 0, 0)}) {
      EXPECT_EQ(At(p), "none");
    }
    EXPECT_EQ(At({-5, 0, 0}), "next");
    DestroyImmediate(next->gameObject());
    if (parentRef) DestroyImmediate(parentRef.Get());
  }
}

TEST_F(SyncTest, ColliderThatLeftAndCameBackFollowsLaterMoves) {
  GameObject* parent = world.Create("parent");
  GameObject* child = world.Create("child", parent->transform());
  BoxCollider* first = child->AddComponent<BoxCollider>();
  SphereCollider* second = child->AddComponent<SphereCollider>();
  second->center = {0, 0, 3};
  Steps();

  // Moved while its object is inactive: back in the world where it stands now.
  child->SetActive(false);
  parent->transform()->SetPosition({10, 0, 0});
  Steps();
  EXPECT_EQ(At({10, 0, 0}), "none");
  child->SetActive(true);
  Steps();
  EXPECT_EQ(At({10, 0, 0}), "child");
  EXPECT_EQ(At({10, 0, 3}), "child");
  parent->transform()->SetPosition({20, 0, 0});
  Steps();
  EXPECT_EQ(At({20, 0, 0}), "child");
  EXPECT_EQ(At({20, 0, 3}), "child");

  // One of two colliders on the object leaves; the other keeps following, and so does the first
  // once back.
  first->SetEnabled(false);
  parent->transform()->SetPosition({30, 0, 0});
  Steps();
  EXPECT_EQ(At({30, 0, 0}), "none");
  EXPECT_EQ(At({30, 0, 3}), "child");
  first->SetEnabled(true);
  parent->transform()->SetPosition({40, 0, 0});
  Steps();
  EXPECT_EQ(At({40, 0, 0}), "child");
  EXPECT_EQ(At({40, 0, 3}), "child");
  // Shape edits still reach each of them after that reshuffle.
  EXPECT_EQ(At({40, 0, 3.9f}), "none");
  second->radius = 1.f;
  Steps();
  EXPECT_EQ(At({40, 0, 3.9f}), "child");
  EXPECT_EQ(At({40, 0, 1.9f}), "none");
  first->size = {1, 1, 4};
  Steps();
  EXPECT_EQ(At({40, 0, 1.9f}), "child");
}

// Moves itself away as soon as it enters a trigger.
class Bouncer : public Behaviour {
 public:
  void OnTriggerEnter(Collider&) override { transform()->SetPosition(away); }
  Vec3 away{0.f};
};

// Slides its parent sideways when something lands on it.
class Slider : public Behaviour {
 public:
  void OnCollisionEnter(Collision&) override {
    transform()->parent()->Translate({10, 0, 0}, Space::World);
  }
};

TEST_F(SyncTest, MovesMadeInContactMessagesReachBulletOnTheNextStep) {
  // A trigger message moving the collider itself.
  BoxCollider* zone = Make<BoxCollider>("zone", {0, 0, 0});
  zone->size = Vec3(2);
  zone->isTrigger = true;
  Recorder* zoneLog = zone->gameObject()->AddComponent<Recorder>();
  SphereCollider* visitor = Make<SphereCollider>("visitor", {0.5f, 0, 0});
  visitor->gameObject()->AddComponent<Bouncer>()->away = {0, 0, 10};
  Steps();
  EXPECT_THAT(zoneLog->Take(), ElementsAre("enter visitor"));
  // Queries still see the pose of that step.
  EXPECT_EQ(At({0.5f, 0, 0}, QueryTriggers::Ignore), "visitor");
  Steps();
  EXPECT_THAT(zoneLog->Take(), ElementsAre("exit visitor"));
  EXPECT_EQ(At({0.5f, 0, 0}, QueryTriggers::Ignore), "none");
  EXPECT_EQ(At({0, 0, 10}), "visitor");

  // A collision message moving the parent of the collider that was hit.
  GameObject* platform = world.Create("platform");
  platform->transform()->SetPosition({30, 0, 0});
  GameObject* floor = world.Create("floor", platform->transform());
  floor->AddComponent<BoxCollider>()->size = {4, 1, 4};
  floor->AddComponent<Slider>();
  Rigidbody* ball =
      Make<SphereCollider>("ball", {30, 2, 0})->gameObject()->AddComponent<Rigidbody>();
  Recorder* ballLog = ball->gameObject()->AddComponent<Recorder>();
  bool landed = false;
  for (int i = 0; i < 100 && !landed; ++i) {
    Steps();
    landed = !ballLog->Take().empty();
  }
  ASSERT_TRUE(landed);
  EXPECT_EQ(At({30, -0.2f, 1.8f}), "floor");
  Steps();
  EXPECT_EQ(At({40, -0.2f, 1.8f}), "floor");
  EXPECT_EQ(At({30, -0.2f, 1.8f}), "none");
}

}  // namespace
}  // namespace engine::testing
