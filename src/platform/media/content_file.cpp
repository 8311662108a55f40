/*
 * Checks an asset's name, then joins content root, folder, name and suffix into a path without
 * looking at the disk.
 */
#include "platform/media/content_file.h"

#include "platform/content/content.h"

namespace engine::media {

bool IsSafeAssetName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (const char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative; without the cast they would
    // count as control characters.
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

Result<std::filesystem::path> ContentAssetPath(std::string_view folder, std::string_view name,
                                               std::string_view suffix) {
  if (!IsSafeAssetName(name)) {
    return Error{"invalid asset name \"" + std::string(name) + "\""};
  }
  return Content::root() / folder / (std::string(name) + std::string(suffix));
}

}  // namespace engine::media
