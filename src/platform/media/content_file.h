#pragma once
// Asset files under the mounted content folder: names checked before they become paths, sizes
// capped before anything is read.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/runtime/result.h"

namespace engine::media {

/// A plain file name: no folders, no leading dot, no control characters.
bool IsSafeAssetName(std::string_view name);

/// content/<folder>/<name><suffix>, or an error when the name is not safe.
Result<std::filesystem::path> ContentAssetPath(std::string_view folder, std::string_view name,
                                               std::string_view suffix);

}  // namespace engine::media
