#pragma once
// AudioSystem: owns the back end and ties sources to their voices. Each frame, after LateUpdate,
// it passes the listener and source settings to the mixer, lets the back end advance, and tells
// sources which voices ran out.

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/runtime/engine.h"
#include "platform/scene/math.h"

namespace engine {

class AudioListener;

enum class AudioBackendKind { Null, Sdl };

class AudioSystem final : public EngineSystem {
 public:
  static constexpr int kOrder = 300;

  AudioSystem();
  ~AudioSystem() override;

  /// The back end a new system opens. Starts as ORCHARD_AUDIO=sdl|null from the environment,
  /// else null (headless runs and tests); the desktop runner picks SDL. If the SDL device cannot
  /// open, the system warns once and uses the null back end.
  static void SetDefaultBackend(AudioBackendKind kind);
  static AudioBackendKind DefaultBackend();

  AudioBackend& backend() { return *backend_; }
  /// The null back end's history, or null while another back end plays.
  NullAudioBackend* nullBackend();
  /// Replaces the back end; whatever played on the old one stops.
  void UseBackend(std::unique_ptr<AudioBackend> backend);

  void AfterLateUpdate() override;

  // For AudioSource and AudioListener.
  VoiceId Start(AudioSource& source, std::shared_ptr<const AudioClip> clip,
                const VoiceParams& params, bool oneShot);
  void Stop(VoiceId voice);
  void Set(VoiceId voice, const VoiceParams& params) { backend_->mixer().Set(voice, params); }
  std::optional<double> Position(VoiceId voice) const;
  void Seek(VoiceId voice, double seconds) { backend_->mixer().Seek(voice, seconds); }
  /// The distance factor for a source at `position` (1 with no listener).
  float DistanceGain(const AudioSource& source) const;
  void AddListener(AudioListener& listener);
  void RemoveListener(AudioListener& listener);

 private:
  void StopAllVoices();

  std::unique_ptr<AudioBackend> backend_;
  std::unordered_map<VoiceId, Ref<AudioSource>> owners_;
  std::vector<Ref<AudioListener>> listeners_;
};

}  // namespace engine
