#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "physics_test_util.h"

namespace engine::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr Vec3 kInside{0.5f, 0, 0};
constexpr Vec3 kAway{6, 0, 0};

// A trigger box 2 m wide at the origin and a solid sphere (no body) moved by code.
class TriggerTest : public PhysicsTest {
 protected:
  void SetUp() override {
    BoxCollider* box = Make<BoxCollider>("zone", {0, 0, 0});
    box->size = Vec3(2);
    box->isTrigger = true;
    zone = box->gameObject()->AddComponent<Recorder>();
    SphereCollider* ball = Make<SphereCollider>("visitor", kAway);
    visitor = ball->gameObject()->AddComponent<Recorder>();
    visitorCollider = ball;
    Steps();
  }
  void MoveVisitor(const Vec3& p) { visitorCollider->transform()->SetPosition(p); }
  Recorder* zone = nullptr;
  Recorder* visitor = nullptr;
  SphereCollider* visitorCollider = nullptr;
};

TEST_F(TriggerTest, EnterStayExitFollowTheOverlap) {
  EXPECT_THAT(zone->Take(), IsEmpty());
  MoveVisitor(kInside);
  Steps();
  EXPECT_THAT(zone->Take(), ElementsAre("enter visitor"));
  EXPECT_THAT(visitor->Take(), ElementsAre("enter zone"));
  Steps(2);
  EXPECT_THAT(zone->Take(), ElementsAre("stay visitor", "stay visitor"));
  EXPECT_THAT(visitor->Take(), ElementsAre("stay zone", "stay zone"));
  MoveVisitor(kAway);
  Steps();
  EXPECT_THAT(zone->Take(), ElementsAre("exit visitor"));
  EXPECT_THAT(visitor->Take(), ElementsAre("exit zone"));
  Steps(2);
  EXPECT_THAT(zone->Take(), IsEmpty());
  EXPECT_THAT(visitor->Take(), IsEmpty());
}

TEST_F(TriggerTest, BoundingBoxesThatOverlapWithoutTheShapesDoNotCount) {
  // The sphere's box reaches past the zone's corner; the sphere itself stays 0.07 m short.
  MoveVisitor({1.4f, 1.4f, 0});
  Steps(2);
  EXPECT_THAT(zone->Take(), IsEmpty());
  MoveVisitor({1.3f, 1.3f, 0});
  Steps();
  EXPECT_THAT(zone->Take(), ElementsAre("enter visitor"));
}

TEST_F(TriggerTest, LeavingByDisableDeactivateOrDestroySendsOneExit) {
  struct Case {
    const char* what;
    void (*leave)(SphereCollider&);
    bool visitorHearsExit;
    // Destroy waits for the end of the frame, so that frame's step still overlaps.
    bool deferred;
  };
  const Case cases[] = {
      {"collider disabled", [](SphereCollider& c) { c.SetEnabled(false); }, true, false},
      {"object deactivated", [](SphereCollider& c) { c.gameObject()->SetActive(false); }, false,
       false},
      {"object destroyed", [](SphereCollider& c) { Destroy(c.gameObject()); }, false, true},
      {"collider destroyed", [](SphereCollider& c) { Destroy(&c); }, true, true},
      {"object destroyed at once", [](SphereCollider& c) { DestroyImmediate(c.gameObject()); },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!visitorCollider) {
      SphereCollider* ball = Make<SphereCollider>("visitor", kAway);
      visitor = ball->gameObject()->AddComponent<Recorder>();
      visitorCollider = ball;
    }
    MoveVisitor(kInside);
    Steps(2);
    zone->Take();
    visitor->Take();
    Ref<Recorder> visitorRef(visitor);
    c.leave(*visitorCollider);
    Steps(3);
    using Log = std::vector<std::string>;
    const Log zoneHears = c.deferred ? Log{"stay visitor", "exit visitor"} : Log{"exit visitor"};
    const Log visitorHears = c.deferred ? Log{"stay zone", "exit zone"} : Log{"exit zone"};
    EXPECT_EQ(zone->Take(), zoneHears);
    if (c.visitorHearsExit) {
      ASSERT_TRUE(visitorRef);
      EXPECT_EQ(visitor->Take(), visitorHears);
    } else if (visitorRef) {
      EXPECT_THAT(visitor->Take(), IsEmpty());
    }
    // Tidy up for the next case: a fresh visitor.
    if (visitorRef) DestroyImmediate(visitor->gameObject());
    visitorCollider = nullptr;
    Steps();
    EXPECT_THAT(zone->Take(), IsEmpty());
  }
}

TEST_F(TriggerTest, ReEnabledColliderEntersAgain) {
  MoveVisitor(kInside);
  Steps();
  visitorCollider->SetEnabled(false);
  Steps();
  visitorCollider->SetEnabled(true);
  Steps();
  EXPECT_THAT(zone->Take(), ElementsAre("enter visitor", "exit visitor", "enter visitor"));
}

// Destroys whatever enters it, at once, from inside the message.
class Shredder : public Behaviour {
 public:
  void OnTriggerEnter(Collider& other) override { DestroyImmediate(other.gameObject()); }
};

TEST_F(TriggerTest, HooksMayDestroyTheOtherSideDuringDispatch) {
  zone->gameObject()->AddComponent<Shredder>();
  // A second visitor entering in the same step exercises the rest of the dispatch list.
  SphereCollider* second = Make<SphereCollider>("second", {-0.5f, 0, 0});
  Recorder* secondLog = second->gameObject()->AddComponent<Recorder>();
  Ref<Recorder> visitorRef(visitor), secondRef(secondLog);
  MoveVisitor(kInside);
  Steps();
  EXPECT_FALSE(visitorRef);
  EXPECT_FALSE(secondRef);
  EXPECT_THAT(zone->Take(),
              UnorderedElementsAre("enter visitor", "exit visitor", "enter second", "exit second"));
  Steps(2);
  EXPECT_THAT(zone->Take(), IsEmpty());
}

TEST_F(TriggerTest, TriggerChildOfAFallingBodyMeetsTheZone) {
  // A dynamic body with a trigger sensor on it falls through the zone; the sensor reports it and
  // never reports the body it sits on.
  GameObject* faller = world.Create("faller");
  faller->transform()->SetPosition({0, 3, 0});
  faller->AddComponent<SphereCollider>()->radius = 0.2f;
  auto* sensor = faller->AddComponent<SphereCollider>();
  sensor->isTrigger = true;
  sensor->radius = 0.3f;
  Recorder* log = faller->AddComponent<Recorder>();
  faller->AddComponent<Rigidbody>();
  bool entered = false;
  for (int i = 0; i < 100 && !entered; ++i) {
    Steps();
    for (const auto& line : log->Take()) {
      EXPECT_NE(line, "enter faller");
      entered = entered || line == "enter zone";
    }
  }
  EXPECT_TRUE(entered);
  EXPECT_LT(faller->transform()->position().y, 1.6f);
}

}  // namespace
}  // namespace engine::testing
