/*
 * Sends its clip to the game manager's sound output when Play_ is called; an unset clip plays
 * nothing.
 */
#include "core/play_sound.h"

#include "activities/game_manager_sound.h"
#include "platform/content/type_registry.h"

void PlaySound::Play_() {
  if (clip) Saga::PlayOnGameManager(clip);
}

void PlaySound::Reflect(engine::Reflector<PlaySound>& r) {
  r.Field("clip", &PlaySound::clip);
  r.Method("Play_", &PlaySound::Play_);
}

ORCHARD_REGISTER_TYPE(PlaySound, "PlaySound")
