#pragma once
// AudioClip: samples in one format (32-bit float, interleaved, mono or stereo) at the clip's own
// rate. Asset prefix "sound":
//   content/sounds/<Name>.wav         any WAV that SDL2 reads (PCM 8/16/24/32, float, ADPCM, law)
//   content/sounds/<Name>.sound.json  a generated tone:
//     { "waveform": "sine" | "square" | "triangle" | "noise", "frequency": 440, "duration": 0.2,
//       "volume": 0.5, "sampleRate": 44100, "seed": 1 (noise),
//       "envelope": { "attack": 0.005, "decay": 0.05, "sustain": 0.7, "release": 0.05 },
//       "notes": [ { "frequency": 660, "duration": 0.1 }, ... ] (optional: a run of notes that
//                  replaces frequency and duration; each gets the envelope) }
// Files are outside input: WAVs over kMaxFileBytes or kMaxSeconds are refused.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/result.h"

namespace engine {

enum class Waveform { Sine, Square, Triangle, Noise };

/// Attack and decay from the start, release before the end; times in seconds, sustain 0..1.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.f;
  float sustain = 1.f;
  float release = 0.01f;
};

struct ToneSettings {
  Waveform waveform = Waveform::Sine;
  float frequency = 440.f;
  float duration = 0.2f;
  /// Peak amplitude, 0..1.
  float volume = 0.5f;
  Envelope envelope;
  int sampleRate = 44100;
  std::uint32_t seed = 1;
};

class AudioClip {
 public:
  static constexpr const char* kAssetPrefix = "sound";
  static constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;
  static constexpr double kMaxSeconds = 600.0;
  static constexpr int kMinSampleRate = 1000;
  static constexpr int kMaxSampleRate = 384000;

  std::string name;
  int sampleRate = 44100;
  /// 1 or 2; WAVs with more channels are mixed down to stereo.
  int channels = 1;
  /// frames() * channels values in -1..1.
  std::vector<float> samples;

  std::size_t frames() const { return channels > 0 ? samples.size() / channels : 0; }
  /// Seconds at pitch 1.
  double length() const { return sampleRate > 0 ? static_cast<double>(frames()) / sampleRate : 0; }

  /// Decodes a WAV file's bytes.
  static Result<std::shared_ptr<AudioClip>> FromWav(std::span<const std::uint8_t> bytes);
  /// One tone, or several played one after another (same rate).
  static Result<std::shared_ptr<AudioClip>> Tone(std::span<const ToneSettings> notes);
  static Result<std::shared_ptr<AudioClip>> Tone(const ToneSettings& tone) {
    return Tone(std::span<const ToneSettings>(&tone, 1));
  }
  /// A tone description (the .sound.json format); `label` names it in errors.
  static Result<std::shared_ptr<AudioClip>> Parse(std::string_view text, std::string_view label);
};

/// Loads content/sounds/<name>.wav or <name>.sound.json (what "sound:<name>" resolves to).
Result<std::shared_ptr<AudioClip>> LoadAudioClipAsset(std::string_view name);

}  // namespace engine
