/*
 * Gives a level scene one reachable object for one-shot sounds: the manager registers itself in
 * Awake, and PlayOnGameManager finds it through Instance and hands over the clip.
 */
#include "activities/game_manager.h"

#include "activities/game_manager_sound.h"
#include "platform/audio/audio_source.h"
#include "platform/content/type_registry.h"
#include "platform/runtime/engine.h"
#include "platform/scene/game_object.h"

using namespace engine;

namespace Saga {

GameManager* GameManager::Instance() { return _Instance.Lookup(); }

void GameManager::Awake() { _Instance.Register(*this); }

void GameManager::PlaySound(std::shared_ptr<AudioClip> clip) {
  if (!clip) return;
  // The source is looked up on each call, so one added after Awake is used too.
  if (AudioSource* source = gameObject()->GetComponent<AudioSource>()) {
    source->PlayOneShot(std::move(clip));
  }
}

void GameManager::Reflect(Reflector<GameManager>&) {}

void PlayOnGameManager(std::shared_ptr<AudioClip> clip) {
  if (GameManager* gm = GameManager::Instance()) gm->PlaySound(std::move(clip));
}

}  // namespace Saga

ORCHARD_REGISTER_TYPE(Saga::GameManager, "Saga::GameManager")
