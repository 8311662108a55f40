#pragma once
// Shared pieces of the sound tests: a world whose audio runs on the null back end, clips with
// known samples, and a WAV writer for decode tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "support/world.h"

namespace audio_test {

/// A mono clip holding `value` in every sample: mixed output shows the applied gain directly.
inline std::shared_ptr<engine::AudioClip> Constant(double seconds, float value = 0.8f,
                                                   int rate = 48000) {
  auto clip = std::make_shared<engine::AudioClip>();
  clip->sampleRate = rate;
  clip->channels = 1;
  clip->samples.assign(static_cast<std::size_t>(seconds * rate + 0.5), value);
  return clip;
}

class AudioTest : public engine::testing::WorldTest {
 protected:
  engine::AudioSystem& audio() { return world.engine().System<engine::AudioSystem>(); }
  engine::NullAudioBackend& null() {
    engine::NullAudioBackend* n = audio().nullBackend();
    if (!n) throw std::runtime_error("the tests expect the null back end");
    return *n;
  }
  engine::Mixer& mixer() { return audio().backend().mixer(); }
  double clock() { return mixer().clock(); }
  engine::AudioSource* Source(const std::string& name = "Speaker") {
    auto* s = world.Add<engine::AudioSource>(name);
    s->playOnAwake = false;
    return s;
  }
  /// The clips sounding now, in start order.
  std::vector<const engine::AudioClip*> Sounding() {
    std::vector<const engine::AudioClip*> out;
    for (const auto* r : null().Playing()) out.push_back(r->clip.get());
    return out;
  }
  /// Peak of `frames` frames mixed now (the null back end's mixer can be pumped like a device).
  float MixPeak(std::size_t frames = 256) {
    std::vector<float> buf(frames * 2);
    mixer().Mix(buf.data(), frames);
    float peak = 0;
    for (float s : buf) peak = std::max(peak, std::abs(s));
    return peak;
  }
};

struct WavFormat {
  std::uint16_t tag = 1;  // 1 PCM, 3 float
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
};

inline void Put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

/// A canonical RIFF/WAVE file around `data`; `dataSize` overrides the declared data length.
inline std::vector<std::uint8_t> Wav(const WavFormat& f, const std::vector<std::uint8_t>& data,
                                     std::int64_t dataSize = -1) {
  std::vector<std::uint8_t> b;
  const auto declared =
      dataSize < 0 ? static_cast<std::uint32_t>(data.size()) : static_cast<std::uint32_t>(dataSize);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Put32(b, 36 + static_cast<std::uint32_t>(data.size()));
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(b, 16);
  Put16(b, f.tag);
  Put16(b, f.channels);
  Put32(b, f.rate);
  Put32(b, f.rate * f.channels * f.bits / 8);
  Put16(b, static_cast<std::uint16_t>(f.channels * f.bits / 8));
  Put16(b, f.bits);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put32(b, declared);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

inline std::vector<std::uint8_t> Pcm16(const std::vector<std::int16_t>& samples) {
  std::vector<std::uint8_t> b;
  for (std::int16_t s : samples) Put16(b, static_cast<std::uint16_t>(s));
  return b;
}

}  // namespace audio_test
