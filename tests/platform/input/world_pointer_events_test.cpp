/*
 * Checks that pressing the primary pointer over a collider runs OnMouseDown on the enabled
 * behaviours of the object hit. The tests project a box's position to a screen point, inject a
 * press or touch there, step the world and compare the names the handlers logged. The remaining
 * cases vary what decides the target: layers, triggers, colliders moved since the last physics
 * step, a UI claim, the main camera's tag, and a handler that destroys its own object.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/world_pointer_events.h"
#include "platform/physics/physics.h"
#include "platform/view/camera.h"
#include "support/world.h"

namespace engine::testing {
namespace {

// Not owned. It points at the running fixture's list, because AddComponent creates the behaviours
// without arguments. The handler does not check it, so presses may only be handled between SetUp
// and TearDown.
std::vector<std::string>* gClicks = nullptr;

class ClickLog : public Behaviour {
 public:
  // The "+" tells a second log on the same object apart from the first.
  void OnMouseDown() override { gClicks->push_back(gameObject()->name + (tagged ? "+" : "")); }
  bool tagged = false;
};

// A main camera at the origin looking along +Z; boxes at z 5 to the left and right of centre.
class WorldPointerTest : public WorldTest {
 protected:
  void SetUp() override {
    gClicks = &clicks;
    GameObject* camGo = world.Create("camera");
    // Presses go through the camera with this tag. A later test removes it and expects clicks to
    // stop.
    camGo->tag = kMainCameraTag;
    camera = camGo->AddComponent<Camera>();
    left = MakeBox("left", {-1.5f, 0, 5});
    right = MakeBox("right", {1.5f, 0, 5});
  }
  void TearDown() override { gClicks = nullptr; }
  GameObject* MakeBox(const std::string& name, const Vec3& at) {
    GameObject* go = world.Create(name);
    go->transform()->SetPosition(at);
    go->AddComponent<BoxCollider>();
    go->AddComponent<ClickLog>();
    return go;
  }
  // Projects the object's position at the time of the call and drops the depth, so a result taken
  // before a move still points at the old place.
  Vec2 On(const GameObject* go) const {
    return Vec2(camera->WorldToScreenPoint(go->transform()->position()));
  }
  // A click's press and release fall in successive frames. Two steps leave the button up, so the
  // next click makes a fresh press.
  void Click(Vec2 at) {
    InputInjector::ClickPointer(at);
    world.Step();
    world.Step();
  }
  std::vector<std::string> clicks;
  Camera* camera = nullptr;
  GameObject* left = nullptr;
  GameObject* right = nullptr;
};

TEST_F(WorldPointerTest, APressRunsOnMouseDownOnTheObjectUnderThePointerOnly) {
  Click(On(left));
  EXPECT_EQ(clicks, (std::vector<std::string>{"left"}));
  Click(On(right));
  EXPECT_EQ(clicks, (std::vector<std::string>{"left", "right"}));
  Click({camera->pixelWidth() / 2.f, 5.f});  // between and below the boxes: nothing there
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(WorldPointerTest, OnlyThePressFrameCountsAndEveryEnabledBehaviourHearsIt) {
  // With the log from MakeBox, "left" now has three: the first, a tagged one and a disabled one.
  // The press must add exactly two entries, in the order the components were added.
  left->AddComponent<ClickLog>()->tagged = true;
  left->AddComponent<ClickLog>()->SetEnabled(false);
  InputInjector::MovePointer(On(left));
  InputInjector::PressPointer();
  // The button stays down for all five steps, but only the frame of the press may log.
  for (int i = 0; i < 5; ++i) world.Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"left", "left+"}));
  InputInjector::ReleasePointer();
  InputInjector::PressPointer(kMouseRight);
  world.Step();
  world.Step();
  EXPECT_EQ(clicks.size(), 2u) << "only the primary button";
}

TEST_F(WorldPointerTest, ATouchPressesLikeTheMouse) {
  InputInjector::BeginTouch(4, On(right));
  world.Step();
  InputInjector::EndTouch(4);
  world.Step();
  EXPECT_EQ(clicks, (std::vector<std::string>{"right"}));
}

TEST_F(WorldPointerTest, TheRaySkipsIgnoreRaycastButHitsTriggers) {
  // A blocker in front of "left" on the Ignore Raycast layer: the press reaches "left".
  GameObject* blocker = MakeBox("blocker", {-1.5f, 0, 3});
  blocker->layer = LayerMask::NameToLayer("Ignore Raycast");
  Click(On(left));
  EXPECT_EQ(clicks, (std::vector<std::string>{"left"}));

  // A trigger in front of "right" takes the press, as physics queries hit triggers by default.
  GameObject* zone = MakeBox("zone", {1.5f, 0, 3});
  zone->GetComponent<BoxCollider>()->isTrigger = true;
  Click(On(right));
  EXPECT_EQ(clicks, (std::vector<std::string>{"left", "zone"}));
}

TEST_F(WorldPointerTest, ColliderMovesSinceTheLastPhysicsStepCount) {
  world.RunFor(0.1);  // physics steps, so colliders sit where their transforms were then
  // On() reads the transform, so the box visits each place to have it projected. No step runs
  // between these moves: when the clicks start, the last physics step still knew the box at -1.5
  // while its transform says -3.
  left->transform()->SetPosition({-3, 0, 5});
  const Vec2 newPlace = On(left);
  left->transform()->SetPosition({-1.5f, 0, 5});
  const Vec2 oldPlace = On(left);
  left->transform()->SetPosition({-3, 0, 5});
  Click(oldPlace);
  EXPECT_TRUE(clicks.empty());
  Click(newPlace);
  EXPECT_EQ(clicks, (std::vector<std::string>{"left"}));
}

TEST_F(WorldPointerTest, TheUiClaimsPressesOverItAndNoMainCameraMeansNoPress) {
  const float half = camera->pixelWidth() / 2.f;
  // The left half of the screen counts as UI, so the press on "left" is claimed and the one on
  // "right" gets through.
  Input::SetPointerOverUiTest([half](Vec2 p) { return p.x < half; });
  Click(On(left));
  Click(On(right));
  EXPECT_EQ(clicks, (std::vector<std::string>{"right"}));

  Input::SetPointerOverUiTest(nullptr);
  // The UI claim is gone by now, so only the lost tag can explain a press that finds nothing. The
  // camera itself still exists, and On() keeps working through the stored pointer.
  camera->gameObject()->tag = kUntagged;
  Click(On(left));
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_FALSE(WorldPointerEvents::HitUnder(On(left)));
}

// Destroys its own object when pressed; the behaviours after it must then be skipped safely.
class DestroyOnClick : public Behaviour {
 public:
  // The object goes away while the press is still being handed to its behaviours.
  void OnMouseDown() override { DestroyImmediate(gameObject()); }
};

TEST_F(WorldPointerTest, AHandlerMayDestroyItsOwnObject) {
  left->AddComponent<DestroyOnClick>();
  // After the click the raw pointer dangles, so only this reference can tell whether the object is
  // gone. The components run in the order added: the log from MakeBox, the destroyer, then a log
  // that must stay silent.
  const Ref<GameObject> ref(left);
  left->AddComponent<ClickLog>();
  Click(On(left));
  EXPECT_FALSE(ref);
  EXPECT_EQ(clicks, (std::vector<std::string>{"left"})) << "not the one after the destroyer";
}

}  // namespace
}  // namespace engine::testing
