#pragma once
// Writes RGBA frames to an MPEG-4 Part 2 video (FFmpeg's built-in encoder) in an .mp4, .mov,
// .avi or .mkv container chosen by the file's extension. For clips made on the spot: test
// fixtures, benchmarks, fuzz seeds.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include "platform/runtime/result.h"

namespace engine {

struct VideoWriteOptions {
  int width = 64;
  int height = 48;
  int frameRate = 25;
  int frameCount = 25;
  /// Frames from one key frame to the next.
  int keyFrameInterval = 12;
  /// 2 (near lossless) .. 31 (smallest).
  int quantizer = 2;
};

/// `draw(index, rgba)` fills frame `index` (width x height x 4 bytes, top row first).
Result<void> WriteVideo(const std::filesystem::path& path, const VideoWriteOptions& options,
                        const std::function<void(int, std::span<std::uint8_t>)>& draw);

}  // namespace engine
