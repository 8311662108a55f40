/*
 * Builds the paths of a slot's files and turns a picture on disk into a sprite. A picture goes
 * from path to LoadPNG to SpriteFromTex2d, and a failure at one step travels on as an empty path
 * or null, so callers need to test just the final result.
 */
#include "ads/inhouse/utils.h"

#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/app/application.h"
#include "platform/runtime/log.h"

using engine::Application;
using engine::Log;

std::filesystem::path Utils::GetSettingsFilePath(InHouse kind) {
  return Application::persistentDataPath() / (std::string(InHouseName(kind)) + "_MoreApps.json");
}

// The error code form reports a file system error as false instead of throwing.
bool Utils::ConfigFileExists(InHouse kind) {
  std::error_code ec;
  return std::filesystem::is_regular_file(GetSettingsFilePath(kind), ec);
}

std::filesystem::path Utils::GetImagePath(InHouse kind, std::string_view id) {
  // The id is checked before it becomes part of a path, and LoadPNG answers the empty path with
  // null.
  if (!Application::IsPackageIdentifier(id)) return {};
  return Application::persistentDataPath() /
         (std::string(InHouseName(kind)) + "Image" + std::string(id) + ".png");
}

std::shared_ptr<engine::Texture> Utils::LoadPNG(const std::filesystem::path& filePath) {
  std::error_code ec;
  if (filePath.empty() || !std::filesystem::is_regular_file(filePath, ec)) return nullptr;
  // The size is checked before the buffer is allocated. The limit is 8,388,608 bytes, and a file
  // of exactly that size still passes.
  const auto size = std::filesystem::file_size(filePath, ec);
  if (ec || size > kMaxPictureBytes) {
    Log::Warning("CrossPromo: picture {} refused: over {} bytes", filePath.filename().string(),
                 kMaxPictureBytes);
    return nullptr;
  }
  std::ifstream in(filePath, std::ios::binary);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  // A read that ends short gives null, so a partly read picture never reaches the decoder.
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return nullptr;
  auto texture = engine::LoadImageFromMemory(bytes);
  if (!texture) {
    Log::Warning("CrossPromo: picture {} not loaded: {}", filePath.filename().string(),
                 texture.error().message);
    return nullptr;
  }
  texture.value()->name = filePath.filename().string();
  return std::move(texture).value();
}

std::shared_ptr<engine::Sprite> Utils::SpriteFromTex2d(std::shared_ptr<engine::Texture> tex) {
  if (!tex) return nullptr;
  // The sprite is built on a new Texture object, not on the caller's.
  auto copy = std::make_shared<engine::Texture>();
  copy->name = tex->name;
  copy->width = tex->width;
  copy->height = tex->height;
  copy->pixels = tex->pixels;
  copy->MarkChanged();
  auto sprite = engine::Sprite::FromTexture(std::move(copy));
  // At this scale a picture 400 pixels wide spans 10 units.
  sprite->pixelsPerUnit = 40.f;
  return sprite;
}

std::shared_ptr<engine::Sprite> Utils::GetSprite(const std::filesystem::path& path) {
  return SpriteFromTex2d(LoadPNG(path));
}

std::shared_ptr<engine::Sprite> Utils::GetPromoSprite(InHouse kind, std::string_view id) {
  return SpriteFromTex2d(LoadPNG(GetImagePath(kind, id)));
}
