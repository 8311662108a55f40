/*
 * Hands out a renderer's materials either shared or as private copies. material() and materials()
 * go through OwnAt, which fills a slot with a copy and records its address in own_, so later calls
 * can tell the slot is already private.
 */
#include "platform/render/renderer.h"

#include "platform/content/type_registry.h"

namespace engine {

ORCHARD_REGISTER_TYPE(Renderer, "Renderer")
ORCHARD_REGISTER_TYPE(MeshRenderer, "MeshRenderer")

void Renderer::Reflect(Reflector<Renderer>& r) {
  r.Field("enabled", &Renderer::enabled);
  r.Field("materials", &Renderer::sharedMaterials);
}

void MeshRenderer::Reflect(Reflector<MeshRenderer>& r) { r.Base<Renderer>(); }

std::shared_ptr<Material> Renderer::sharedMaterial() const {
  return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (sharedMaterials.empty()) {
    sharedMaterials.push_back(std::move(material));
  } else {
    sharedMaterials.front() = std::move(material);
  }
}

std::shared_ptr<Material> Renderer::OwnAt(std::size_t index) {
  if (sharedMaterials.size() <= index) sharedMaterials.resize(index + 1);
  if (own_.size() < sharedMaterials.size()) own_.resize(sharedMaterials.size(), nullptr);
  auto& slot = sharedMaterials[index];
  // Assigning another material breaks this match, so the next call copies that one.
  if (slot && own_[index] == slot.get()) return slot;
  slot = slot ? slot->Clone() : Material::Create(DefaultShader());
  // The suffix is added once: a clone of "Metal (Instance)" keeps that name.
  if (!slot->name.empty() && !slot->name.ends_with(" (Instance)")) slot->name += " (Instance)";
  own_[index] = slot.get();
  return slot;
}

std::shared_ptr<Material> Renderer::material() { return OwnAt(0); }

const std::vector<std::shared_ptr<Material>>& Renderer::materials() {
  // Without this an empty list would skip the loop and return no material.
  if (sharedMaterials.empty()) OwnAt(0);
  for (std::size_t i = 0; i < sharedMaterials.size(); ++i) OwnAt(i);
  return sharedMaterials;
}

}  // namespace engine
