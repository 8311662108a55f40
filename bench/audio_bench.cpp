// Mixing cost: 32 looping voices into one 1024-frame stereo buffer, against a plain loop that
// sums the same samples with the same gains. The closing summary gives ns per voice per buffer
// and the ratio to that baseline from this same run.

#include <benchmark/benchmark.h>

#include "bench_report.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/audio/audio_clip.h"
#include "platform/audio/mixer.h"

namespace {

constexpr int kVoices = 32;
constexpr std::size_t kFrames = 1024;
constexpr int kRate = 48000;

std::vector<std::shared_ptr<engine::AudioClip>> MakeClips(int channels) {
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  for (int v = 0; v < kVoices; ++v) {
    engine::ToneSettings t;
    t.frequency = 200.f + 37.f * static_cast<float>(v);
    t.duration = 1.f + 0.01f * static_cast<float>(v);  // lengths differ, so wraps differ
    t.sampleRate = kRate;
    auto clip = engine::AudioClip::Tone(t).value();
    if (channels == 2) {
      std::vector<float> stereo;
      for (float s : clip->samples) stereo.insert(stereo.end(), {s, -s});
      clip->samples = std::move(stereo);
      clip->channels = 2;
    }
    clips.push_back(clip);
  }
  return clips;
}

float Gain(int v) { return 0.02f + 0.001f * static_cast<float>(v); }

// The baseline: each voice's next 1024 mono samples, times its gain, added to both channels,
// split where the clip wraps so that the inner loop stays plain.
void BM_PlainSum(benchmark::State& state) {
  const auto clips = MakeClips(1);
  std::vector<std::size_t> pos(kVoices, 0);
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    std::fill(out.begin(), out.end(), 0.f);
    for (int v = 0; v < kVoices; ++v) {
      const auto& s = clips[v]->samples;
      const float g = Gain(v);
      std::size_t p = pos[v];
      for (std::size_t k = 0; k < kFrames;) {
        const std::size_t n = std::min(kFrames - k, s.size() - p);
        for (std::size_t j = 0; j < n; ++j, ++k) {
          const float x = s[p + j] * g;
          out[2 * k] += x;
          out[2 * k + 1] += x;
        }
        p = (p + n) % s.size();
      }
      pos[v] = p;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlainSum);

void MixBuffers(benchmark::State& state, int channels, float pitch) {
  const auto clips = MakeClips(channels);
  engine::Mixer mixer(kRate, 2);
  for (int v = 0; v < kVoices; ++v) {
    mixer.Start(clips[v], {.gain = Gain(v), .pitch = pitch, .loop = true});
  }
  std::vector<float> out(kFrames * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_Mixer(benchmark::State& state) { MixBuffers(state, 1, 1.f); }
BENCHMARK(BM_Mixer);

// Every voice resampled (pitch 1.1): the interpolating path.
void BM_MixerPitched(benchmark::State& state) { MixBuffers(state, 1, 1.1f); }
BENCHMARK(BM_MixerPitched);

void BM_MixerStereoClips(benchmark::State& state) { MixBuffers(state, 2, 1.f); }
BENCHMARK(BM_MixerStereoClips);

// ---------------------------------------------------------------------------------------------
// Summary from the same run
// ---------------------------------------------------------------------------------------------

using bench::CapturingReporter;
using bench::Result;

void PrintSummary(const CapturingReporter& rep) {
  auto find = [&](const char* name) { return rep.NsOf(name); };
  const double plain = find("BM_PlainSum");
  std::printf("\nSummary (%d voices, %zu-frame stereo buffer; ns per voice per buffer)\n", kVoices,
              kFrames);
  for (const char* name : {"BM_PlainSum", "BM_Mixer", "BM_MixerPitched", "BM_MixerStereoClips"}) {
    const double v = find(name);
    if (v < 0) continue;
    std::printf("%-22s %9.1f ns", name, v / kVoices);
    if (plain > 0) std::printf("   x%.2f of the plain sum", v / plain);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) { return bench::RunWithSummary(argc, argv, PrintSummary); }
