#include "platform/media/sprite.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/content/content.h"
#include "platform/media/content_file.h"
#include "platform/serial/file_io.h"

namespace engine {
namespace {

using json = nlohmann::json;
using SpriteResult = Result<std::shared_ptr<Sprite>>;

constexpr std::size_t kMaxDescriptionBytes = 64 * 1024;

Error Fail(std::string_view label, const std::string& message) {
  return Error{std::string(label) + ": " + message};
}

// Fills `out` with `n` finite numbers; false when `v` is not such an array.
bool ReadNumbers(const json& v, std::size_t n, float* out) {
  if (!v.is_array() || v.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!v[i].is_number()) return false;
    const double d = v[i].get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e9) return false;
    out[i] = static_cast<float>(d);
  }
  return true;
}

}  // namespace

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture) {
  auto sprite = std::make_shared<Sprite>();
  if (texture) {
    sprite->name = texture->name;
    sprite->rect = {0, 0, static_cast<float>(texture->width), static_cast<float>(texture->height)};
  }
  sprite->texture = std::move(texture);
  return sprite;
}

SpriteResult Sprite::Parse(std::string_view text, std::string_view label) {
  const json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return Fail(label, "not valid JSON");
  if (!doc.is_object()) return Fail(label, "expected a JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& k = it.key();
    if (k != "texture" && k != "rect" && k != "pivot" && k != "pixelsPerUnit" && k != "border") {
      return Fail(label, "unknown key \"" + k + "\"");
    }
  }
  auto texName = doc.find("texture");
  if (texName == doc.end() || !texName->is_string()) {
    return Fail(label, "texture: expected a texture name");
  }
  auto loaded = Content::LoadAsset(Texture::kAssetPrefix, texName->get<std::string>());
  if (!loaded) return Fail(label, "texture: " + loaded.error().message);
  auto texture = std::static_pointer_cast<Texture>(loaded.value());

  auto sprite = Sprite::FromTexture(texture);
  if (auto it = doc.find("rect"); it != doc.end()) {
    float r[4];
    if (!ReadNumbers(*it, 4, r)) return Fail(label, "rect: expected [x, y, width, height]");
    if (r[0] < 0 || r[1] < 0 || r[2] <= 0 || r[3] <= 0 ||
        r[0] + r[2] > static_cast<float>(texture->width) ||
        r[1] + r[3] > static_cast<float>(texture->height)) {
      return Fail(label, "rect: outside the " + std::to_string(texture->width) + "x" +
                             std::to_string(texture->height) + " texture");
    }
    sprite->rect = {r[0], r[1], r[2], r[3]};
  }
  if (auto it = doc.find("pivot"); it != doc.end()) {
    float p[2];
    if (!ReadNumbers(*it, 2, p)) return Fail(label, "pivot: expected [x, y]");
    sprite->pivot = {p[0], p[1]};
  }
  if (auto it = doc.find("pixelsPerUnit"); it != doc.end()) {
    float ppu = 0;
    if (!it->is_number() || (ppu = it->get<float>(), !(ppu > 0 && std::isfinite(ppu)))) {
      return Fail(label, "pixelsPerUnit: expected a positive number");
    }
    sprite->pixelsPerUnit = ppu;
  }
  if (auto it = doc.find("border"); it != doc.end()) {
    float b[4];
    if (!ReadNumbers(*it, 4, b) || b[0] < 0 || b[1] < 0 || b[2] < 0 || b[3] < 0 ||
        b[0] + b[2] > sprite->rect.width || b[1] + b[3] > sprite->rect.height) {
      return Fail(label, "border: expected [left, bottom, right, top] within the rect");
    }
    sprite->border = {b[0], b[1], b[2], b[3]};
  }
  return sprite;
}

Vec4 Sprite::uv() const {
  if (!texture || texture->width <= 0 || texture->height <= 0) return {0, 0, 1, 1};
  const float w = static_cast<float>(texture->width);
  const float h = static_cast<float>(texture->height);
  return {rect.x / w, rect.y / h, (rect.x + rect.width) / w, (rect.y + rect.height) / h};
}

SpriteResult LoadSpriteAsset(std::string_view name) {
  auto desc = media::ContentAssetPath("sprites", name, ".sprite.json");
  if (!desc) return desc.error();
  std::error_code ec;
  if (!std::filesystem::exists(desc.value(), ec)) {
    auto texture = Content::LoadAsset(Texture::kAssetPrefix, std::string(name));
    if (!texture) {
      return Error{"no sprite \"" + std::string(name) + "\": " + desc.value().string() +
                   " does not exist and " + texture.error().message};
    }
    return Sprite::FromTexture(std::static_pointer_cast<Texture>(texture.value()));
  }
  auto bytes = serial::ReadFile(desc.value(), kMaxDescriptionBytes);
  if (!bytes) return bytes.error();
  const std::string_view text(reinterpret_cast<const char*>(bytes.value().data()),
                              bytes.value().size());
  auto sprite = Sprite::Parse(text, desc.value().string());
  if (sprite) sprite.value()->name = std::string(name);
  return sprite;
}

namespace {

[[maybe_unused]] const bool kSpriteLoaderRegistered = [] {
  Content::RegisterAssetLoader(Sprite::kAssetPrefix, LoadSpriteAsset);
  return true;
}();

}  // namespace
}  // namespace engine
