#pragma once
// CharacterPrefCheck: shows the chosen character's model (by "Character") and hides the others.

#include <vector>

#include "platform/content/type_registry.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/object.h"

class CharacterPrefCheck : public engine::Behaviour {
 public:
  /// Index = character number; scene-set.
  std::vector<engine::Ref<engine::GameObject>> Characters;

  void Awake() override;

  static void Reflect(engine::Reflector<CharacterPrefCheck>& r);
};
