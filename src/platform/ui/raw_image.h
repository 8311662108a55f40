#pragma once
// RawImage: a whole texture (or a part of it given by uvRect), without sprite data.

#include <memory>

#include "platform/media/texture.h"
#include "platform/ui/graphic.h"

namespace engine::ui {

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture;
  /// x, y, width, height in texture coordinates (0..1).
  Vec4 uvRect{0.f, 0.f, 1.f, 1.f};

  static void Reflect(Reflector<RawImage>& r);
};

}  // namespace engine::ui
