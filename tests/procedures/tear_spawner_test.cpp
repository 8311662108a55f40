// A patient's cry on the manual clock: the tear's curve, the drop it leaves and its shrink.

#include <gtest/gtest.h>

#include "platform/content/content.h"
#include "platform/scene/game_object.h"
#include "procedures/tear_spawner.h"
#include "support/world.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vec3;

// The eye, control and cheek are children of the patient, so moving the patient carries the whole
// curve along. SetUp leaves moveDuration alone, and each test that depends on the slide's length
// sets it before Cry().
class TearSpawnerTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    patient = world.Create("Patient")->transform();
    eye = world.Create("Eye", patient)->transform();
    eye->SetLocalPosition({-0.15f, 0.1f, 0.4f});
    control = world.Create("Control", patient)->transform();
    control->SetLocalPosition({-0.25f, 0.f, 0.45f});
    cheek = world.Create("Cheek", patient)->transform();
    cheek->SetLocalPosition({-0.2f, -0.1f, 0.4f});
    GameObject* tear = engine::Content::GetPrefab("Tear");
    GameObject* drop = engine::Content::GetPrefab("Tear_Drop");
    // Fatal checks, because the prefabs are dereferenced next; a failure here also keeps the test
    // body from running.
    ASSERT_NE(tear, nullptr);
    ASSERT_NE(drop, nullptr);
    tearScale = tear->transform()->localScale().x;
    spawner = patient->gameObject()->AddComponent<TearSpawner>();
    spawner->tearTemplate = tear;
    spawner->tearDropTemplate = drop;
    spawner->startPosition = eye;
    spawner->controlPoint = control;
    spawner->endTarget = cheek;
  }

  /// The tear sliding from the eye; null once it is gone.
  GameObject* TearOnEye() const {
    // Looks at the first child only, so it relies on the eye having no children but tears. A tear
    // stays under the eye even after it has reached the cheek.
    return eye->childCount() > 0 ? eye->GetChild(0)->gameObject() : nullptr;
  }
  /// Whether `p` lies on the curve through the three points where they are now.
  bool OnCurve(const Vec3& p) const {
    // A quadratic Bezier over these points moves at most 2 x 0.15 = 0.3 per unit of its parameter,
    // so samples 1/1000 apart lie within 0.0003 of each other, far inside the 0.002 tolerance.
    for (int i = 0; i <= 1000; ++i) {
      const Vec3 q = TearSpawner::CalculateBezierPoint(i / 1000.f, eye->position(),
                                                       control->position(), cheek->position());
      if (glm::distance(p, q) < 2e-3f) return true;
    }
    return false;
  }

  float tearScale = 0.f;
  Transform* patient = nullptr;
  Transform* eye = nullptr;
  Transform* control = nullptr;
  Transform* cheek = nullptr;
  TearSpawner* spawner = nullptr;
};

TEST_F(TearSpawnerTest, TheTearFollowsTheCurveAsThePatientMovesThenDropsAndShrinksAway) {
  spawner->moveDuration = 1.f;
  spawner->Cry();
  // A Ref tests false once its object is destroyed, which the last checks need; a raw pointer
  // would dangle.
  Ref<GameObject> tear(TearOnEye());
  ASSERT_TRUE(tear);
  EXPECT_NEAR(glm::distance(tear->transform()->position(), eye->position()), 0.f, 1e-5f);
  EXPECT_NEAR(glm::length(glm::eulerAngles(tear->transform()->localRotation())), 0.f, 1e-5f);

  world.RunFor(0.3);
  EXPECT_TRUE(OnCurve(tear->transform()->position()));
  // The eye is itself on the curve, so OnCurve alone would also accept a tear that never left.
  EXPECT_GT(glm::distance(tear->transform()->position(), eye->position()), 0.02f);
  // The patient rides on: the curve goes with it.
  patient->SetPosition({2.f, 0.5f, 0.f});
  world.Step();
  EXPECT_TRUE(OnCurve(tear->transform()->position()));

  // 0.3 s, one step and 0.75 s add up to just over 1.05 s, past the 1 s slide.
  world.RunFor(0.75);
  EXPECT_NEAR(glm::distance(tear->transform()->position(), cheek->position()), 0.f, 1e-5f);
  ASSERT_EQ(cheek->childCount(), 1) << "the drop sits on the cheek";
  EXPECT_NEAR(glm::length(cheek->GetChild(0)->localPosition()), 0.f, 1e-5f);

  // A little over 1.05 s into a 2 s shrink, a linear one leaves about 0.47 of the scale, inside
  // the allowed 0.45 to 0.55.
  world.RunFor(1.0);
  ASSERT_TRUE(tear);
  EXPECT_NEAR(tear->transform()->localScale().x, tearScale / 2.f, tearScale / 20.f)
      << "half way through the shrink";
  world.RunFor(1.05);
  EXPECT_FALSE(tear) << "gone after 2 s of shrinking";
  EXPECT_EQ(cheek->childCount(), 1) << "the drop stays";
}

// A slide of no length puts the tear on the cheek at once; the drop and the shrink still follow.
TEST_F(TearSpawnerTest, TheSlideLastsMoveDurationAndNoneAtAllAtZeroOrLess) {
  struct Case {
    float moveDuration;
    double reachesCheekBy;
  };
  for (const Case c : {Case{0.f, 0.0}, Case{-1.f, 0.0}, Case{3.f, 3.0}}) {
    SCOPED_TRACE(c.moveDuration);
    spawner->moveDuration = c.moveDuration;
    // The cases share one world and drops stay, so each case counts from what the earlier ones
    // left.
    const int dropsBefore = cheek->childCount();
    spawner->Cry();
    Ref<GameObject> tear(TearOnEye());
    ASSERT_TRUE(tear);
    const auto onCheek = [&] {
      return tear && glm::distance(tear->transform()->position(), cheek->position()) < 1e-5f;
    };
    // No time has passed since Cry(): at 0 and -1 the tear must already be on the cheek, at 3 it
    // must not.
    EXPECT_EQ(onCheek(), c.reachesCheekBy == 0.0);
    if (c.reachesCheekBy > 0.0) {
      world.RunFor(c.reachesCheekBy - 0.1);
      EXPECT_FALSE(onCheek());
      world.RunFor(0.15);
      EXPECT_TRUE(onCheek());
    }
    EXPECT_EQ(cheek->childCount(), dropsBefore + 1);
    world.RunFor(2.05);
    EXPECT_FALSE(tear);
  }
}

TEST_F(TearSpawnerTest, EveryPunchCriesItsOwnTear) {
  spawner->moveDuration = 0.5f;
  spawner->Cry();
  world.RunFor(0.25);
  spawner->Cry();
  EXPECT_EQ(eye->childCount(), 2);
  // Now 0.85 s in: the first tear landed at 0.5 s and the second at 0.75 s.
  world.RunFor(0.6);
  EXPECT_EQ(cheek->childCount(), 2) << "one drop per tear";
  world.RunFor(2.5);
  EXPECT_EQ(eye->childCount(), 0);
}

TEST_F(TearSpawnerTest, WithoutATemplateNothingCriesAndTheContentFaultIsLogged) {
  // Clears the template SetUp assigned; the eye stays set, so the template is the only thing
  // lacking.
  spawner->tearTemplate = Ref<GameObject>();
  spawner->Cry();
  world.RunFor(4.0);
  EXPECT_EQ(eye->childCount(), 0);
  EXPECT_EQ(cheek->childCount(), 0);
  EXPECT_TRUE(world.Logged("TearSpawner: no tear template or eye on Patient"));
}

}  // namespace
