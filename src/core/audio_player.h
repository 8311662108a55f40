#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/object.h"

/// The one-shot sound call of the clinic. Its output is the tools manager's shared source, taken
/// anew on every play so that a scene change finds the new one.
class AudioPlayer {
 public:
  AudioPlayer() = delete;

  static inline engine::Ref<engine::AudioSource> audioSource;

  static void setup_source();
  /// Plays `clip` once over whatever the output already plays. Null clip: nothing.
  static void PlayAudio(std::shared_ptr<engine::AudioClip> clip);
  /// Makes `clip` the output's only clip, stopping what it played. Null clip: a warning.
  static void PlayAudio_test(std::shared_ptr<engine::AudioClip> clip);
};
