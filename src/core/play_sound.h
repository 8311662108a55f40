#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/scene/behaviour.h"

namespace engine {
template <class T>
class Reflector;
}

/// A scene-event hook that plays its clip through the level's game manager.
class PlaySound : public engine::Behaviour {
 public:
  std::shared_ptr<engine::AudioClip> clip;

  void Play_();

  static void Reflect(engine::Reflector<PlaySound>& r);
};
