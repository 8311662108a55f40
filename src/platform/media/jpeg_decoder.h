#pragma once
// JPEG pictures (libjpeg-turbo) into RGBA8 textures, beside the PNG path of texture.cpp. Cached
// promotion pictures may be JPEG bytes under a .png name, so callers pick the decoder by
// signature, never by name.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/media/texture.h"
#include "platform/runtime/result.h"

namespace engine::media {

/// Starts with the JPEG start-of-image marker.
bool LooksLikeJpeg(std::span<const std::uint8_t> bytes);

/// Decodes a baseline or progressive JPEG (grey, YCbCr or RGB) to RGBA8, row 0 at the top.
/// Oversized pictures are refused from the header; truncated or corrupt data is an error rather
/// than a half-grey picture.
Result<std::shared_ptr<Texture>> DecodeJpeg(std::span<const std::uint8_t> bytes);

}  // namespace engine::media
