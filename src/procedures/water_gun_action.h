#pragma once

#include "clinic/action.h"
#include "clinic/game_manager.h"
#include "clinic/ui_manager.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

/// The water gun's hand procedure. Washing runs from the gun's own beam, so the subtask button
/// has nothing to do while the gun is held.
class Water_Gun_action : public FP::Action {
 public:
  void Act() override {}

  engine::Ref<FP::GameManager> gm;
  engine::Ref<FP::UIManager> Um;

  static void Reflect(engine::Reflector<Water_Gun_action>& r);
};
