/*
 * Registers the fields of a scene table entry by name.
 */
#include "shell/scene_data.h"

void SceneData::Reflect(engine::Reflector<SceneData>& r) {
  r.Field("Index", &SceneData::Index);
  r.Field("SceneName", &SceneData::SceneName);
}

ORCHARD_REGISTER_TYPE(SceneData, "SceneData")
