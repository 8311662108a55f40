/*
 * Gives a part its own paintable copy of a material's picture on the first Surface call, puts that
 * copy into the material and builds the surface map over it. Later calls return the same surface.
 */
#include "platform/paint/paintable_texture.h"

#include "platform/content/type_registry.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/render/skinned_mesh_renderer.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine {

PaintSurface* PaintableTexture::Surface() {
  if (surface_) return surface_.get();
  // Set before the checks, so a failed lookup is remembered: callers get an empty surface, not
  // null, and later calls neither retry nor repeat the warning.
  surface_ = std::make_unique<PaintSurface>();
  Renderer* renderer = gameObject()->GetComponent<Renderer>();
  std::shared_ptr<Mesh> mesh;
  // The skinned mesh wins when the object also has a MeshFilter.
  if (auto* skinned = gameObject()->GetComponent<SkinnedMeshRenderer>()) {
    mesh = skinned->sharedMesh;
  } else if (auto* filter = gameObject()->GetComponent<MeshFilter>()) {
    mesh = filter->mesh;
  }
  if (!renderer || !mesh || materialIndex < 0) return surface_.get();
  const auto& materials = renderer->materials();
  if (static_cast<std::size_t>(materialIndex) >= materials.size()) return surface_.get();
  Material& material = *materials[static_cast<std::size_t>(materialIndex)];
  std::shared_ptr<Texture> source = material.GetTexture(slot);
  if (!source || source->pixels.empty()) {
    Log::Warning("PaintableTexture: " + gameObject()->name + " has no picture in " + slot);
    return surface_.get();
  }
  // The asset stays untouched: this part paints its own copy.
  auto copy = std::make_shared<Texture>();
  copy->name = source->name + " (painted)";
  copy->width = source->width;
  copy->height = source->height;
  copy->pixels = source->pixels;
  // Material and surface must hold the same copy, or paint would land in a picture the material
  // doesn't use.
  material.SetTexture(slot, copy);
  *surface_ = PaintSurface::Build(*mesh, copy);
  return surface_.get();
}

void PaintableTexture::Reflect(Reflector<PaintableTexture>& r) {
  r.Field("slot", &PaintableTexture::slot);
  r.Field("materialIndex", &PaintableTexture::materialIndex);
}

ORCHARD_REGISTER_TYPE(PaintableTexture, "PaintableTexture")

}  // namespace engine
