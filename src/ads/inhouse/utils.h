#pragma once
// Utils: the names of a slot's files in the data folder and loading its pictures.
//
//   <kind>_MoreApps.json      the slot's cached catalogue
//   <kind>Image<Id>.png       a promoted app's picture (PNG or JPEG bytes as served)

#include <filesystem>
#include <memory>
#include <string_view>

#include "ads/inhouse/in_house.h"
#include "platform/media/sprite.h"
#include "platform/media/texture.h"

class Utils {
 public:
  Utils() = delete;
  /// Pictures larger than this are neither downloaded nor read.
  static constexpr std::size_t kMaxPictureBytes = std::size_t{8} << 20;

  static std::filesystem::path GetSettingsFilePath(InHouse kind);
  static bool ConfigFileExists(InHouse kind);
  /// Empty when `id` is not a package identifier: such an Id names no file.
  static std::filesystem::path GetImagePath(InHouse kind, std::string_view id);

  /// None when the file is missing, too large or not a picture (the reason logged).
  static std::shared_ptr<engine::Texture> LoadPNG(const std::filesystem::path& filePath);
  /// The whole texture, centre pivot, 40 pixels per unit; none for none.
  static std::shared_ptr<engine::Sprite> SpriteFromTex2d(std::shared_ptr<engine::Texture> tex);
  static std::shared_ptr<engine::Sprite> GetSprite(const std::filesystem::path& path);
  static std::shared_ptr<engine::Sprite> GetPromoSprite(InHouse kind, std::string_view id);
};
