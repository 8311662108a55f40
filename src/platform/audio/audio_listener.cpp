/*
 * Enrols a listener with the audio system while it is enabled. Enabling needs a current engine,
 * whereas disabling tolerates teardown, when the engine or its audio system may be gone.
 */
#include "platform/audio/audio_listener.h"

#include "platform/audio/audio_system.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"

namespace engine {

void AudioListener::OnEnable() { Engine::Current().System<AudioSystem>().AddListener(*this); }

void AudioListener::OnDisable() {
  if (!Engine::HasCurrent()) return;
  if (auto* s = Engine::Current().FindSystem<AudioSystem>()) s->RemoveListener(*this);
}

void AudioListener::Reflect(Reflector<AudioListener>&) {}

}  // namespace engine

ORCHARD_REGISTER_TYPE(engine::AudioListener, "AudioListener")
