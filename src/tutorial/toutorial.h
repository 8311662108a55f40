#pragma once
// Toutorial: switches the intro camera on when the clinic opens on a fresh install. The intro
// camera is a virtual camera of the rig, so showing it takes the view and hiding it (the opening
// dialogue's end event) blends back to the player's eyes.

#include "platform/scene/behaviour.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"

namespace engine {
template <class T>
class Reflector;
}

namespace FP {
class UIManager;
}

class Toutorial : public engine::Behaviour {
 public:
  /// Not read by the game.
  bool Played_once = false;
  engine::Ref<engine::GameObject> Start_camera;
  engine::Ref<FP::UIManager> UI_manager;

  void Start() override;

  static void Reflect(engine::Reflector<Toutorial>& r);
};
