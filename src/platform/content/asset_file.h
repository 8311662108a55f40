#pragma once
// Asset files under the mounted content folder, loaded the one way every kind shares: the name
// is checked before it becomes a path, a file is capped in size before it is read and refused
// unread when it is not a regular file, the first of the kind's formats whose file exists wins,
// and the asset takes the name it was asked by.
//
//   AssetResult<Texture> LoadTextureAsset(std::string_view name) {
//     static const AssetKind<Texture> kKind{"texture", "textures",
//         {{".png", Texture::kMaxBytes, Labelled<Texture>(LoadImageFromMemory)},
//          {".tex.json", 64 * 1024, AsText<Texture>(Texture::Parse)}}};
//     return LoadAssetFile(kKind, name);
//   }
//   Content::RegisterAssetLoader(Texture::kAssetPrefix, LoadTextureAsset);

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content.h"
#include "platform/runtime/result.h"

namespace engine {

template <class T>
using AssetResult = Result<std::shared_ptr<T>>;

/// A plain file name: no folders, no leading dot, no control characters.
bool IsSafeAssetName(std::string_view name);

/// content/<folder>/<name><suffix>, or an error when the name is not safe.
Result<std::filesystem::path> ContentAssetPath(std::string_view folder, std::string_view name,
                                               std::string_view suffix);

/// The whole of a text file under the same rules: refused unread above `maxBytes` or when it is
/// not a regular file.
Result<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t maxBytes);

/// One file format of an asset kind.
template <class T>
struct AssetFormat {
  std::string_view suffix;  // ".png"
  std::size_t maxBytes;     // larger files are refused unread
  /// The asset from the file's bytes; its errors start with `label`, the file's path.
  std::function<AssetResult<T>(std::span<const std::uint8_t> bytes, std::string_view label)> decode;
};

template <class T>
struct AssetKind {
  std::string_view noun;                // "texture", as in "no texture \"Leaf\": ..."
  std::string_view folder;              // under the content folder
  std::vector<AssetFormat<T>> formats;  // in order of preference
  /// Asked when no format's file exists (a sprite is then its texture whole).
  std::function<AssetResult<T>(std::string_view name)> fallback = {};
};

namespace detail {

struct FoundAssetFile {
  std::size_t format = 0;  // index into the kind's formats, or `missing` is set
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
  std::string missing;  // "neither A nor B exists", when no file exists
};

struct AssetFileOption {
  std::string_view suffix;
  std::size_t maxBytes;
};

Result<FoundAssetFile> FindAssetFile(std::string_view folder, std::string_view name,
                                     std::span<const AssetFileOption> options);
Error NoAsset(std::string_view noun, std::string_view name, const std::string& why);

}  // namespace detail

/// Decodes a binary file and puts its path in front of the decoder's error.
template <class T, class Decode>
auto Labelled(Decode decode) {
  return [decode](std::span<const std::uint8_t> bytes, std::string_view label) -> AssetResult<T> {
    AssetResult<T> asset = decode(bytes);
    if (!asset) return Error{std::string(label) + ": " + asset.error().message};
    return asset;
  };
}

/// Text formats: `parse(text, label)` on the file's bytes.
template <class T, class Parse>
auto AsText(Parse parse) {
  return [parse](std::span<const std::uint8_t> bytes, std::string_view label) -> AssetResult<T> {
    return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                 label);
  };
}

template <class T>
AssetResult<T> LoadAssetFile(const AssetKind<T>& kind, std::string_view name) {
  std::vector<detail::AssetFileOption> options;
  for (const AssetFormat<T>& f : kind.formats) options.push_back({f.suffix, f.maxBytes});
  auto file = detail::FindAssetFile(kind.folder, name, options);
  if (!file) return file.error();
  const detail::FoundAssetFile& found = file.value();
  if (!found.missing.empty() && !kind.fallback) {
    return detail::NoAsset(kind.noun, name, found.missing);
  }
  AssetResult<T> asset = found.missing.empty()
                             ? kind.formats[found.format].decode(found.bytes, found.path.string())
                             : kind.fallback(name);
  if (!asset && !found.missing.empty()) {
    return detail::NoAsset(kind.noun, name, found.missing + " and " + asset.error().message);
  }
  if (asset) asset.value()->name = std::string(name);
  return asset;
}

}  // namespace engine
