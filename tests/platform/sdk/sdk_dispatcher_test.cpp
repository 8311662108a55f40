/*
 * Checks when and in what order the dispatcher runs posted callbacks. Each callback appends its
 * name to `ran`; the tests then advance the frame loop through `world` and compare the list with
 * the expected order.
 */
#include "platform/sdk/sdk_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/time.h"
#include "support/world.h"

namespace engine::sdk {
namespace {

using engine::testing::WorldTest;
using Order = std::vector<std::string>;

class SdkDispatcherTest : public WorldTest {
 protected:
  SdkDispatcher& dispatcher = SdkDispatcher::Get();
  Order ran;
  // The callback holds `this`, so it has to run or be cancelled before the fixture is destroyed.
  SdkDispatcher::Callback Note(std::string name) {
    return [this, name] { ran.push_back(name); };
  }
};

TEST_F(SdkDispatcherTest, CallbacksRunByDueTimeThenPostingOrderOnRealTime) {
  // Posted first but due last, so plain posting order would fail; "b" and "c" share a delay and
  // test the tie.
  dispatcher.PostAfter(1.0, Note("late"));
  dispatcher.PostAfter(0.5, Note("b"));
  dispatcher.PostAfter(0.5, Note("c"));
  dispatcher.Post(Note("now"));
  const auto cancelled = dispatcher.PostAfter(0.5, Note("cancelled"));
  EXPECT_TRUE(dispatcher.Cancel(cancelled));
  EXPECT_FALSE(dispatcher.Cancel(cancelled));
  EXPECT_TRUE(ran.empty()) << "nothing runs inside the posting call";

  world.Step();
  EXPECT_EQ(ran, Order{"now"});
  // Real time moves while the game clock is stopped.
  Time::timeScale = 0.f;
  world.RunFor(0.5);
  EXPECT_EQ(ran, (Order{"now", "b", "c"}));
  world.RunFor(0.5);
  Time::timeScale = 1.f;
  EXPECT_EQ(ran, (Order{"now", "b", "c", "late"}));
  EXPECT_EQ(dispatcher.pending(), 0u);
}

TEST_F(SdkDispatcherTest, WhatACallbackPostsWaitsForTheNextFrameAndWorkersMayPost) {
  dispatcher.Post([this] {
    ran.push_back("first");
    dispatcher.Post(Note("posted by first"));
  });
  std::thread worker([this] { dispatcher.Post(Note("from a worker")); });
  // Joining before the step fixes the order: the worker's post comes after "first" and is queued
  // before the frame runs.
  worker.join();
  world.Step();
  EXPECT_EQ(ran, (Order{"first", "from a worker"}));
  world.Step();
  EXPECT_EQ(ran, (Order{"first", "from a worker", "posted by first"}));
}

}  // namespace
}  // namespace engine::sdk
