#pragma once
// Whole-file reads and writes for saves: a write never leaves a half-written file under the
// final name, and a read never takes more memory than the caller allows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/serial/result.h"

namespace engine::serial {

// Writes to a fresh temporary name in the same folder, flushes it to the disk, renames it over
// `path` and flushes the folder: after a crash the file is the old one or the new one, whole.
Result<void> WriteFileAtomic(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes);

// The whole of a regular file, failing when it holds more than `max_bytes`.
Result<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path,
                                           std::size_t max_bytes);

}  // namespace engine::serial
