/*
 * Guards a single scene table that survives scene changes, and looks scenes up by position.
 */
#include "shell/scene_data_handler.h"

#include "platform/runtime/engine.h"
#include "platform/scene/destroy.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

using namespace engine;

SceneDataHandler* SceneDataHandler::Instance() {
  // A found one stays unregistered: only Initialized registers, as it also keeps it.
  return instance_.RegisteredOrFound();
}

void SceneDataHandler::Initialized() {
  if (!instance_.Register(*this)) {
    Destroy(gameObject());
    // Returning here keeps a rejected duplicate from being marked to survive scene loads.
    return;
  }
  DontDestroyOnLoad(gameObject());
}

const std::string* SceneDataHandler::SceneOf(int index) const {
  // With three entries, 0 to 2 are found, while -1 and 3 give null. The entry's own Index is not
  // consulted.
  if (index < 0 || index >= static_cast<int>(scenesData.size())) return nullptr;
  return &scenesData[static_cast<std::size_t>(index)].SceneName;
}

void SceneDataHandler::Reflect(Reflector<SceneDataHandler>& r) {
  r.Field("scenesData", &SceneDataHandler::scenesData);
}

ORCHARD_REGISTER_TYPE(SceneDataHandler, "SceneDataHandler")
