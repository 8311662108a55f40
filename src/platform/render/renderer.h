#pragma once
// Renderer: what every drawing component shares: an enabled flag and its materials.
// material() gives this renderer its own copy of the first material on first use (so edits
// touch only it); sharedMaterial() is the asset itself, shared with every other user.

#include <memory>
#include <vector>

#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace engine {

template <class T>
class Reflector;

class Renderer : public Component {
 public:
  bool enabled = true;
  std::vector<std::shared_ptr<Material>> sharedMaterials;

  /// The first material, shared.
  std::shared_ptr<Material> sharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);
  /// This renderer's own copy of the first material, made on first use (a default material
  /// when there is none).
  std::shared_ptr<Material> material();
  /// Own copies of every material.
  const std::vector<std::shared_ptr<Material>>& materials();
  void SetMaterial(std::shared_ptr<Material> material) { SetSharedMaterial(std::move(material)); }

  static void Reflect(Reflector<Renderer>& r);

 protected:
  Renderer() = default;
  /// The shader a renderer without materials draws with.
  virtual const char* DefaultShader() const { return "Standard"; }

 private:
  std::shared_ptr<Material> OwnAt(std::size_t index);
  /// The copies this renderer made; a slot is its own while it still holds that copy.
  std::vector<const Material*> own_;
};

class MeshRenderer final : public Renderer {
 public:
  static void Reflect(Reflector<MeshRenderer>& r);
};

}  // namespace engine
