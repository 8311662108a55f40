#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"

namespace engine {
template <class T>
class Reflector;
}

/// The persistent sound output behind the named sound hooks; the first one created stays for the
/// rest of the run.
class SoundManager : public engine::Behaviour {
 public:
  engine::Ref<engine::AudioSource> audioSource;

  /// The registered sound manager; null when none was ever created or it is gone.
  /// Never searched for: only a sound manager's own creation registers it.
  static SoundManager* Instance() { return instance_.Registered(); }

  void Awake() override;
  /// Plays a non-null clip once on `audioSource`.
  void PlaySound(std::shared_ptr<engine::AudioClip> clip);

  static void Reflect(engine::Reflector<SoundManager>& r);

 private:
  static inline engine::RegisteredInstance<SoundManager> instance_;
};
