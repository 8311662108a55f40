#pragma once
// Mixer: the voices that sound now and the code that sums them into a device buffer. Shared by
// every back end: a device thread calls Mix, the null back end calls Advance once per frame.
// Every method may be called from any thread; one mutex guards the voice list, and a device
// buffer is mixed under it in one go.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace engine {

class AudioClip;

/// 0 is no voice.
using VoiceId = std::uint32_t;

struct VoiceParams {
  /// Linear; the listener volume is applied on top.
  float gain = 1.f;
  /// Playback speed, 0..3 (0 holds the voice where it is).
  float pitch = 1.f;
  bool loop = false;
  bool paused = false;
  /// Keeps playing while the listener is paused (menu sounds).
  bool ignoreListenerPause = false;
};

struct VoiceEnd {
  VoiceId id = 0;
  /// Mixer clock when the voice went silent.
  double time = 0;
  /// It played to its end (rather than being stopped).
  bool ranOut = true;
};

class Mixer {
 public:
  static constexpr std::size_t kMaxVoices = 256;
  static constexpr float kMaxPitch = 3.f;

  explicit Mixer(int sampleRate = 48000, int channels = 2);
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  /// The output format; set it before the device starts pulling.
  void SetFormat(int sampleRate, int channels);
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }

  /// 0 when the clip is empty or every voice is taken.
  VoiceId Start(std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
  /// When and how the voice went silent; empty when it is gone already.
  std::optional<VoiceEnd> Stop(VoiceId id);
  void StopAll();
  void Set(VoiceId id, const VoiceParams& params);
  /// Seconds into the clip; empty once the voice is stopped or has ended.
  std::optional<double> Position(VoiceId id) const;
  void Seek(VoiceId id, double seconds);
  void SetListener(float gain, bool paused);

  /// Writes `frames` frames of interleaved output (overwriting) and moves the voices on.
  void Mix(float* out, std::size_t frames);
  /// Moves the voices on by `seconds` without producing samples.
  void Advance(double seconds);
  /// Seconds of output produced or skipped so far.
  double clock() const;
  /// Voices that ran out since the last call; they are dropped from the mixer here, so their
  /// clips are released on the caller's thread rather than the device's.
  std::vector<VoiceEnd> TakeEnded();
  std::size_t voiceCount() const;

 private:
  struct Voice {
    VoiceId id = 0;
    std::shared_ptr<const AudioClip> clip;
    const float* data = nullptr;
    std::size_t frames = 0;
    int channels = 1;
    double rate = 0;
    double position = 0;  // in clip frames
    VoiceParams params;
    bool ended = false;
    double endTime = 0;
  };

  Voice* Find(VoiceId id);
  const Voice* Find(VoiceId id) const;
  bool Runs(const Voice& v) const;
  double ClockLocked() const;
  /// Returns the frame within `out` where the voice ended (or `frames`).
  std::size_t MixVoice(Voice& v, float* out, std::size_t frames, float gain);

  mutable std::mutex mutex_;
  int sampleRate_;
  int channels_;
  std::vector<Voice> voices_;
  VoiceId nextId_ = 1;
  float listenerGain_ = 1.f;
  bool listenerPaused_ = false;
  std::uint64_t framesDone_ = 0;
  double secondsAdvanced_ = 0;
};

}  // namespace engine
