#pragma once
// TextureStatus: parts whose paintable textures start switched off.

#include <vector>

#include "core/scene_singleton.h"
#include "platform/scene/game_object.h"

namespace engine {
template <class T>
class Reflector;
}

class TextureStatus : public SceneSingleton<TextureStatus> {
 public:
  std::vector<engine::Ref<engine::GameObject>> meshes;

  void Start() override;

  static void Reflect(engine::Reflector<TextureStatus>& r);
};
