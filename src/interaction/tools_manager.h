#pragma once

#include "core/scene_singleton.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// Owns the instruments the player takes, holds and throws; also the shared one-shot sound output.
class ToolsManager : public SceneSingleton<ToolsManager> {
 public:
  /// The shared output of AudioPlayer.
  engine::Ref<engine::AudioSource> Audio_source;

  static void Reflect(engine::Reflector<ToolsManager>& r);
};
