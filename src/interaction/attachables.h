#pragma once

#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// The marks a patient shows: where to cut, anger, and the hearts of the tap reaction.
class Attachables : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Cut_Decal;
  engine::Ref<engine::GameObject> Angry_symbol;
  std::vector<engine::Ref<engine::GameObject>> Hearts;

  void Heart(bool L);

  static void Reflect(engine::Reflector<Attachables>& r);
};
