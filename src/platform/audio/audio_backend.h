#pragma once
// Audio back ends: where the mixer's output goes. The SDL2 back end feeds the default device
// from its own thread; the null back end advances the voices with the frame's real time and
// keeps a history of every voice, so tests and headless runs can tell what sounds.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/audio/mixer.h"
#include "platform/scene/object.h"

namespace engine {

class AudioClip;
class AudioSource;

struct VoiceRecord {
  VoiceId voice = 0;
  std::shared_ptr<const AudioClip> clip;
  Ref<AudioSource> source;
  bool loop = false;
  bool oneShot = false;
  /// Mixer clock (real seconds of audio) when it started and when it stopped or ran out.
  double startTime = 0;
  std::optional<double> endTime;
  /// Ended by Stop, a replacing Play or the source going away, rather than by running out.
  bool stopped = false;

  bool playing() const { return !endTime.has_value(); }
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;

  virtual std::string_view name() const = 0;
  /// Once per frame with the frame's unscaled seconds; a device that pulls samples ignores it.
  virtual void Update(double unscaledSeconds) = 0;
  virtual void OnVoiceStarted(const VoiceRecord&) {}
  virtual void OnVoiceEnded(VoiceId, double /*time*/, bool /*stopped*/) {}

  Mixer& mixer() { return mixer_; }
  const Mixer& mixer() const { return mixer_; }

 protected:
  AudioBackend() = default;
  Mixer mixer_;
};

}  // namespace engine
