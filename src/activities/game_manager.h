#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"
#include "platform/scene/registered_instance.h"

namespace engine {
template <class T>
class Reflector;
}

namespace Saga {

/// The activity framework's hub of a level scene.
class GameManager : public engine::Behaviour {
 public:
  /// The registered game manager, else the first one found (null when the scene has none).
  static GameManager* Instance();

  void Awake() override;

  /// Plays `clip` once on this object's own sound source, if it has one.
  void PlaySound(std::shared_ptr<engine::AudioClip> clip);

  static void Reflect(engine::Reflector<GameManager>& r);

 private:
  static inline engine::RegisteredInstance<GameManager> _Instance;
};

}  // namespace Saga
