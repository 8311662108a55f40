/*
 * Makes the first sound manager to wake the shared instance and keeps its object across scene
 * changes. PlaySound then plays one-shots on its source, and stays silent without a clip or a
 * source.
 */
#include "core/sound_manager.h"

#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

using namespace engine;

void SoundManager::Awake() {
  // A later duplicate is left alone, neither registered nor destroyed.
  if (!instance_.Register(*this)) return;
  DontDestroyOnLoad(gameObject());
}

void SoundManager::PlaySound(std::shared_ptr<AudioClip> clip) {
  if (!clip) return;
  if (AudioSource* source = audioSource.Get()) source->PlayOneShot(std::move(clip));
}

void SoundManager::Reflect(Reflector<SoundManager>& r) {
  r.Field("audioSource", &SoundManager::audioSource);
}

ORCHARD_REGISTER_TYPE(SoundManager, "SoundManager")
