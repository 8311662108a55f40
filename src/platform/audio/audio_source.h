#pragma once
// AudioSource: plays clips from a game object. Play replaces what the source plays; PlayOneShot
// adds an overlapping voice. Voices advance with real (unscaled) time, like a device: timeScale
// does not slow them, a pause (the source's or the listener's) holds them.

#include <memory>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/scene/behaviour.h"

namespace engine {

class AudioClip;
class AudioSystem;
template <class T>
class Reflector;

class AudioSource : public Behaviour {
 public:
  std::shared_ptr<AudioClip> clip;
  bool loop = false;
  /// 0..1.
  float volume = 1.f;
  /// Playback speed, 0..3.
  float pitch = 1.f;
  /// Silences the source; its voices keep advancing.
  bool mute = false;
  /// 0: plain (2D) sound; 1: fully attenuated by distance to the listener.
  float spatialBlend = 0.f;
  /// Plays `clip` when the source is enabled for the first time.
  bool playOnAwake = true;
  bool ignoreListenerPause = false;
  /// Distance attenuation (when spatialBlend > 0): full volume within minDistance, then
  /// minDistance / distance, no quieter than at maxDistance.
  float minDistance = 1.f;
  float maxDistance = 500.f;

  /// Starts `clip` from the beginning, stopping what Play started before (one-shots go on).
  void Play();
  /// Stops every voice of this source, one-shots included.
  void Stop();
  void Pause();
  void UnPause();
  /// Plays `oneShot` once over whatever else sounds, at volume x volumeScale.
  void PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale = 1.f);

  /// A voice of this source (the Play one or a one-shot) is sounding and not paused.
  bool isPlaying() const;
  /// Seconds into the clip started by Play; 0 when it is not playing.
  float time() const;
  void SetTime(float seconds);

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(Reflector<AudioSource>& r);

 private:
  friend class AudioSystem;
  struct Voice {
    VoiceId id = 0;
    float volumeScale = 1.f;
    bool oneShot = false;
  };

  VoiceParams ParamsFor(const Voice& voice, float distanceGain) const;
  void Forget(VoiceId id);

  std::vector<Voice> voices_;
  VoiceId main_ = 0;
  bool paused_ = false;
  bool awakePlayed_ = false;
};

}  // namespace engine
