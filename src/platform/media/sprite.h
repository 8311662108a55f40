#pragma once
// Sprite: a rectangle of a texture with a pivot, for UI images and billboards. Asset prefix
// "sprite":
//   content/sprites/<Name>.sprite.json
//     { "texture": "Name", "rect": [x, y, width, height] (pixels from the top-left; default: the
//       whole texture), "pivot": [0.5, 0.5] (0..1 of the rect, from the bottom-left),
//       "pixelsPerUnit": 100, "border": [left, bottom, right, top] (pixels, for sliced images) }
//   else the whole of texture <Name> (textures/<Name>.png or .tex.json).

#include <memory>
#include <string>
#include <string_view>

#include "platform/media/texture.h"
#include "platform/runtime/result.h"
#include "platform/scene/math.h"

namespace engine {

struct PixelRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend constexpr bool operator==(const PixelRect&, const PixelRect&) = default;
};

class Sprite {
 public:
  static constexpr const char* kAssetPrefix = "sprite";

  std::string name;
  std::shared_ptr<Texture> texture;
  /// In texture pixels, x from the left and y from the top.
  PixelRect rect;
  /// 0..1 of the rect, from its bottom-left corner.
  Vec2 pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.f;
  /// Left, bottom, right, top insets in pixels that a sliced image does not stretch.
  Vec4 border{0, 0, 0, 0};

  /// The whole texture, pivot in the centre.
  static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture);
  /// A sprite description (the .sprite.json format). Its texture comes through the content cache.
  static Result<std::shared_ptr<Sprite>> Parse(std::string_view text, std::string_view label);

  /// The rect in texture coordinates (0..1), v from the top: {u0, v0, u1, v1}.
  Vec4 uv() const;
  /// The rect's size in world units.
  Vec2 size() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

/// Loads sprites/<name>.sprite.json, else a whole-texture sprite of texture <name>.
Result<std::shared_ptr<Sprite>> LoadSpriteAsset(std::string_view name);

}  // namespace engine
