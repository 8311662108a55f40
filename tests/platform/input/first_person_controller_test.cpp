/*
 * Drives a first-person controller over a physics floor with injected keys, pointer motion and
 * touches, and checks its position, yaw, pitch and hold on the cursor. The fixture builds the
 * floor, player and camera and steps once; tests then inject input, step the world so that it
 * takes effect, and assert. Input, look settings, time scale and cursor lock are static state
 * outside the player, so the order of calls within a test matters. The expected numbers rest on
 * the controller's defaults: 0.15 degrees of look per pixel and 3 m/s of walking.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/input/first_person_controller.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/runtime/time.h"
#include "platform/view/camera.h"
#include "support/world.h"

namespace engine::testing {
namespace {

// Standing height of the capsule's centre on the floor (height 1.8, a little gap below).
constexpr float kStandY = 0.9f;

// A 40 m floor with its top at y 0 and a player standing at the origin facing +Z, its camera a
// child at eye height.
class ControllerTest : public WorldTest {
 protected:
  // The player starts 2 cm above its standing height, so it does not begin inside the floor. The
  // closing step runs one frame before a test takes its starting values.
  void SetUp() override {
    MakeBox("floor", {0, -0.5f, 0}, {40, 1, 40});
    GameObject* body = world.Create("player");
    body->transform()->SetPosition({0, kStandY + 0.02f, 0});
    player = body->AddComponent<FirstPersonController>();
    GameObject* eye = world.Create("eye", body->transform());
    eye->transform()->SetLocalPosition({0, 0.7f, 0});
    eye->tag = kMainCameraTag;
    eye->AddComponent<Camera>();
    view = eye->transform();
    world.Step();
  }
  // The position is the box's centre, so the floor at y -0.5 with height 1 has its top at 0. The
  // collider is returned for callers that change it further, such as into a trigger.
  BoxCollider* MakeBox(const char* name, const Vec3& at, const Vec3& size) {
    GameObject* go = world.Create(name);
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->size = size;
    return box;
  }
  Vec3 Position() const { return player->transform()->position(); }
  // The key stays down over the following steps until ReleaseKey, so a second Hold adds to the
  // first.
  void Hold(KeyCode key) { InputInjector::PressKey(key); }
  FirstPersonController* player = nullptr;
  Transform* view = nullptr;
};

TEST_F(ControllerTest, CannotControlFreezesLookAndMovementUnderInput) {
  player->canControl = false;
  const Vec3 start = Position();
  const Quat bodyStart = player->transform()->rotation();
  const Quat viewStart = view->localRotation();
  Hold(KeyCode::W);
  Hold(KeyCode::D);
  player->SetMoveInput({0, 1});
  // Thirty frames of 40 pixels would turn the body by 180 degrees if any of it got through.
  for (int i = 0; i < 30; ++i) {
    InputInjector::MovePointerBy({40, 25});
    world.Step();
  }
  InputInjector::BeginTouch(1, {1800, 500});
  world.Step();
  InputInjector::MoveTouch(1, {1500, 700});
  world.Step();
  // Exact equality, because a frozen player must not even settle the last bit towards the floor.
  EXPECT_EQ(Position(), start);
  EXPECT_TRUE(math::SameRotation(player->transform()->rotation(), bodyStart));
  EXPECT_TRUE(math::SameRotation(view->localRotation(), viewStart));

  // The same input acts once control is back (a finger that landed meanwhile does not look).
  player->canControl = true;
  // The 200 pixels would give 30 degrees of yaw if the finger were adopted late. W is still held,
  // so walking resumes in the same frame.
  InputInjector::MoveTouch(1, {1700, 700});
  world.Step();
  EXPECT_NEAR(player->yaw(), 0.f, 1e-3f);
  EXPECT_GT(Position().z, start.z);
  InputInjector::EndTouch(1);
  world.Step();
  world.Step();
  // With the finger lifted the mouse looks again: 200 pixels times 0.15 is 30 degrees.
  InputInjector::MovePointerBy({200, 0});
  world.Step();
  EXPECT_NEAR(player->yaw(), 30.f, 1e-3f);
}

TEST_F(ControllerTest, StaysFrozenInTheAirWhileNotControlled) {
  player->canControl = false;
  // Control is taken away before the player is lifted, so no frame of falling slips in before the
  // freeze.
  player->transform()->SetPosition({0, 5, 0});
  world.RunFor(1.0);
  EXPECT_EQ(Position(), Vec3(0, 5, 0));
  player->canControl = true;
  world.RunFor(2.0);
  EXPECT_NEAR(Position().y, kStandY, 0.03f);
  EXPECT_TRUE(player->isGrounded());
}

TEST_F(ControllerTest, MouseTurnsTheBodyAndPitchesTheCameraWithinLimits) {
  InputInjector::MovePointerBy({100, 0});
  world.Step();
  EXPECT_NEAR(player->yaw(), 15.f, 1e-3f);
  EXPECT_NEAR(player->pitch(), 0.f, 1e-3f);
  InputInjector::MovePointerBy({0, 100});
  world.Step();
  EXPECT_NEAR(player->pitch(), -15.f, 1e-3f) << "pointer up looks up";
  EXPECT_GT(view->forward().y, 0.2f);
  // This asks for 750 degrees upwards, and the pitch stops at -80. The opposite move below must
  // stop at 80 and leave the yaw alone.
  InputInjector::MovePointerBy({0, 5000});
  world.Step();
  EXPECT_NEAR(player->pitch(), -80.f, 1e-3f);
  InputInjector::MovePointerBy({0, -20000});
  world.Step();
  EXPECT_NEAR(player->pitch(), 80.f, 1e-3f);
  EXPECT_NEAR(player->yaw(), 15.f, 1e-3f);

  player->dragToLook = true;
  InputInjector::MovePointerBy({100, 0});
  world.Step();
  EXPECT_NEAR(player->yaw(), 15.f, 1e-3f) << "no button held";
  InputInjector::PressPointer();
  // The press gets a frame of its own, so the motion that follows belongs to a button already
  // held.
  world.Step();
  InputInjector::MovePointerBy({100, 0});
  world.Step();
  EXPECT_NEAR(player->yaw(), 30.f, 1e-3f);
}

TEST_F(ControllerTest, AMouseDragLooksOnlyWhenItBeginsInTheView) {
  player->dragToLook = true;
  Input::SetPointerOverUiTest([](Vec2 p) { return p.y < 200; });
  InputInjector::MovePointer({960, 540});
  world.Step();
  // A click on a HUD button far from where the pointer was turns nothing.
  InputInjector::ClickPointer({1500, 100});
  world.Step();
  world.Step();
  EXPECT_NEAR(player->yaw(), 0.f, 1e-3f);
  // Nor does a press on the button that is dragged off it.
  InputInjector::PressPointer();
  world.Step();
  // The pointer goes from y 100 to 400, out of the UI band below 200. Where the press began
  // decides, not where the pointer is now; otherwise the yaw would be 15.
  InputInjector::MovePointerBy({100, 300});
  world.Step();
  EXPECT_NEAR(player->yaw(), 0.f, 1e-3f);
  InputInjector::ReleasePointer();
  world.Step();
  // A press in the view: the jump to it is no drag, moving while held is.
  InputInjector::MovePointer({600, 600});
  // Jump and press fall in the same frame. Counted as a drag, the jump would turn the view by many
  // degrees.
  InputInjector::PressPointer();
  world.Step();
  EXPECT_NEAR(player->yaw(), 0.f, 1e-3f);
  EXPECT_NEAR(player->pitch(), 0.f, 1e-3f);
  InputInjector::MovePointerBy({100, 0});
  world.Step();
  EXPECT_NEAR(player->yaw(), 15.f, 1e-3f);
}

TEST_F(ControllerTest, OnlyAFingerThatLandsOnTheRightHalfOutsideTheUiLooks) {
  Input::SetPointerOverUiTest([](Vec2 p) { return p.y > 1000; });
  InputInjector::BeginTouch(1, {400, 300});    // left half: the joystick's side
  InputInjector::BeginTouch(2, {1500, 1050});  // right half, over a button
  world.Step();
  InputInjector::MoveTouch(1, {700, 300});
  InputInjector::MoveTouch(2, {1700, 1050});
  world.Step();
  EXPECT_NEAR(player->yaw(), 0.f, 1e-3f);

  InputInjector::BeginTouch(3, {1500, 300});
  world.Step();
  // 200 pixels to the left is -30 degrees, which yaw() reports as 330, and 100 pixels down pitches
  // the view down by 15.
  InputInjector::MoveTouch(3, {1300, 200});
  world.Step();
  EXPECT_NEAR(player->yaw(), 330.f, 1e-3f);
  EXPECT_NEAR(player->pitch(), 15.f, 1e-3f);
  InputInjector::EndTouch(3);
  world.Step();
  // Finger 1 is still down, but it must not inherit the look role when finger 3 lifts.
  InputInjector::MoveTouch(1, {900, 300});
  world.Step();
  EXPECT_NEAR(player->yaw(), 330.f, 1e-3f) << "the look finger is gone";
}

TEST_F(ControllerTest, WalksAtItsSpeedAlongWhereItFaces) {
  // The direction is in units of walking speed, so it is multiplied by 3 m for the one second
  // walked. Half a stick gives 1.5 m. W with a full sideways stick adds up to length 1.414, is cut
  // back to 1, and gives 2.12 m on each axis.
  struct Case {
    const char* what;
    float yaw;
    KeyCode key;
    Vec2 stick;
    Vec3 direction;
  };
  const Case cases[] = {
      {"W forward", 0, KeyCode::W, {0, 0}, {0, 0, 1}},
      {"down arrow back", 0, KeyCode::DownArrow, {0, 0}, {0, 0, -1}},
      {"A left", 0, KeyCode::A, {0, 0}, {-1, 0, 0}},
      {"turned right, forward is +X", 90, KeyCode::UpArrow, {0, 0}, {1, 0, 0}},
      {"joystick half right", 0, KeyCode::None, {0.5f, 0}, {0.5f, 0, 0}},
      {"key and joystick together stay at walking speed",
       0,
       KeyCode::W,
       {1, 0},
       {0.70710678f, 0, 0.70710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->transform()->SetPositionAndRotation({0, kStandY + 0.02f, 0},
                                                math::Euler({0, c.yaw, 0}));
    player->SetMoveInput(c.stick);
    if (c.key != KeyCode::None) Hold(c.key);
    world.RunFor(1.0);
    const Vec3 moved = Position() - Vec3(0, kStandY, 0);
    EXPECT_NEAR(moved.x, c.direction.x * 3.f, 0.02f);
    EXPECT_NEAR(moved.z, c.direction.z * 3.f, 0.02f);
    EXPECT_NEAR(Position().y, kStandY, 0.03f);
    // Key and stick are both cleared and a frame is run, so that nothing held leaks into the next
    // case.
    if (c.key != KeyCode::None) InputInjector::ReleaseKey(c.key);
    player->SetMoveInput({0, 0});
    world.Step();
  }
}

TEST_F(ControllerTest, DoesNotWalkThroughAWallAndSlidesAlongIt) {
  MakeBox("wall", {0, 1.5f, 3}, {10, 3, 1});  // face at z 2.5
  const float stop = 2.5f - player->radius;
  Hold(KeyCode::W);
  // Three seconds would cover 9 m without the wall. The limit is checked in every frame, so a
  // player that enters the wall and is pushed out again fails too.
  for (int i = 0; i < 180; ++i) {
    world.Step();
    ASSERT_LE(Position().z, stop) << "frame " << i;
  }
  EXPECT_GT(Position().z, stop - 0.05f) << "it reached the wall";
  Hold(KeyCode::D);
  world.RunFor(1.0);
  // W is still held, so the move is diagonal: its sideways share is 2.12 m in a second, and 1.8
  // leaves room for loss at the wall.
  EXPECT_GT(Position().x, 1.8f) << "the sideways part of the move slides on";
  EXPECT_LE(Position().z, stop);
  EXPECT_NEAR(Position().y, kStandY, 0.03f);
}

TEST_F(ControllerTest, AFastWalkerDoesNotTunnelThroughAThinWall) {
  MakeBox("board", {0, 1, 2}, {10, 2, 0.1f});
  player->walkSpeed = 150.f;  // 2.5 m per frame
  Hold(KeyCode::W);
  world.RunFor(0.5);
  // The board's near face is at 2 - 0.05 = 1.95. The first frame's 2.5 m would carry the player
  // clean past it, so testing only the end position of a move would miss the hit.
  EXPECT_LE(Position().z, 1.95f - player->radius);
}

TEST_F(ControllerTest, TriggersDoNotBlockAndTheFloorEndsWhereItEnds) {
  // The trigger fills z 1.5 to 2.5 right across the path, so getting beyond z 10 proves it was
  // walked through.
  MakeBox("zone", {0, 1, 2}, {4, 2, 1})->isTrigger = true;
  MakeBox("ledge", {0, -0.5f, 30}, {2, 1, 2});  // a second floor far ahead, out of reach
  Hold(KeyCode::W);
  world.RunFor(5.0);
  EXPECT_GT(Position().z, 10.f);
  EXPECT_TRUE(player->isGrounded());
  // Eight seconds at 3 m/s is 24 m, beyond the edge at 20 but short of the ledge, which begins at
  // z 29. Ground that far ahead must not count as support.
  world.RunFor(3.0);  // past the floor's edge at z 20
  EXPECT_FALSE(player->isGrounded());
  EXPECT_LT(Position().y, -1.f);
}

TEST_F(ControllerTest, FallsToTheGroundAndStandsThere) {
  player->transform()->SetPosition({0, 6, 0});
  world.RunFor(0.3);
  EXPECT_FALSE(player->isGrounded());
  EXPECT_LT(Position().y, 6.f);
  world.RunFor(2.0);
  EXPECT_TRUE(player->isGrounded());
  EXPECT_NEAR(Position().y, kStandY, 0.03f);
  // Stricter than the tolerance above: resting slightly high is accepted, sinking below standing
  // height is not.
  EXPECT_GE(Position().y, kStandY);
}

TEST_F(ControllerTest, TheLockedMouseTurnsEvenlyByItsMotionAtThePlayersSettings) {
  struct Case {
    const char* name;
    LookSettings settings;
    bool invertY;
    float yawPerPixel;
    float pitchPerPixelUp;
  };
  // Pointer up looks up (negative pitch) unless inverted; the scene's and the player's inversion
  // cancel out.
  for (const Case c : {Case{"default", {1.f, false}, false, 0.15f, -0.15f},
                       Case{"twice as fast", {2.f, false}, false, 0.3f, -0.3f},
                       Case{"inverted by the player", {1.f, true}, false, 0.15f, 0.15f},
                       Case{"inverted twice", {0.5f, true}, true, 0.075f, -0.075f}}) {
    SCOPED_TRACE(c.name);
    // Body and camera are both turned back to zero, since the pitch below is compared as an
    // absolute angle.
    player->transform()->SetLocalRotation(Quat(1, 0, 0, 0));
    view->SetLocalRotation(Quat(1, 0, 0, 0));
    Look::SetSettings(c.settings);
    player->invertY = c.invertY;
    world.Step();
    ASSERT_TRUE(Cursor::locked());
    // The same 60 pixels, whole or split over frames of any size, turn by the same angle.
    for (const std::vector<float>& split :
         {std::vector<float>{60.f}, std::vector<float>{10.f, 20.f, 30.f},
          std::vector<float>(60, 1.f)}) {
      // Read afresh for each split because the yaw keeps growing. At default settings each split
      // adds 60 * 0.15 = 9 degrees; smoothing or acceleration by frame would make them differ.
      const float yaw = player->yaw();
      for (float step : split) {
        InputInjector::MovePointerBy({step, 0.f});
        world.Step();
      }
      EXPECT_NEAR(math::WrapAngle(player->yaw() - yaw), 60.f * c.yawPerPixel, 1e-3f);
    }
    InputInjector::MovePointerBy({0.f, 40.f});
    world.Step();
    EXPECT_NEAR(player->pitch(), 40.f * c.pitchPerPixelUp, 1e-3f);
    // An absolute jump of the pointer (to a button) is no motion of a locked mouse.
    const float yaw = player->yaw();
    InputInjector::MovePointer({1700.f, 100.f});
    world.Step();
    EXPECT_NEAR(player->yaw(), yaw, 1e-4f);
  }
  // The expected 0.5 is the scale left by the last case of the loop, so reordering the cases
  // changes what this check must expect.
  Look::SetSettings({0.f, false});
  EXPECT_FLOAT_EQ(Look::settings().sensitivityScale, 0.5f) << "a zero scale is refused";
}

TEST_F(ControllerTest, TheCursorIsLockedOnlyWhileThePlayerLooksWithIt) {
  EXPECT_TRUE(Cursor::locked());
  player->canControl = false;
  world.Step();
  EXPECT_FALSE(Cursor::locked());
  player->canControl = true;
  world.Step();
  EXPECT_TRUE(Cursor::locked());
  Time::timeScale = 0.f;
  world.Step();
  EXPECT_FALSE(Cursor::locked()) << "paused";
  // The time scale is static and is put back before the next check, so that the unlock below can
  // only come from dragToLook.
  Time::timeScale = 1.f;
  world.Step();
  player->dragToLook = true;
  world.Step();
  EXPECT_FALSE(Cursor::locked()) << "a drag looks with a free pointer";
  player->dragToLook = false;
  world.Step();
  EXPECT_TRUE(Cursor::locked());
  // No step follows: the lock must be released during deactivation itself, as an inactive
  // controller gets no later update to do it in.
  player->gameObject()->SetActive(false);
  EXPECT_FALSE(Cursor::locked()) << "a controller that goes releases what it took";
}

}  // namespace
}  // namespace engine::testing
