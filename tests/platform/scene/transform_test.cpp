// Transforms and the coordinate conventions: axis rotations, Euler composition and read-back,
// parenting, point conversions with scale, LookAt, sibling order and paths.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/math.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Quat;
using engine::Transform;
using engine::Vec3;
namespace math = engine::math;

::testing::AssertionResult Close(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
  // The bound is the length of the whole difference, not a limit per component. A NaN in either
  // vector makes the comparison false, so it counts as a mismatch instead of slipping through.
  if (glm::length(a - b) <= eps) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ")";
}

// Same rotation: both turn the basis the same way (q and -q count as equal).
::testing::AssertionResult SameTurn(const Quat& a, const Quat& b, float eps = 1e-4f) {
  // Three basis vectors pin a rotation down completely, so agreement on them is enough. The first
  // axis that differs returns its own message with both vectors in it.
  for (const Vec3& v : {math::kRight, math::kUp, math::kForward}) {
    if (auto r = Close(a * v, b * v, eps); !r) return r;
  }
  return ::testing::AssertionSuccess();
}

// One row: turning `in` by `degrees` about `axis` must give `out`.
struct AxisCase {
  Vec3 axis;
  float degrees;
  Vec3 in, out;
};

// These rows fix the signs that the other expectations here build on. A positive yaw takes forward
// (+Z) to right (+X), and a positive pitch tips forward down. Flipping one sign in the math
// helpers would mirror every turn about that axis.
TEST(ConventionTest, AxisRotationsFollowTheRightHandRule) {
  const AxisCase cases[] = {
      {math::kUp, 90, math::kForward, math::kRight},  // yaw right
      {math::kUp, 90, math::kRight, -math::kForward},
      {math::kUp, -90, math::kForward, -math::kRight},
      {math::kRight, 90, math::kForward, -math::kUp},  // pitch down
      {math::kRight, 90, math::kUp, math::kForward},
      {math::kForward, 90, math::kRight, math::kUp},  // roll
      {math::kForward, 90, math::kUp, -math::kRight},
      {math::kUp, 180, math::kForward, -math::kForward},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Close(math::AngleAxis(c.degrees, c.axis) * c.in, c.out))
        << c.degrees << " about (" << c.axis.x << ", " << c.axis.y << ", " << c.axis.z << ")";
  }
}

class TransformTest : public engine::testing::WorldTest {};

// The vector holds degrees as pitch about X, yaw about Y and roll about Z. Checking two or three
// basis vectors catches a swapped component that one vector might hide.
TEST_F(TransformTest, EulerAnglesDriveTheBasis) {
  Transform* t = world.Create("A")->transform();
  t->SetEulerAngles({0, 90, 0});
  EXPECT_TRUE(Close(t->forward(), math::kRight));
  EXPECT_TRUE(Close(t->right(), -math::kForward));
  EXPECT_TRUE(Close(t->up(), math::kUp));
  t->SetEulerAngles({90, 0, 0});
  EXPECT_TRUE(Close(t->forward(), -math::kUp));
  EXPECT_TRUE(Close(t->up(), math::kForward));
}

TEST(ConventionTest, EulerComposesYawThenPitchThenRoll) {
  // The quaternion is yaw * pitch * roll, so a vector meets roll first and yaw last. For {90, 90,
  // 0} the up vector is pitched to forward, then yawed to right. With yaw first, up would stay put
  // and the pitch would leave it at forward.
  struct Case {
    Vec3 euler, in, out;
  };
  // Each case gives a different answer under any other order of the three axes.
  const Case cases[] = {
      {{0, 90, 90}, math::kRight, math::kUp},
      {{90, 90, 0}, math::kUp, math::kRight},
      {{90, 0, 90}, math::kRight, math::kForward},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Close(math::Euler(c.euler) * c.in, c.out))
        << c.euler.x << ", " << c.euler.y << ", " << c.euler.z;
  }
  // Three different angles, none of them a multiple of 90, so no axis maps onto another and a
  // wrong order cannot pass by symmetry.
  const Vec3 e{30, 45, 60};
  EXPECT_TRUE(SameTurn(math::Euler(e), math::AngleAxis(e.y, math::kUp) *
                                           math::AngleAxis(e.x, math::kRight) *
                                           math::AngleAxis(e.z, math::kForward)));
}

// `set` goes in as Euler angles; `read` is the one form that reading the rotation back must give.
struct ReadBackCase {
  Vec3 set, read;
};

TEST(ConventionTest, EulerReadBackIsCanonical) {
  // Yaw reads in [0, 360) and roll in (-180, 180], while a pitch past the vertical is folded back.
  // {200, 0, 0} becomes pitch 180 - 200 = -20 with yaw and roll each turned by 180, which is the
  // same rotation. At pitch 90 only yaw minus roll matters, so {90, 0, 30} reads as yaw -30, that
  // is 330; at -90 it is their sum, 30.
  const ReadBackCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0, -90, 0}, {0, 270, 0}},
      {{0, 450, 0}, {0, 90, 0}},
      {{0, 360, 0}, {0, 0, 0}},
      {{0, -0.5f, 0}, {0, 359.5f, 0}},
      {{30, 200, -40}, {30, 200, -40}},
      {{-30, 10, 170}, {-30, 10, 170}},
      {{0, 0, 180}, {0, 0, 180}},
      {{0, 0, -180}, {0, 0, 180}},
      {{0, 0, 270}, {0, 0, -90}},
      {{200, 0, 0}, {-20, 180, 180}},
      {{180, 0, 0}, {0, 180, 180}},
      {{-45, 0, 0}, {-45, 0, 0}},
      {{90, 30, 0}, {90, 30, 0}},  // straight down: roll folds into yaw
      {{90, 0, 30}, {90, 330, 0}},
      {{-90, 0, 30}, {-90, 30, 0}},
  };
  for (const auto& c : cases) {
    const Vec3 got = math::ToEuler(math::Euler(c.set));
    EXPECT_TRUE(Close(got, c.read, 2e-3f))
        << "set " << c.set.x << ", " << c.set.y << ", " << c.set.z;
    // Checked apart from the numbers: the angles read back must rebuild the rotation they came
    // from, even where they differ from the ones set.
    EXPECT_TRUE(SameTurn(math::Euler(got), math::Euler(c.set)));
  }
}

TEST(ConventionTest, EulerRoundTripsOverAGrid) {
  // The steps 15, 30 and 22.5 are exact in float, so the loops do reach their end values, where
  // wrapping is most delicate. That makes 25 * 25 * 17 = 10625 rotations, many of them at pitch 90
  // or -90.
  for (float x = -180; x <= 180; x += 15) {
    for (float y = -360; y <= 360; y += 30) {
      for (float z = -180; z <= 180; z += 22.5f) {
        const Quat q = math::Euler({x, y, z});
        const Vec3 e = math::ToEuler(q);
        // Clear of the open ends too: a half turn reads 180, never -179.9999.
        constexpr float kEdge = 1e-3f;
        // ASSERT rather than EXPECT ends the test at the first bad rotation, instead of printing
        // thousands of failures.
        ASSERT_GT(e.x, -180.f + kEdge) << x << ", " << y << ", " << z;
        ASSERT_LE(e.x, 180.f);
        ASSERT_GE(e.y, 0.f);
        ASSERT_LT(e.y, 360.f - kEdge) << x << ", " << y << ", " << z;
        ASSERT_GT(e.z, -180.f + kEdge) << x << ", " << y << ", " << z;
        ASSERT_LE(e.z, 180.f);
        // Ranges alone would accept wrong angles, so the rotation is rebuilt and compared too,
        // with a slightly wider tolerance for the trip through degrees.
        ASSERT_TRUE(SameTurn(math::Euler(e), q, 5e-4f)) << x << ", " << y << ", " << z;
      }
    }
  }
}

TEST_F(TransformTest, ParentingKeepsWorldPoseOrLocalPose) {
  Transform* parent = world.Create("Parent")->transform();
  parent->SetPosition({1, 2, 3});
  parent->SetEulerAngles({0, 90, 0});
  parent->SetLocalScale({2, 2, 2});

  Transform* kept = world.Create("Kept")->transform();
  kept->SetPosition({1, 2, 5});
  kept->SetEulerAngles({0, 0, 0});
  // With true the world pose stays and the local one is recomputed. The world offset from the
  // parent is (0, 0, 2); undoing the yaw of 90 gives (-2, 0, 0), and dividing by the scale 2 gives
  // (-1, 0, 0). The local scale becomes 1 / 2 for the same reason.
  kept->SetParent(parent, true);
  EXPECT_EQ(kept->parent(), parent);
  EXPECT_TRUE(Close(kept->position(), {1, 2, 5}));
  EXPECT_TRUE(Close(kept->localPosition(), {-1, 0, 0}));
  EXPECT_TRUE(SameTurn(kept->rotation(), math::Identity()));
  EXPECT_TRUE(SameTurn(kept->localRotation(), math::Euler({0, -90, 0})));
  EXPECT_TRUE(Close(kept->lossyScale(), {1, 1, 1}));
  EXPECT_TRUE(Close(kept->localScale(), {0.5f, 0.5f, 0.5f}));

  Transform* local = world.Create("Local")->transform();
  local->SetLocalPosition({0, 0, 1});
  // With false the local values stay as they are and the world pose follows from the new parent.
  local->SetParent(parent, false);
  EXPECT_TRUE(Close(local->localPosition(), {0, 0, 1}));
  EXPECT_TRUE(Close(local->position(), {3, 2, 3}));  // +Z turned to +X, doubled
  EXPECT_TRUE(Close(local->forward(), math::kRight));

  // Back to the root, keeping the world pose.
  kept->SetParent(nullptr);
  // SetParent without a second argument keeps the world pose, so the halved local scale has to
  // grow back to 1.
  EXPECT_EQ(kept->parent(), nullptr);
  EXPECT_TRUE(Close(kept->position(), {1, 2, 5}));
  EXPECT_TRUE(Close(kept->localScale(), {1, 1, 1}));
  EXPECT_EQ(parent->childCount(), 1);
  // Parent and Kept are roots again; Local still hangs under Parent and is not counted.
  EXPECT_EQ(kept->gameObject()->scene()->rootCount(), 2);
}

TEST_F(TransformTest, MovingAnAncestorMovesEveryDescendant) {
  Transform* a = world.Create("A")->transform();
  Transform* b = world.Create("B", a)->transform();
  Transform* c = world.Create("C", b)->transform();
  b->SetLocalPosition({0, 0, 1});
  c->SetLocalPosition({0, 0, 1});
  EXPECT_TRUE(Close(c->position(), {0, 0, 2}));  // caches clean from here

  // The version must change when an ancestor moves, though nothing was called on C itself. It is
  // compared before the position is read again, so noticing the change may not depend on a
  // recompute.
  const auto v0 = c->version();
  a->SetEulerAngles({0, 90, 0});
  EXPECT_NE(c->version(), v0);
  EXPECT_TRUE(Close(c->position(), {2, 0, 0}));

  // A dirty middle, then a dirty top, read only at the bottom.
  b->SetLocalPosition({0, 0, 2});
  a->SetPosition({0, 5, 0});
  // B sits 2 along the turned axis and C 1 further, which gives x = 3, and A lifts both by 5.
  // Reading C first means its stale ancestors must be refreshed from the top down, not just its
  // direct parent.
  EXPECT_TRUE(Close(c->position(), {3, 5, 0}));
  EXPECT_TRUE(Close(b->position(), {2, 5, 0}));

  // Setting a world pose under a moved parent lands exactly there.
  c->SetPosition({7, 7, 7});
  // The local position has to be solved against the current pose of A and B; stale parent values
  // would put C somewhere else.
  EXPECT_TRUE(Close(c->position(), {7, 7, 7}));
  c->SetRotation(math::Euler({10, 20, 30}));
  EXPECT_TRUE(SameTurn(c->rotation(), math::Euler({10, 20, 30})));
}

TEST_F(TransformTest, PointsVectorsAndDirectionsUnderScale) {
  Transform* p = world.Create("P")->transform();
  p->SetPosition({10, 0, 0});
  p->SetEulerAngles({0, 90, 0});
  p->SetLocalScale({2, 3, 4});
  Transform* c = world.Create("C", p)->transform();
  // A child with its own scale, so the conversions below run through two levels.
  c->SetLocalScale({0.5f, 1, 1});

  // Scale, then rotate (+Z to +X, +X to -Z), then translate.
  EXPECT_TRUE(Close(p->TransformPoint({1, 1, 1}), {14, 3, -2}));
  EXPECT_TRUE(Close(p->InverseTransformPoint({14, 3, -2}), {1, 1, 1}));
  // A vector is scaled and rotated but not moved: the result is the point result less the position
  // (10, 0, 0). A direction is only rotated, so its length stays 1 under this scale.
  EXPECT_TRUE(Close(p->TransformVector({1, 1, 1}), {4, 3, -2}));
  EXPECT_TRUE(Close(p->InverseTransformVector({4, 3, -2}), {1, 1, 1}));
  EXPECT_TRUE(Close(p->TransformDirection({0, 0, 1}), {1, 0, 0}));
  EXPECT_TRUE(Close(p->InverseTransformDirection({1, 0, 0}), {0, 0, 1}));
  // 2 * 0.5 = 1 in the parent's space, then * 2 along +X, which the yaw turns to -Z, then moved by
  // 10.
  EXPECT_TRUE(Close(c->TransformPoint({2, 0, 0}), {10, 0, -2}));
  EXPECT_TRUE(Close(c->lossyScale(), {1, 3, 4}));
  // Through both levels and back. The tolerance is wider because the intermediate coordinates
  // reach into the hundreds.
  for (const Vec3& q : {Vec3{0, 0, 0}, Vec3{-3, 5, 0.25f}, Vec3{100, -7, 2}}) {
    EXPECT_TRUE(Close(c->InverseTransformPoint(c->TransformPoint(q)), q, 1e-3f));
  }
}

TEST_F(TransformTest, TranslateAndRotateInSelfAndWorldSpace) {
  Transform* t = world.Create("A")->transform();
  t->SetEulerAngles({0, 90, 0});
  // Without a space argument the move is along the object's own axes, so +Z ends up as world +X;
  // the world move after it goes along +Z.
  t->Translate({0, 0, 1});
  EXPECT_TRUE(Close(t->position(), {1, 0, 0}));
  t->Translate({0, 0, 1}, engine::Space::World);
  EXPECT_TRUE(Close(t->position(), {1, 0, 1}));

  // Self: pitch about the turned right axis; World: about world X.
  t->Rotate({90, 0, 0}, engine::Space::Self);
  EXPECT_TRUE(Close(t->forward(), -math::kUp));
  // Start again from the same yaw, so that the two spaces differ only in the axis used. Forward
  // now lies on world X, so a turn about that axis leaves it alone and only up moves.
  t->SetEulerAngles({0, 90, 0});
  t->Rotate({90, 0, 0}, engine::Space::World);
  EXPECT_TRUE(Close(t->forward(), math::kRight));
  EXPECT_TRUE(Close(t->up(), math::kForward));
}

TEST_F(TransformTest, LookAtFacesTheTarget) {
  struct Case {
    Vec3 from, target, euler;
  };
  // Targets below give a positive pitch and targets above a negative one: from (1, 1, 1) to (1, 3,
  // 3) the offset is (0, 2, 2), hence -45. A target on the left reads as 270, because yaw is never
  // negative.
  const Case cases[] = {
      {{0, 0, 0}, {10, 0, 0}, {0, 90, 0}},  {{0, 0, 0}, {0, 0, -3}, {0, 180, 0}},
      {{0, 0, 0}, {0, -5, 5}, {45, 0, 0}},  {{1, 1, 1}, {1, 3, 3}, {-45, 0, 0}},
      {{0, 0, 0}, {-1, 0, 0}, {0, 270, 0}},
  };
  Transform* t = world.Create("Eye")->transform();
  for (const auto& c : cases) {
    t->SetPosition(c.from);
    t->LookAt(c.target);
    EXPECT_TRUE(Close(t->forward(), glm::normalize(c.target - c.from)));
    EXPECT_TRUE(Close(t->eulerAngles(), c.euler, 1e-3f));
    // A level right vector is what rules out roll; the forward check would pass with any roll.
    EXPECT_NEAR(t->right().y, 0.f, 1e-5f);  // no roll
  }

  // Under a turned parent the world forward still points at the target.
  Transform* parent = world.Create("Head")->transform();
  // The parent has roll as well as yaw, so writing the world rotation straight into the local one
  // would miss the target.
  parent->SetEulerAngles({0, 45, 20});
  parent->SetPosition({2, 0, 0});
  t->SetParent(parent, false);
  t->SetLocalPosition({0, 1, 0});
  t->LookAt(Vec3{5, 5, 5});
  // The direction is taken from the world position, which the parent's pose has changed from the
  // local (0, 1, 0).
  EXPECT_TRUE(Close(t->forward(), glm::normalize(Vec3{5, 5, 5} - t->position())));

  // Straight up, and onto its own position: a valid rotation, never NaN.
  t->SetParent(nullptr);
  t->SetPosition({0, 0, 0});
  t->LookAt(Vec3{0, 10, 0});
  // Here forward is parallel to world up, so their cross product is zero and gives no right axis;
  // another reference is needed for a valid rotation.
  EXPECT_TRUE(Close(t->forward(), math::kUp));
  const Quat before = t->rotation();
  t->LookAt(Vec3{0, 0, 0});
  // A zero offset has no direction, so the rotation must stay what it was.
  EXPECT_TRUE(SameTurn(t->rotation(), before));
}

TEST_F(TransformTest, SiblingOrder) {
  Transform* p = world.Create("P")->transform();
  std::vector<Transform*> kids;
  // `kids` stays in creation order throughout, so kids[0] is always "a" wherever it now stands
  // among its siblings; `names` reads the live order.
  for (const char* n : {"a", "b", "c", "d"}) kids.push_back(world.Create(n, p)->transform());
  auto names = [&] {
    std::string s;
    for (int i = 0; i < p->childCount(); ++i) s += p->GetChild(i)->gameObject()->name;
    return s;
  };
  EXPECT_EQ(names(), "abcd");
  EXPECT_EQ(kids[2]->GetSiblingIndex(), 2);
  kids[3]->SetAsFirstSibling();
  EXPECT_EQ(names(), "dabc");
  kids[3]->SetAsLastSibling();
  EXPECT_EQ(names(), "abcd");
  // The index is the place after the move: "a" is taken out, leaving "bcd", and put in at 2,
  // giving "bcad".
  kids[0]->SetSiblingIndex(2);
  EXPECT_EQ(names(), "bcad");
  EXPECT_EQ(kids[0]->GetSiblingIndex(), 2);
  // An index past either end is clamped: 99 means last and -5 means first.
  kids[1]->SetSiblingIndex(99);
  EXPECT_EQ(names(), "cadb");
  kids[1]->SetSiblingIndex(-5);
  EXPECT_EQ(names(), "bcad");

  // Re-parenting appends at the end.
  kids[1]->SetParent(nullptr);
  kids[1]->SetParent(p);
  EXPECT_EQ(names(), "cadb");

  // Four children have the indices 0 to 3, so 4 is the first one out of range. A bad index gives
  // null and a log line, not a crash.
  EXPECT_EQ(p->GetChild(4), nullptr);
  EXPECT_EQ(p->GetChild(-1), nullptr);
  EXPECT_TRUE(world.Logged("Transform child out of bounds: 4 of 4 on 'P'"));
}

TEST_F(TransformTest, RootsAreSiblingsInTheirScene) {
  Transform* a = world.Create("A")->transform();
  Transform* b = world.Create("B")->transform();
  EXPECT_EQ(a->GetSiblingIndex(), 0);
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  // The same tag on both makes FindWithTag show the order it walks: it returns whichever root
  // comes first, so it must follow every reorder below.
  a->gameObject()->tag = b->gameObject()->tag = "Same";
  EXPECT_EQ(GameObject::FindWithTag("Same"), a->gameObject());
  b->SetAsFirstSibling();
  EXPECT_EQ(b->GetSiblingIndex(), 0);
  EXPECT_EQ(a->GetSiblingIndex(), 1);
  EXPECT_EQ(GameObject::FindWithTag("Same"), b->gameObject());
  b->SetAsLastSibling();
  EXPECT_EQ(a->GetSiblingIndex(), 0);
  EXPECT_EQ(b->GetSiblingIndex(), 1);
  EXPECT_EQ(a->root(), a);
  Transform* c = world.Create("C", b)->transform();
  EXPECT_EQ(c->root(), b);
  EXPECT_TRUE(c->IsChildOf(*b));
  // A transform counts as a child of itself, so callers that mean strict descendants must rule
  // that out.
  EXPECT_TRUE(c->IsChildOf(*c));
  EXPECT_FALSE(c->IsChildOf(*a));
}

TEST_F(TransformTest, FindWalksPathsOfDirectChildren) {
  Transform* root = world.Create("Root")->transform();
  Transform* arm = world.Create("Arm", root)->transform();
  Transform* hand = world.Create("Hand", arm)->transform();
  Transform* finger = world.Create("Finger", hand)->transform();
  GameObject* sleeping = world.Create("Sleeping", root);
  sleeping->SetActive(false);

  // Each part between slashes is matched against the direct children of the previous match,
  // starting below the transform asked, so the path never includes its own name. A part that is
  // not found ends the search with null.
  EXPECT_EQ(root->Find("Arm"), arm);
  EXPECT_EQ(root->Find("Arm/Hand"), hand);
  EXPECT_EQ(root->Find("Arm/Hand/Finger"), finger);
  EXPECT_EQ(arm->Find("Hand/Finger"), finger);
  EXPECT_EQ(root->Find("Hand"), nullptr);  // grandchildren only by path
  EXPECT_EQ(root->Find("Arm/Finger"), nullptr);
  EXPECT_EQ(root->Find("Arm/Hand/Finger/Nail"), nullptr);
  EXPECT_EQ(root->Find(""), nullptr);
  EXPECT_EQ(root->Find("Sleeping"), sleeping->transform());  // inactive children count
}

TEST_F(TransformTest, CannotBecomeAChildOfItsOwnDescendant) {
  Transform* a = world.Create("A")->transform();
  Transform* b = world.Create("B", a)->transform();
  b->SetParent(a);  // already there: nothing changes
  a->SetParent(b);
  // The refused call must leave both links as they were. Accepting it would close a loop, and
  // walks up to the root or down the children would never end.
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_EQ(b->parent(), a);
  // Becoming its own parent is the shortest such loop and is refused as well.
  a->SetParent(a);
  EXPECT_EQ(a->parent(), nullptr);
  EXPECT_TRUE(world.Logged("Cannot make 'A' a child of its own descendant 'B'"));
}

}  // namespace

namespace {

// Root removal is constant time (an emptied slot, closed up later): the order every finder walks
// must stay the order of arrival, whichever roots leave, move or come back.
TEST(RootOrder, SurvivesRemovalsMovesAndReturnsAnywhereInTheList) {
  engine::testing::World world;
  engine::Scene& scene = world.engine().ActiveScene();
  // A plain vector that gets the same changes as the scene's root list; after each step the two
  // must agree.
  std::vector<GameObject*> model;
  for (int i = 0; i < 300; ++i) model.push_back(world.Create("R" + std::to_string(i)));
  // A failed ASSERT leaves only this lambda, so later steps still run; the trace tells which step
  // a failure belongs to.
  auto check = [&](const char* step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(scene.rootCount(), static_cast<int>(model.size()));
    ASSERT_EQ(scene.GetRootGameObjects(), model);
    // Every seventh index is enough to catch positions that still count emptied slots.
    for (std::size_t i = 0; i < model.size(); i += 7) {
      ASSERT_EQ(model[i]->transform()->GetSiblingIndex(), static_cast<int>(i));
    }
  };
  check("created");

  // Every other from the front: more gaps than the list keeps, so it closes up on the way.
  std::vector<GameObject*> kept;
  // Only the pointers in `model` are walked while their objects go, and `kept` then replaces it,
  // so no destroyed root is looked at again.
  for (std::size_t i = 0; i < model.size(); ++i) {
    if (i % 2 == 0) {
      engine::DestroyImmediate(model[i]);
    } else {
      kept.push_back(model[i]);
    }
  }
  model = kept;
  check("every other destroyed");

  // A root that becomes a child leaves; made a root again, it comes last.
  GameObject* moved = model[10];
  // After the thinning `model` holds R1, R3, R5 and so on, so R21 goes under R1.
  moved->transform()->SetParent(model[0]->transform(), false);
  model.erase(model.begin() + 10);
  check("made a child");
  moved->transform()->SetParent(nullptr, false);
  model.push_back(moved);
  check("a root again");

  model.back()->transform()->SetSiblingIndex(3);
  // The vector makes the same move by inserting a copy at 3 and then dropping the original at the
  // end.
  model.insert(model.begin() + 3, model.back());
  model.pop_back();
  check("moved to index 3");

  // The list now shrinks to nothing, and the root created afterwards must get index 0 whatever
  // slots were left behind.
  while (!model.empty()) {
    engine::DestroyImmediate(model.back());
    model.pop_back();
  }
  check("all destroyed from the back");
  GameObject* fresh = world.Create("Fresh");
  model.push_back(fresh);
  check("a new root after all");
}

}  // namespace
