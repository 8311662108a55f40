#pragma once
// MeshFilter: the mesh a MeshRenderer on the same object draws.

#include <memory>

#include "platform/render/mesh.h"
#include "platform/scene/component.h"

namespace engine {

template <class T>
class Reflector;

class MeshFilter final : public Component {
 public:
  /// Shared with every other user of the asset; edit a copy.
  std::shared_ptr<Mesh> mesh;

  static void Reflect(Reflector<MeshFilter>& r);
};

}  // namespace engine
