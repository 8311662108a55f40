/*
 * Picks the mesh to draw: the shared asset while every blend weight is zero, otherwise a private
 * copy with the blended vertices. CurrentWeights settles the weights, and BakedMesh applies them
 * and caches the result. A BlendShapeWeights component, when found, overrides the weights stored
 * here, so SetBlendShapeWeight writes to both.
 */
#include "platform/render/skinned_mesh_renderer.h"

#include "platform/anim/anim.h"
#include "platform/content/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"

namespace engine {

ORCHARD_REGISTER_TYPE(SkinnedMeshRenderer, "SkinnedMeshRenderer")

void SkinnedMeshRenderer::Reflect(Reflector<SkinnedMeshRenderer>& r) {
  r.Base<Renderer>();
  r.Field("sharedMesh", &SkinnedMeshRenderer::sharedMesh);
  r.Field("rootBone", &SkinnedMeshRenderer::rootBone);
  r.Field("bones", &SkinnedMeshRenderer::bones);
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
  const auto w = CurrentWeights();
  return index >= 0 && static_cast<std::size_t>(index) < w.size()
             ? w[static_cast<std::size_t>(index)]
             : 0.f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float weight) {
  if (index < 0) return;
  const auto i = static_cast<std::size_t>(index);
  // Growing on demand lets a weight be set before the mesh is assigned.
  if (weights_.size() <= i) weights_.resize(i + 1, 0.f);
  weights_[i] = weight;
  if (auto* shared = GetComponent<BlendShapeWeights>();
      shared && sharedMesh && i < sharedMesh->blendShapes.size()) {
    shared->SetWeight(sharedMesh->blendShapes[i].name, weight);
  }
}

std::vector<float> SkinnedMeshRenderer::CurrentWeights() const {
  std::vector<float> w = weights_;
  if (!sharedMesh) return w;
  // One weight per shape: missing ones become 0 and surplus ones are cut from the copy, not from
  // weights_.
  w.resize(sharedMesh->blendShapes.size(), 0.f);
  if (auto* shared = GetComponent<BlendShapeWeights>()) {
    for (std::size_t i = 0; i < w.size(); ++i) {
      w[i] = shared->GetWeight(sharedMesh->blendShapes[i].name);
    }
  }
  return w;
}

const Mesh* SkinnedMeshRenderer::BakedMesh() {
  if (!sharedMesh) return nullptr;
  if (sharedMesh->blendShapes.empty()) return sharedMesh.get();
  std::vector<float> w = CurrentWeights();
  bool any = false;
  for (float x : w) any = any || x != 0.f;
  if (!any) return sharedMesh.get();
  // The bake is reused only if source, revision and every weight match exactly.
  if (baked_ && bakedFrom_ == sharedMesh.get() && bakedRevision_ == sharedMesh->revision &&
      bakedWeights_ == w) {
    return baked_.get();
  }
  if (!baked_) baked_ = std::make_shared<Mesh>();
  // Assigning the asset overwrites both values, so they are read first. The copy keeps its own GPU
  // handle, and its revision steps on from its last value, 3 to 4 say, whatever the asset's is.
  const std::uint32_t revision = baked_->revision + 1;
  const std::uint32_t handle = baked_->gpuHandle;
  *baked_ = *sharedMesh;
  baked_->gpuHandle = handle;
  baked_->blendShapes.clear();
  baked_->vertices = sharedMesh->BlendedVertices(w);
  // Must follow the new vertices, from which normals and bounds are derived.
  baked_->RecalculateNormals();
  baked_->RecalculateBounds();
  baked_->revision = revision;
  bakedFrom_ = sharedMesh.get();
  bakedRevision_ = sharedMesh->revision;
  bakedWeights_ = std::move(w);
  return baked_.get();
}

}  // namespace engine
