// Facility systems take part in the frame's phases in their order, once each.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/world.h"

namespace {

// Two small systems write a line to this journal for each phase they take part in, and the test
// compares the journal after each of two steps. Systems are created by type, without arguments, so
// they reach the test's vector through this global, which must be set before the world steps.
std::vector<std::string>* gJournal = nullptr;

struct Early : engine::EngineSystem {
  static constexpr int kOrder = -10;
  void Poll() override { gJournal->push_back("early.poll"); }
  void EndFrame() override { gJournal->push_back("early.end"); }
};

struct Late : engine::EngineSystem {
  static constexpr int kOrder = 10;
  void Poll() override {
    gJournal->push_back("late.poll");
    // Creating a system that sorts before this one, mid-walk.
    engine::Engine::Current().System<Early>();
  }
  void AfterRoutines() override { gJournal->push_back("late.tweens"); }
  void Animate() override { gJournal->push_back("late.animate"); }
  void AfterLateUpdate() override { gJournal->push_back("late.render"); }
  void EndFrame() override { gJournal->push_back("late.end"); }
};

TEST(EngineSystems, SystemsRunOncePerPhaseInOrderEvenWhenCreatedMidWalk) {
  std::vector<std::string> journal;
  gJournal = &journal;
  engine::testing::World world;
  world.engine().System<Late>();
  world.Step();
  // Late creates Early during Poll, after Early's place in that phase has gone by. So Early misses
  // this Poll, Late is not polled twice, and Early joins in time for EndFrame, where its lower
  // kOrder puts it first.
  EXPECT_EQ(journal, (std::vector<std::string>{"late.poll", "late.tweens", "late.animate",
                                               "late.render", "early.end", "late.end"}));
  journal.clear();
  world.Step();
  // Late asks for Early again in this step and gets the existing one, so no line appears twice.
  EXPECT_EQ(journal,
            (std::vector<std::string>{"early.poll", "late.poll", "late.tweens", "late.animate",
                                      "late.render", "early.end", "late.end"}));
  EXPECT_EQ(&world.engine().System<Early>(), world.engine().FindSystem<Early>());
  gJournal = nullptr;
}

}  // namespace
