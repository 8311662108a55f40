#pragma once
// SdkDevTools: the developer's keys for the SDK stand-ins, on an object kept for the whole run.
// F2 toggles the mediation debugger. F3 shows the MAX test ads (a top-centre banner and an
// interstitial), F4 the LevelPlay ones (the smart banner at the top and a rewarded video),
// through the stand-ins' public calls, initialising the SDK first with a demo key when needed.
// The keys work with injected input too, so headless runs and tests can press them.

#include <string>

#include "platform/scene/behaviour.h"

namespace engine::sdk {

class SdkDevTools final : public Behaviour {
 public:
  /// Creates the tools once per engine; `demo` ("max" or "levelplay") starts that demo at once.
  static SdkDevTools* Install(const std::string& demo = {});

  void RunMaxDemo();
  void RunLevelPlayDemo();

  void Update() override;

 private:
  void ConnectMax();
  void ConnectLevelPlay();
  bool maxConnected_ = false;
  bool levelPlayConnected_ = false;
};

}  // namespace engine::sdk
