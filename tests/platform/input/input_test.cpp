/*
 * Injects keys, pointer moves and touches through InputInjector, steps the world, and checks what
 * scripts would read from Input in that frame. Injected events wait in a queue until a step polls
 * them. When an event cannot share a frame with a change already made, it and everything queued
 * behind it wait for a later step, so order is kept. That is why most tests inject, step and read
 * in turn, with one step for each frame they expect. The last cases check that touches drive the
 * mouse, that everything can be released at once, and that the state ends with its World.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "support/world.h"

namespace engine::testing {
namespace {

// One key's answers in one frame. The held flag is a level, while down and up are edges that last
// only for the frame of the change: a press frame reads held and down together, a release frame
// reads up alone.
struct KeyState {
  bool held, down, up;
  friend bool operator==(const KeyState&, const KeyState&) = default;
};

KeyState Key(KeyCode k) { return {Input::GetKey(k), Input::GetKeyDown(k), Input::GetKeyUp(k)}; }

// Words make a failed comparison readable. {true, true, false} becomes "held down " with its
// trailing space, and no flags at all give no text, which is what the check on S expects.
std::string Describe(KeyState s) {
  return std::string(s.held ? "held " : "") + (s.down ? "down " : "") + (s.up ? "up" : "");
}

TEST_F(WorldTest, KeysChangeAtTheNextPollAndStayDownOrUpForOneFrame) {
  struct Frame {
    const char* what;
    std::function<void()> inject;
    KeyState w;
  };
  // The rows run in order on one world, so each expectation depends on the state the earlier rows
  // left behind. The rows that inject nothing check that an edge ends by itself after one step. A
  // tap queues press and release together but needs two rows, because both change W.
  const Frame frames[] = {
      {"nothing injected", [] {}, {false, false, false}},
      {"press", [] { InputInjector::PressKey(KeyCode::W); }, {true, true, false}},
      {"still held", [] {}, {true, false, false}},
      {"a repeated press changes nothing",
       [] { InputInjector::PressKey(KeyCode::W); },
       {true, false, false}},
      {"release", [] { InputInjector::ReleaseKey(KeyCode::W); }, {false, false, true}},
      {"released", [] {}, {false, false, false}},
      {"a stray release changes nothing",
       [] { InputInjector::ReleaseKey(KeyCode::W); },
       {false, false, false}},
      {"tap: the press first", [] { InputInjector::TapKey(KeyCode::W); }, {true, true, false}},
      {"tap: the release one frame later", [] {}, {false, false, true}},
      {"after the tap", [] {}, {false, false, false}},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    f.inject();
    world.Step();
    EXPECT_EQ(Describe(Key(KeyCode::W)), Describe(f.w));
    // Nothing is ever injected for S, so this catches an event that reaches the wrong key.
    EXPECT_EQ(Describe(Key(KeyCode::S)), "");
  }
  // Neither value was injected, and asking about them must simply answer false.
  EXPECT_FALSE(Input::GetKey(KeyCode::None));
  EXPECT_FALSE(Input::GetKey(KeyCode::Count));
}

TEST_F(WorldTest, QueuedEventsKeepTheirOrderAcrossFrames) {
  InputInjector::PressKey(KeyCode::W);
  InputInjector::PressKey(KeyCode::A);
  InputInjector::ReleaseKey(KeyCode::W);
  InputInjector::PressKey(KeyCode::Space);
  world.Step();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
  // W changed already; the events from its release on wait, Space included.
  EXPECT_FALSE(Input::GetKey(KeyCode::Space));
  world.Step();
  // The release of W and the press of Space change different keys, so one step can take both.
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  EXPECT_TRUE(Input::GetKey(KeyCode::A));
  // A is still held from the step before, but its down edge has ended.
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::A));
}

// Records what Update sees, and injects from inside the frame when asked.
class KeyWatcher : public Behaviour {
 public:
  void Update() override {
    // Recording comes before injecting, so the entry for the injecting frame shows only what the
    // poll before this Update delivered.
    seen.push_back(Input::GetKeyDown(KeyCode::Space));
    if (injectNow) {
      InputInjector::PressKey(KeyCode::Space);
      injectNow = false;
    }
  }
  std::vector<bool> seen;
  bool injectNow = false;
};

TEST_F(WorldTest, UpdateSeesADownExactlyOnceEvenWhenInjectedMidFrame) {
  auto* watcher = world.Add<KeyWatcher>("watcher");
  world.Step();
  watcher->injectNow = true;
  world.Step();  // injected during this frame's Update: not this frame
  world.Step();
  world.Step();
  // One entry per step: idle, injecting, pressed, still held. Space is never released, so the last
  // false comes from the edge ending and not from the key going up.
  EXPECT_EQ(watcher->seen, (std::vector<bool>{false, false, true, false}));
}

TEST_F(WorldTest, MousePositionDeltaAndButtons) {
  InputInjector::MovePointer({100, 200});
  world.Step();
  EXPECT_EQ(Input::mousePosition(), Vec3(100, 200, 0));
  // The pointer starts at the origin, so the first delta equals the new position.
  EXPECT_EQ(Input::mouseDelta(), Vec2(100, 200));
  world.Step();
  EXPECT_EQ(Input::mouseDelta(), Vec2(0, 0));

  // A relative and an absolute move mix in one frame: (100, 200) goes to (105, 197), then to (110,
  // 190). The two motions, (5, -3) and (5, -7), sum to the (10, -10) expected below.
  InputInjector::MovePointerBy({5, -3});
  InputInjector::MovePointer({110, 190});
  world.Step();
  EXPECT_EQ(Input::mousePosition(), Vec3(110, 190, 0));
  EXPECT_EQ(Input::mouseDelta(), Vec2(10, -10)) << "moves within a frame add up";

  // A click: moved before the press, released a frame later; a move after the press waits too,
  // so the press happens where the pointer was.
  InputInjector::ClickPointer({300, 40});
  InputInjector::MovePointer({310, 40});
  world.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft));
  EXPECT_TRUE(Input::GetMouseButton(kMouseLeft));
  EXPECT_EQ(Input::mousePosition(), Vec3(300, 40, 0));
  EXPECT_FALSE(Input::GetMouseButton(kMouseRight));
  world.Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(kMouseLeft));
  EXPECT_FALSE(Input::GetMouseButton(kMouseLeft));
  // The move to (310, 40) is still queued behind the release, so it only shows after the next
  // step.
  EXPECT_EQ(Input::mousePosition(), Vec3(300, 40, 0));
  world.Step();
  EXPECT_FALSE(Input::GetMouseButtonUp(kMouseLeft));
  EXPECT_EQ(Input::mousePosition(), Vec3(310, 40, 0));
  EXPECT_FALSE(Input::GetMouseButton(7));
}

// The touch fields the table below compares. The defaulted equality lets whole vectors be
// compared, so an extra, missing or reordered touch fails too.
struct TouchView {
  int fingerId;
  TouchPhase phase;
  Vec2 position;
  Vec2 delta;
  friend bool operator==(const TouchView&, const TouchView&) = default;
};

// Copies this frame's touches in index order. Call it after a step and before the next one, since
// phases and deltas hold for a single frame.
std::vector<TouchView> Touches() {
  std::vector<TouchView> out;
  for (int i = 0; i < Input::touchCount(); ++i) {
    const Touch t = Input::GetTouch(i);
    out.push_back({t.fingerId, t.phase, t.position, t.deltaPosition});
  }
  return out;
}

TEST_F(WorldTest, TouchesGoThroughTheirPhases) {
  using P = TouchPhase;
  struct Frame {
    const char* what;
    std::function<void()> inject;
    std::vector<TouchView> touches;
  };
  // Each row continues from the one before. An ended or cancelled touch stays listed for the frame
  // that reports it and is gone after the next step. The delta covers one frame only: moves from
  // (10, 10) to (15, 12) and (20, 20) give a single Moved with delta (10, 10).
  const Frame frames[] = {
      {"begin",
       [] {
         InputInjector::BeginTouch(3, {10, 10});
       },
       {{3, P::Began, {10, 10}, {0, 0}}}},
      {"held still", [] {}, {{3, P::Stationary, {10, 10}, {0, 0}}}},
      {"two moves in one frame",
       [] {
         InputInjector::MoveTouch(3, {15, 12});
         InputInjector::MoveTouch(3, {20, 20});
       },
       {{3, P::Moved, {20, 20}, {10, 10}}}},
      {"a second finger while the first ends",
       [] {
         // Different fingers can change in the same step. Finger 7 is injected first, yet finger 3
         // stays ahead of it in the list because it landed earlier.
         InputInjector::BeginTouch(7, {500, 500});
         InputInjector::EndTouch(3);
       },
       {{3, P::Ended, {20, 20}, {0, 0}}, {7, P::Began, {500, 500}, {0, 0}}}},
      {"the ended touch is gone", [] {}, {{7, P::Stationary, {500, 500}, {0, 0}}}},
      {"cancel", [] { InputInjector::CancelTouch(7); }, {{7, P::Canceled, {500, 500}, {0, 0}}}},
      {"none left", [] {}, {}},
      {"begin, move and end queued at once",
       [] {
         // Began needs a frame of its own, but the move and the end can share the next one. The
         // Ended touch then carries the move's delta of (4, 0), so a quick swipe keeps its motion.
         InputInjector::BeginTouch(1, {0, 0});
         InputInjector::MoveTouch(1, {4, 0});
         InputInjector::EndTouch(1);
       },
       {{1, P::Began, {0, 0}, {0, 0}}}},
      {"the move waited a frame, and the end came with it", [] {}, {{1, P::Ended, {4, 0}, {4, 0}}}},
      {"finished", [] {}, {}},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    f.inject();
    world.Step();
    EXPECT_EQ(Touches(), f.touches);
  }
}

TEST_F(WorldTest, TouchEventsThatDoNotFitAreDroppedWithAWarning) {
  InputInjector::MoveTouch(4, {1, 1});
  InputInjector::EndTouch(4);
  world.Step();
  EXPECT_EQ(Input::touchCount(), 0);
  // Each dropped event logs its own warning, hence two for the move and the end.
  EXPECT_EQ(world.CountLogged("Input: finger 4 is not down"), 2);

  InputInjector::BeginTouch(2, {1, 1});
  world.Step();
  InputInjector::BeginTouch(2, {9, 9});
  world.Step();
  EXPECT_TRUE(world.Logged("Input: finger 2 is already down"));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(1, 1));

  // Valid indexes run from 0 to touchCount() - 1, so with one finger down index 1 is already
  // outside. The call warns and still returns a touch that can be read.
  const Touch none = Input::GetTouch(1);
  EXPECT_TRUE(world.Logged("Input.GetTouch: index 1 out of range (1 touches)"));
  EXPECT_EQ(none.fingerId, 0);
}

TEST_F(WorldTest, ThePrimaryTouchDrivesTheMouseAndThePrimaryHelpers) {
  InputInjector::BeginTouch(1, {100, 100});
  world.Step();
  EXPECT_TRUE(Input::PrimaryTouchDown());
  EXPECT_TRUE(Input::PrimaryTouchHeld());
  EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft));
  EXPECT_EQ(Input::mousePosition(), Vec3(100, 100, 0));
  EXPECT_EQ(Input::mouseDelta(), Vec2(0, 0)) << "a touch landing is a jump, not a motion";

  InputInjector::BeginTouch(2, {900, 900});
  // The begin and the move of finger 2 need two steps, so the mouse is checked again after the
  // second one.
  InputInjector::MoveTouch(2, {950, 900});
  world.Step();
  // Finger 1 landed a frame ago, so its down edge is over, and the landing of finger 2 does not
  // raise a new one.
  EXPECT_FALSE(Input::PrimaryTouchDown());
  EXPECT_EQ(Input::PrimaryTouchPosition(), Vec2(100, 100));
  world.Step();
  EXPECT_EQ(Input::mousePosition(), Vec3(100, 100, 0)) << "other fingers leave the mouse alone";

  InputInjector::MoveTouch(1, {110, 100});
  world.Step();
  EXPECT_EQ(Input::mouseDelta(), Vec2(10, 0));
  EXPECT_EQ(Input::PrimaryTouchPosition(), Vec2(110, 100));

  InputInjector::EndTouch(1);
  world.Step();
  EXPECT_TRUE(Input::PrimaryTouchReleased());
  EXPECT_FALSE(Input::PrimaryTouchHeld());
  EXPECT_TRUE(Input::GetMouseButtonUp(kMouseLeft));

  world.Step();
  // Finger 2 is still down, which makes this the case where another touch could wrongly take over
  // as primary.
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_FALSE(Input::PrimaryTouchHeld()) << "a later finger does not become primary";
  EXPECT_FALSE(Input::PrimaryTouchReleased());
}

TEST_F(WorldTest, WithoutMouseSimulationTouchesLeaveTheMouseAlone) {
  Input::SetSimulateMouseWithTouches(false);
  InputInjector::BeginTouch(1, {100, 100});
  world.Step();
  EXPECT_TRUE(Input::PrimaryTouchDown());
  EXPECT_FALSE(Input::GetMouseButton(kMouseLeft));
  EXPECT_EQ(Input::mousePosition(), Vec3(0, 0, 0));

  // With simulation off the ending touch does not change the left button, so the end and the
  // click's press fit into the same step.
  InputInjector::EndTouch(1);
  InputInjector::ClickPointer({5, 5});
  world.Step();
  EXPECT_TRUE(Input::PrimaryTouchReleased());
  EXPECT_TRUE(Input::GetMouseButtonDown(kMouseLeft)) << "touch and mouse are separate channels";
  // This step delivers the click's release. The ended touch has left the list, so the helper now
  // answers from the mouse.
  world.Step();
  EXPECT_TRUE(Input::PrimaryTouchReleased()) << "with no touch, the primary pointer is the mouse";
}

TEST_F(WorldTest, ReleaseAllLetsGoOfEverything) {
  InputInjector::PressKey(KeyCode::LeftShift);
  InputInjector::PressPointer(kMouseRight);
  InputInjector::BeginTouch(5, {1, 1});
  world.Step();
  world.Step();  // the touch presses the simulated button, so it waited for the right button
  ASSERT_EQ(Input::touchCount(), 1);
  // The release waits for the next poll like other injected input. The touch is reported as
  // Canceled, not Ended, and stays listed for that one frame.
  InputInjector::ReleaseAll();
  world.Step();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftShift));
  EXPECT_TRUE(Input::GetMouseButtonUp(kMouseRight));
  EXPECT_TRUE(Input::GetMouseButtonUp(kMouseLeft)) << "the simulated button of the touch";
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
  EXPECT_FALSE(Input::anyKey());
  world.Step();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::anyKeyDown());
}

TEST_F(WorldTest, NothingInjectedReadsReleased) {
  world.Step();
  EXPECT_FALSE(Input::anyKey());
  EXPECT_FALSE(Input::PrimaryTouchHeld());
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_EQ(Input::mousePosition(), Vec3(0, 0, 0));
  // No UI test function was installed here, so no point counts as over the UI.
  EXPECT_FALSE(Input::IsPointerOverUi({0, 0}));
}

// A plain TEST, because it needs two worlds one after the other. The inner scope destroys the
// first while R is still held and the tablet profile is active, so leftovers would show in the
// second.
TEST(InputEngineTest, InputStateBelongsToItsEngine) {
  {
    World first;
    InputInjector::PressKey(KeyCode::R);
    Screen::ApplyProfile("tablet");
    first.Step();
    // Without proof that R was really held, the false read in the second world would mean nothing.
    ASSERT_TRUE(Input::GetKey(KeyCode::R));
  }
  World second;
  second.Step();
  EXPECT_FALSE(Input::GetKey(KeyCode::R));
  EXPECT_EQ(Screen::profileName(), "desktop");
}

}  // namespace
}  // namespace engine::testing
