#pragma once
// The fixture of the mediation SDK stand-in tests: a predictable simulated network (every load
// fills after 0.5 s, shows never fail, close after 5 s, reward after 10 s), a phone-sized screen
// and a log of the callbacks in the order they arrived, each checked to come from the frame loop.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/ad_network_simulator.h"
#include "platform/view/screen.h"
#include "support/world.h"

namespace engine::sdk::testing {

class SdkTest : public engine::testing::WorldTest {
 protected:
  static constexpr double kLatency = 0.5;
  static constexpr double kCloseDelay = 5.0;
  static constexpr double kRewardSeconds = 10.0;

  SdkTest() {
    Screen::SetResolution(1600, 900);
    Screen::SetDpi(320.f);  // two pixels per unit; 450 units tall: a phone
    AdNetworkConfig c = AdNetworkConfig::Defaults();
    for (NetworkProfile& n : c.networks) {
      n.initSeconds = kLatency;
      for (FormatProfile& f : n.formats) {
        f.fillRate = 1.0;
        f.latencyMin = f.latencyMax = kLatency;
        f.showFailRate = 0.0;
        f.closeDelay = kCloseDelay;
        f.rewardSeconds = kRewardSeconds;
        f.revenue = {{"US", 0.01}, {"*", 0.002}};
        f.revenueJitter = 0.0;
      }
    }
    config = c;
    sim().Configure(c, 1);
  }

  AdNetworkSimulator& sim() { return AdNetworkSimulator::Get(); }

  /// A callback handler that records `name` and checks where it runs.
  void Record(const std::string& name) {
    EXPECT_EQ(std::this_thread::get_id(), mainThread) << name << " off the main thread";
    EXPECT_FALSE(inCall) << name << " ran inside the SDK call that caused it";
    events.push_back(name);
  }
  /// Runs an SDK call the way game code does, noting that callbacks must not run inside it.
  template <class F>
  void Call(F&& f) {
    inCall = true;
    f();
    inCall = false;
  }
  std::vector<std::string> TakeEvents() { return std::exchange(events, {}); }

  AdNetworkConfig config;
  std::vector<std::string> events;
  bool inCall = false;
  std::thread::id mainThread = std::this_thread::get_id();
};

}  // namespace engine::sdk::testing
