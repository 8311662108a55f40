// libFuzzer target for sounds: WAV bytes and .sound.json tone descriptions. Beyond not crashing:
// a clip has whole frames of finite samples in -1..1, within the length limit.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_engine.h"
#include "platform/audio/audio_clip.h"

namespace {

void Check(const engine::AudioClip& clip) {
  if (clip.channels < 1 || clip.channels > 2 || clip.samples.size() % clip.channels != 0) {
    __builtin_trap();
  }
  const double seconds = static_cast<double>(clip.samples.size() / clip.channels) / clip.sampleRate;
  if (seconds > engine::AudioClip::kMaxSeconds + 1) __builtin_trap();
  for (float s : clip.samples) {
    if (!std::isfinite(s) || s < -1.f || s > 1.f) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine();
  using engine::AudioClip;
  if (auto clip = AudioClip::FromWav(std::span(data, size))) Check(*clip.value());
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto clip = AudioClip::Parse(text, "fuzz.sound.json")) Check(*clip.value());
  return 0;
}
