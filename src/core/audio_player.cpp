/*
 * Plays clips through the tools manager's audio source, fetched again for each play. PlayAudio
 * adds a one-shot, while PlayAudio_test takes the source over; neither plays anything without a
 * clip or a source.
 */
#include "core/audio_player.h"

#include "interaction/tools_manager_audio.h"
#include "platform/runtime/log.h"

using namespace engine;

void AudioPlayer::setup_source() { audioSource = ToolsManagerAudioSource(); }

void AudioPlayer::PlayAudio(std::shared_ptr<AudioClip> clip) {
  if (!clip) return;
  setup_source();
  // A scene without a sound output stays silent rather than failing the procedure that called.
  if (AudioSource* source = audioSource.Get()) source->PlayOneShot(std::move(clip));
}

void AudioPlayer::PlayAudio_test(std::shared_ptr<AudioClip> clip) {
  if (!clip) {
    Log::Warning("AudioPlayer: the AudioClip is missing. Please provide a valid AudioClip.");
    return;
  }
  // Comes after the null check, so a missing clip leaves audioSource untouched.
  setup_source();
  AudioSource* source = audioSource.Get();
  if (!source) return;
  if (source->isPlaying()) source->Stop();
  source->clip = std::move(clip);
  source->Play();
}
