/*
 * Turns calls on a source into voices of the AudioSystem and remembers their ids. voices_ holds
 * every voice not yet forgotten, while main_ is the one begun by Play, or 0; one-shots are only in
 * the list. ParamsFor derives a voice's parameters from the current fields, and Play, Pause and
 * UnPause send them again when the paused state changes. Starting needs a current engine, but the
 * other calls do nothing to the audio system when there is none.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_system.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

AudioSystem* FindAudio() {
  return Engine::HasCurrent() ? Engine::Current().FindSystem<AudioSystem>() : nullptr;
}

// Clamps to 0..1; NaN and infinities become 0, which is silence.
float Unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f; }

}  // namespace

void AudioSource::Reflect(Reflector<AudioSource>& r) {
  r.Field("clip", &AudioSource::clip);
  r.Field("loop", &AudioSource::loop);
  r.Field("volume", &AudioSource::volume);
  r.Field("pitch", &AudioSource::pitch);
  r.Field("mute", &AudioSource::mute);
  r.Field("spatialBlend", &AudioSource::spatialBlend);
  r.Field("playOnAwake", &AudioSource::playOnAwake);
  r.Field("ignoreListenerPause", &AudioSource::ignoreListenerPause);
  r.Field("minDistance", &AudioSource::minDistance);
  r.Field("maxDistance", &AudioSource::maxDistance);
  r.Method("Play", &AudioSource::Play);
  r.Method("Stop", &AudioSource::Stop);
  r.Method("Pause", &AudioSource::Pause);
  r.Method("UnPause", &AudioSource::UnPause);
}

// The gains multiply: volume 0.5, scale 0.5 and distance gain 0.8 give 0.2. One-shots ignore
// `loop`, so they end by themselves.
VoiceParams AudioSource::ParamsFor(const Voice& voice, float distanceGain) const {
  VoiceParams p;
  p.gain = mute ? 0.f : Unit(volume) * Unit(voice.volumeScale) * distanceGain;
  p.pitch = std::isfinite(pitch) ? pitch : 1.f;
  p.loop = !voice.oneShot && loop;
  p.paused = paused_;
  p.ignoreListenerPause = ignoreListenerPause;
  return p;
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on \"{}\": cannot play while disabled", gameObject()->name);
    return;
  }
  AudioSystem& audio = Engine::Current().System<AudioSystem>();
  // Only the previous main voice is replaced; one-shots keep sounding.
  if (main_ != 0) {
    audio.Stop(main_);
    Forget(main_);
  }
  paused_ = false;
  // Runs before the clip check, so Play resumes paused one-shots even when there is no clip to
  // start.
  for (const Voice& v : voices_) audio.Set(v.id, ParamsFor(v, audio.DistanceGain(*this)));
  if (!clip) return;
  Voice voice{0, 1.f, false};
  voice.id = audio.Start(*this, clip, ParamsFor(voice, audio.DistanceGain(*this)), false);
  // Id 0 means nothing was started, so there is no voice to record.
  if (voice.id == 0) return;
  main_ = voice.id;
  voices_.push_back(voice);
}

// Leaves main_ alone, so time and SetTime do not see one-shots. One started while the source is
// paused begins paused, since ParamsFor passes paused_ on.
void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> oneShot, float volumeScale) {
  if (!oneShot) {
    Log::Warning("AudioSource on \"{}\": PlayOneShot without a clip", gameObject()->name);
    return;
  }
  if (!isActiveAndEnabled()) {
    Log::Warning("AudioSource on \"{}\": cannot play while disabled", gameObject()->name);
    return;
  }
  AudioSystem& audio = Engine::Current().System<AudioSystem>();
  Voice voice{0, volumeScale, true};
  voice.id =
      audio.Start(*this, std::move(oneShot), ParamsFor(voice, audio.DistanceGain(*this)), true);
  if (voice.id != 0) voices_.push_back(voice);
}

void AudioSource::Stop() {
  paused_ = false;
  AudioSystem* audio = FindAudio();
  // The list is taken out and main_ cleared before any voice is stopped, so the loop works on its
  // own copy and the source already counts as silent.
  const auto voices = std::move(voices_);
  voices_.clear();
  main_ = 0;
  if (!audio) return;
  for (const Voice& v : voices) audio->Stop(v.id);
}

void AudioSource::Pause() {
  if (paused_) return;
  paused_ = true;
  if (AudioSystem* audio = FindAudio()) {
    for (const Voice& v : voices_) audio->Set(v.id, ParamsFor(v, audio->DistanceGain(*this)));
  }
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  if (AudioSystem* audio = FindAudio()) {
    for (const Voice& v : voices_) audio->Set(v.id, ParamsFor(v, audio->DistanceGain(*this)));
  }
}

// Relies on Forget being called for ended voices: an id left in the list counts as playing.
bool AudioSource::isPlaying() const { return !paused_ && !voices_.empty(); }

float AudioSource::time() const {
  AudioSystem* audio = FindAudio();
  if (!audio || main_ == 0) return 0.f;
  return static_cast<float>(audio->Position(main_).value_or(0.0));
}

void AudioSource::SetTime(float seconds) {
  if (AudioSystem* audio = FindAudio(); audio && main_ != 0) audio->Seek(main_, seconds);
}

void AudioSource::Forget(VoiceId id) {
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
  if (main_ == id) main_ = 0;
}

void AudioSource::OnEnable() {
  if (playOnAwake && !awakePlayed_) {
    // Set once and never cleared here, so enabling the source again does not replay the clip.
    awakePlayed_ = true;
    Play();
  }
}

void AudioSource::OnDisable() { Stop(); }

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::AudioSource, "AudioSource")
