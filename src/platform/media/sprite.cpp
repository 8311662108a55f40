/*
 * Turns asset names and JSON descriptions into sprites that share a texture. A description goes
 * through Parse, which starts from the whole-texture sprite of FromTexture and overrides its
 * defaults; a name without one becomes that whole-texture sprite. The loader registers itself with
 * Content during static initialisation.
 */
#include "platform/media/sprite.h"

#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"

namespace engine {
namespace {

using SpriteResult = Result<std::shared_ptr<Sprite>>;

constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

}  // namespace

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture) {
  auto sprite = std::make_shared<Sprite>();
  // A null texture still gives a sprite, with no name and an empty rect, for which uv falls back
  // to the full range.
  if (texture) {
    sprite->name = texture->name;
    sprite->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  }
  sprite->texture = std::move(texture);
  return sprite;
}

SpriteResult Sprite::Parse(std::string_view text, std::string_view label) {
  using namespace json_reader;
  return ReadJson(text, label, [](const Json& doc) {
    CheckKeys(doc, "", {"texture", "rect", "pivot", "pixelsPerUnit", "border"});
    const Json* texName = Optional(doc, "texture");
    if (!texName || !texName->is_string()) Fail("texture", "expected a texture name");
    auto texture =
        ReadAsset<Texture>(Texture::kAssetPrefix, texName->get<std::string>(), "texture");
    // Starting from the whole texture gives the rect its default, so an absent key simply leaves
    // its field alone.
    auto sprite = Sprite::FromTexture(texture);
    if (const Json* v = Optional(doc, "rect")) {
      const auto r = ToFloats<4>(*v, "rect", "[x, y, width, height]");
      // The edges may touch: in a 64 pixel wide texture, x 48 with width 16 ends at 64 and passes,
      // while width 17 is refused.
      if (r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 ||
          r[0] + r[2] > static_cast<float>(texture->width) ||
          r[1] + r[3] > static_cast<float>(texture->height)) {
        Fail("rect", "outside the " + std::to_string(texture->width) + "x" +
                         std::to_string(texture->height) + " texture");
      }
      sprite->rect = {r[0], r[1], r[2], r[3]};
    }
    if (const Json* v = Optional(doc, "pivot")) {
      const auto p = ToFloats<2>(*v, "pivot", "[x, y]");
      sprite->pivot = {p[0], p[1]};
    }
    if (const Json* v = Optional(doc, "pixelsPerUnit")) {
      sprite->pixelsPerUnit = ToFloat(*v, "pixelsPerUnit");
      // Written as a negation so that NaN fails too; size() divides by this value.
      if (!(sprite->pixelsPerUnit > 0)) Fail("pixelsPerUnit", "expected a positive number");
    }
    if (const Json* v = Optional(doc, "border")) {
      const char* shape = "[left, bottom, right, top] within the rect";
      const auto b = ToFloats<4>(*v, "border", shape);
      // Measured against the final rect, so the rect must be read first. Opposite insets may meet
      // but not overlap: 20 and 12 fit a width of 32.
      if (b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 || b[0] + b[2] > sprite->rect.width ||
          b[1] + b[3] > sprite->rect.height) {
        Fail("border", std::string("expected ") + shape);
      }
      sprite->border = {b[0], b[1], b[2], b[3]};
    }
    return sprite;
  });
}

Vec4 Sprite::uv() const {
  if (!texture || texture->width <= 0 || texture->height <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(texture->width);
  const float h = static_cast<float>(texture->height);
  // In a 128x64 texture, the rect {32, 16, 64, 32} gives {0.25, 0.25, 0.75, 0.75}.
  return {rect.x / w, rect.y / h, (rect.x + rect.width) / w, (rect.y + rect.height) / h};
}

SpriteResult LoadSpriteAsset(std::string_view name) {
  static const AssetKind<Sprite> kKind{
      "sprite",
      "sprites",
      {{".sprite.json", kMaxDescriptionBytes, AsText<Sprite>(Sprite::Parse)}},
      [](std::string_view whole) -> SpriteResult {
        // The texture's own error is passed on unchanged when this fallback fails too.
        auto texture = Content::Load<Texture>(std::string(whole));
        if (!texture) return texture.error();
        return Sprite::FromTexture(std::move(texture).value());
      }};
  return LoadAssetFile(kKind, name);
}

namespace {

[[maybe_unused]] const bool kSpriteLoaderRegistered = [] {
  Content::RegisterAssetLoader(Sprite::kAssetPrefix, LoadSpriteAsset);
  return true;
}();

}  // namespace
}  // namespace engine
