#pragma once
// Whole-file reads and writes for saves: a write never leaves a half-written file under the
// final name, and a read never takes more memory than the caller allows.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/runtime/result.h"

namespace engine::serial {

// Writes to a fresh temporary name in the same folder, flushes it to the disk, renames it over
// `path` and flushes the folder: after a crash the file is the old one or the new one, whole.
Result<void> WriteFileAtomic(const std::filesystem::path& path,
                             std::span<const std::uint8_t> bytes);

// Removes the temporaries that WriteFileAtomic left for `path` in processes that died before
// the rename (`<name>.tmp.<pid>.<n>`); a live process's are kept. Returns how many went.
int RemoveStaleTemporaries(const std::filesystem::path& path);

// The whole of a regular file, failing when it holds more than `max_bytes`. Anything else in its
// place (a FIFO, a device, a folder) is refused without blocking.
Result<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path,
                                           std::size_t max_bytes);

}  // namespace engine::serial
