// The light shared-instance base: found or created on demand, silent, registered on creation.

#include "core/scene_singleton.h"

#include <gtest/gtest.h>

#include "platform/scene/destroy.h"
#include "platform/scene/scene.h"
#include "support/world.h"

namespace {

using engine::testing::WorldTest;

// Checks a shared instance that tolerates duplicates: a read returns the registered component,
// otherwise finds one that exists, otherwise creates one on a bare object. Components register
// themselves when they are created, so a read is not needed first, and a new instance can take
// over once the registered one is gone. Board carries a field with a known default, and LateBoard
// overrides the creation hook to check that it can pass the call on.
class Board : public SceneSingleton<Board> {
 public:
  int rows = 7;
};

class LateBoard : public SceneSingleton<LateBoard> {
 public:
  bool ownAwakeRan = false;
  void Awake() override {
    // The base hook does the registering, so an override has to call it.
    SceneSingleton<LateBoard>::Awake();
    ownAwakeRan = true;
  }
};

TEST_F(WorldTest, SceneSingletonCreatesABareUnnamedObjectOnceAndStaysQuiet) {
  Board* first = Board::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->gameObject()->name, "New Game Object");
  EXPECT_EQ(first->rows, 7) << "only constructor defaults";
  EXPECT_EQ(Board::Instance(), first);
  world.Step();
  EXPECT_EQ(Board::Instance(), first);
  EXPECT_NE(first->gameObject()->scene()->name(), engine::kPersistentSceneName);
  EXPECT_TRUE(world.logs().empty());
}

TEST_F(WorldTest, SceneSingletonKeepsTheFirstCreatedOfTwoAndLeavesTheOtherAlone) {
  Board* first = world.Add<Board>("First");
  Board* second = world.Add<Board>("Second");
  EXPECT_EQ(Board::Instance(), first);
  world.Step();
  EXPECT_EQ(Board::Instance(), first);
  EXPECT_TRUE(second->isActiveAndEnabled()) << "the duplicate stays alive";

  // Once the registered one is gone, the next read finds the one that is left.
  engine::Destroy(first->gameObject());
  world.Step();
  EXPECT_EQ(Board::Instance(), second);
}

// The dormant board is added first, but its Awake waits until the object is activated, so the
// other one registers before it. Waking up later must not push the registered one out.
TEST_F(WorldTest, SceneSingletonRegistersOnCreationBeforeAnyRead) {
  engine::GameObject* go = world.Create("Board");
  go->SetActive(false);
  Board* dormant = go->AddComponent<Board>();
  Board* awake = world.Add<Board>("Awake");
  go->SetActive(true);
  EXPECT_EQ(Board::Instance(), awake) << "registered by its creation hook, not by the search";
  EXPECT_NE(Board::Instance(), dormant);
}

TEST_F(WorldTest, SceneSingletonAwakeOverrideThatCallsTheBaseRegisters) {
  LateBoard* board = world.Add<LateBoard>("Late");
  EXPECT_TRUE(board->ownAwakeRan);
  world.Add<LateBoard>("Other");
  EXPECT_EQ(LateBoard::Instance(), board);
}

TEST_F(WorldTest, SceneSingletonFindsOrCreatesAfresh_AfterItsSceneIsGone) {
  Board* old = world.Add<Board>("Old");
  EXPECT_EQ(Board::Instance(), old);
  // Loading Boot destroys the old board, so the next read must not hand out the stored pointer.
  ASSERT_TRUE(world.LoadScene("Boot"));
  Board* fresh = Board::Instance();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->gameObject()->scene()->name(), "Boot");
  EXPECT_EQ(Board::Instance(), fresh);
}

}  // namespace
