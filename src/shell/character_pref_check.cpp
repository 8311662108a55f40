/*
 * Reads the stored character index once on Awake, hides the listed models, then moves the matching
 * one to the front of its siblings and activates it.
 */
#include "shell/character_pref_check.h"

#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "shell/settings_keys.h"

using namespace engine;

void CharacterPrefCheck::Awake() {
  const int index = SettingsKeys::kCharacter.Get();
  for (const Ref<GameObject>& model : Characters) {
    if (GameObject* go = model.Get()) go->SetActive(false);
  }
  // The stored index may not fit this list: with 3 models, -1 and 3 both give null, as does an
  // empty slot, and the models then stay hidden.
  GameObject* chosen = index >= 0 && index < static_cast<int>(Characters.size())
                           ? Characters[static_cast<std::size_t>(index)].Get()
                           : nullptr;
  if (!chosen) {
    Log::Warning("No character model for \"Character\" {}", index);
    return;
  }
  chosen->transform()->SetAsFirstSibling();
  chosen->SetActive(true);
}

void CharacterPrefCheck::Reflect(Reflector<CharacterPrefCheck>& r) {
  r.Field("Characters", &CharacterPrefCheck::Characters);
}

ORCHARD_REGISTER_TYPE(CharacterPrefCheck, "CharacterPrefCheck")
