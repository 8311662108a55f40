// libFuzzer target for animation clips and animator controllers. Beyond not crashing: a refused
// file says why, and a clip's events come sorted by time.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_engine.h"
#include "platform/anim/anim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (auto clip = engine::AnimationClip::Parse(text, "fuzz.clip.json", error)) {
    for (std::size_t i = 1; i < clip->events.size(); ++i) {
      if (clip->events[i].time < clip->events[i - 1].time) __builtin_trap();
    }
  } else if (error.empty()) {
    __builtin_trap();
  }
  error.clear();
  if (!engine::AnimatorController::Parse(text, "fuzz.controller.json", error) && error.empty()) {
    __builtin_trap();
  }
  return 0;
}
