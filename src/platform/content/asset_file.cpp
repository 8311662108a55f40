/*
 * Turns an asset name into a path under the content folder and then into bytes. The name is
 * checked, joined with folder and suffix, and the resulting path is probed for each format in turn
 * until one exists; that file is read under its own format's size cap. Failures come back as
 * errors, while finding no candidate at all is an ordinary result whose text lets the caller
 * choose a fallback.
 */
#include "platform/content/asset_file.h"

#include "platform/serial/file_io.h"

namespace engine {

bool IsSafeAssetName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name.front() == '.') return false;
  for (const char c : name) {
    // Without the cast, a platform with signed char would see byte 0xC3 as -61, below 0x20, and
    // refuse names holding UTF-8 letters.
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

Result<std::string> ReadTextFile(const std::filesystem::path& path, std::size_t maxBytes) {
  auto bytes = serial::ReadFile(path, maxBytes);
  if (!bytes) return bytes.error();
  return std::string(bytes.value().begin(), bytes.value().end());
}

namespace detail {

Result<FoundAssetFile> FindAssetFile(std::string_view folder, std::string_view name,
                                     std::span<const AssetFileOption> options) {
  FoundAssetFile found;
  std::vector<std::string> tried;
  for (std::size_t i = 0; i < options.size(); ++i) {
    auto path = ContentAssetPath(folder, name, options[i].suffix);
    if (!path) return path.error();
    std::error_code ec;
    // Whatever sits there counts: ReadFile refuses a FIFO or a folder without blocking.
    if (!std::filesystem::exists(path.value(), ec)) {
      tried.push_back(path.value().string());
      continue;
    }
    auto bytes = serial::ReadFile(path.value(), options[i].maxBytes);
    // A file that exists but cannot be read ends the search, so a less preferred format never
    // hides its error.
    if (!bytes) return bytes.error();
    found.format = i;
    found.path = std::move(path.value());
    found.bytes = std::move(bytes.value());
    return found;
  }
  if (tried.size() == 1) {
    found.missing = tried[0] + " does not exist";
  } else {
    // Three paths A, B and C give "neither A, B nor C exists"; the loop adds just the middle ones.
    found.missing = "neither " + tried[0];
    for (std::size_t i = 1; i + 1 < tried.size(); ++i) found.missing += ", " + tried[i];
    found.missing += " nor " + tried.back() + " exists";
  }
  return found;
}

Error NoAsset(std::string_view noun, std::string_view name, const std::string& why) {
  return Error{"no " + std::string(noun) + " \"" + std::string(name) + "\": " + why};
}

}  // namespace detail
}  // namespace engine
