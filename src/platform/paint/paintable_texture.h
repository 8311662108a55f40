#pragma once
// PaintableTexture: the picture of one material slot of the part's renderer, copied on first use
// so it can be painted, with the surface map that tells brushes where each texel lies. Disabled,
// it takes no paint and its counter reads it as unavailable.

#include <memory>
#include <string>

#include "platform/media/texture.h"
#include "platform/paint/paint_surface.h"
#include "platform/scene/behaviour.h"

namespace engine {

template <class T>
class Reflector;

class PaintableTexture final : public Behaviour {
 public:
  /// The material property painted.
  std::string slot = "_MainTex";
  int materialIndex = 0;

  /// The painted copy and its surface map, made on first use: empty when the object has no mesh
  /// with UVs or its material no picture in `slot`.
  PaintSurface* Surface();
  /// The painted picture (null until the first use).
  std::shared_ptr<Texture> texture() const { return surface_ ? surface_->texture() : nullptr; }

  static void Reflect(Reflector<PaintableTexture>& r);

 private:
  std::unique_ptr<PaintSurface> surface_;
};

}  // namespace engine
