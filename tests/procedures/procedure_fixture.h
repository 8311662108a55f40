#pragma once
// Small worlds for the procedures: a hands animator of the given controller text, the clinic's
// shared sound output heard through the null back end.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/tools_manager.h"
#include "platform/anim/anim.h"
#include "platform/audio/audio.h"
#include "support/clips.h"
#include "support/world.h"

namespace procedures_testing {

inline std::shared_ptr<engine::AnimatorController> Controller(std::string_view text) {
  auto controller = engine::AnimatorController::Parse(text, "test");
  if (!controller) {
    ADD_FAILURE() << controller.error().message;
    return nullptr;
  }
  return controller.value();
}

inline std::shared_ptr<engine::AudioClip> Clip(double seconds = 0.5) {
  return engine::testing::Clip(seconds, 0.25f);
}

class ProcedureTest : public engine::testing::WorldTest {
 protected:
  engine::NullAudioBackend& voices() {
    engine::NullAudioBackend* n = world.engine().System<engine::AudioSystem>().nullBackend();
    if (!n) throw std::runtime_error("the tests expect the null back end");
    return *n;
  }
  /// How many times `clip` has started sounding.
  int TimesPlayed(const std::shared_ptr<engine::AudioClip>& clip) {
    int count = 0;
    for (const auto& record : voices().history()) count += record.clip.get() == clip.get();
    return count;
  }
  /// Lines at warning level or above, one per line, for failure messages.
  std::string Problems() const {
    std::string out;
    for (const auto& line : world.logs()) {
      if (line.level != engine::LogLevel::Info) out += line.text + "\n";
    }
    return out;
  }
  /// The one-shot output the clinic's sounds go through.
  void ClinicOutput() {
    auto* tools = world.Add<ToolsManager>("Tools");
    auto* out = tools->gameObject()->AddComponent<engine::AudioSource>();
    out->playOnAwake = false;
    tools->Audio_source = out;
  }
};

}  // namespace procedures_testing
