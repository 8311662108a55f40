#pragma once
// The ad orchestration on a headless world: Adds, the ad timer, AddsCalling, the loading prompt,
// an ad panel carrying PauseOnShow, the two test adapters over the simulator, and a tally of the
// analytics events reported since the fixture began.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ads/ad_loading_prompt.h"
#include "ads/add_ids.h"
#include "ads/adds.h"
#include "ads/adds_calling.h"
#include "ads/ads_manager.h"
#include "ads/pause_on_show.h"
#include "ads/vireo_timer.h"
#include "platform/net/game_server.h"
#include "shell/settings_keys.h"
#include "simulated_adapters.h"
#include "support/world.h"

namespace ads_test {

/// Analytics events reported from now on.
class EventTally {
 public:
  int operator[](const std::string& event) const {
    const auto it = base_.find(event);
    return AdsManager::AnalyticsReports(event) - (it == base_.end() ? 0 : it->second);
  }
  void Reset() {
    for (const char* e : kEvents) base_[e] = AdsManager::AnalyticsReports(e);
  }
  EventTally() { Reset(); }

 private:
  static constexpr const char* kEvents[] = {
      AddsCalling::kImpressionEvent, AddsCalling::kRewardEvent, AddsCalling::kInhouseShownEvent,
      AddsCalling::kSkippedByTimerEvent, VireoAds::VireoTimer::kTimerAdEvent};
  std::map<std::string, int> base_;
};

class AdsTest : public engine::testing::WorldTest {
 protected:
  void SetUp() override {
    Adds::KeepLogOn(true);
    Adds::AdmobAppId = AddsCalling::TestAppId;
    AddIds::AdsMissCount = 0;
    SettingsKeys::kShow_Ads.Set(1);
    adds = world.Add<Adds>("Adds");
    timer = world.Add<VireoAds::VireoTimer>("VireoTimer");
    calling = world.Add<AddsCalling>("AddsCalling");
    engine::GameObject* promptObject = world.Create("AdLoadingPrompt");
    panel = world.Create("Panel", promptObject->transform());
    panel->SetActive(false);
    prompt = promptObject->AddComponent<AdLoadingPrompt>();
    prompt->Panel = panel;
    adPanel = world.Create("AdPanel");
    adPanel->SetActive(false);
    adPanel->AddComponent<PauseOnShow>();
    world.Step();
  }
  void TearDown() override {
    Adds::KeepLogOn(false);
    Adds::AdmobAppId.clear();
    AddIds::Reset();
    engine::GameServer::Reset();
  }

  /// Both test adapters, their SDKs started and one ad of each format loaded where they fill.
  void StartAdapters(double maxFill, double levelPlayFill) {
    ConfigureSimulator(maxFill, levelPlayFill);
    max = std::make_unique<SimulatedMaxAdapter>();
    levelPlay = std::make_unique<SimulatedLevelPlayAdapter>();
    world.RunFor(2 * kLoadSeconds + 0.1);
    events.Reset();
  }

  /// Closes the ad on screen once it allows it, as the player would.
  void CloseShownAd() {
    ASSERT_NE(ShownAd(), nullptr);
    world.RunFor(kCloseDelay + 0.05);
    ASSERT_TRUE(ShownAd()->Close());
    world.RunFor(kReloadSeconds + 0.1);
  }

  bool ErrorLogged() const {
    for (const auto& line : world.logs()) {
      if (line.level == engine::LogLevel::Error) return true;
    }
    return false;
  }

  Adds* adds = nullptr;
  VireoAds::VireoTimer* timer = nullptr;
  AddsCalling* calling = nullptr;
  AdLoadingPrompt* prompt = nullptr;
  engine::GameObject* panel = nullptr;    // the loading prompt's
  engine::GameObject* adPanel = nullptr;  // an ad's own panel
  std::unique_ptr<SimulatedMaxAdapter> max;
  std::unique_ptr<SimulatedLevelPlayAdapter> levelPlay;
  EventTally events;
};

}  // namespace ads_test
