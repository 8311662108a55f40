#pragma once
// SceneData: one entry of the level scene table.

#include <string>

#include "platform/content/type_registry.h"

struct SceneData {
  int Index = 0;
  std::string SceneName;

  static void Reflect(engine::Reflector<SceneData>& r);
};
