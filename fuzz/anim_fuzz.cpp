// libFuzzer target for animation clips and animator controllers. Beyond not crashing: a refused
// file says why, and a clip's events come sorted by time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_engine.h"
#include "fuzz_target.h"
#include "platform/anim/anim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto clip = engine::AnimationClip::Parse(text, "fuzz.clip.json")) {
    const auto& events = clip.value()->events;
    for (std::size_t i = 1; i < events.size(); ++i) {
      if (events[i].time < events[i - 1].time) __builtin_trap();
    }
  } else if (clip.error().message.empty()) {
    __builtin_trap();
  }
  auto controller = engine::AnimatorController::Parse(text, "fuzz.controller.json");
  if (!controller && controller.error().message.empty()) __builtin_trap();
  return 0;
}
