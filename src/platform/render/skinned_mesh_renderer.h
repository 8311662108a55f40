#pragma once
// SkinnedMeshRenderer: draws its own mesh with blend-shape weights (0..100 per shape). Weights
// come from a BlendShapeWeights component on the same object when there is one (by shape name),
// else from SetBlendShapeWeight. `rootBone` and `bones` name the skeleton the mesh hangs on; the
// IK solvers find their bones there.

#include <memory>
#include <vector>

#include "platform/render/mesh.h"
#include "platform/render/renderer.h"
#include "platform/scene/object.h"

namespace engine {

class Transform;

class SkinnedMeshRenderer final : public Renderer {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  Ref<Transform> rootBone;
  std::vector<Ref<Transform>> bones;

  float GetBlendShapeWeight(int index) const;
  void SetBlendShapeWeight(int index, float weight);

  /// The mesh as drawn this frame: the shared mesh, or a cached copy with the weights applied.
  const Mesh* BakedMesh();

  static void Reflect(Reflector<SkinnedMeshRenderer>& r);

 private:
  std::vector<float> CurrentWeights() const;
  std::vector<float> weights_;
  std::shared_ptr<Mesh> baked_;
  const Mesh* bakedFrom_ = nullptr;
  std::uint32_t bakedRevision_ = 0;
  std::vector<float> bakedWeights_;
};

}  // namespace engine
