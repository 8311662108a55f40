/*
 * Checks a picture's dimensions and returns the reason for refusal as text, or an empty string
 * when they fit.
 */
#include "platform/media/picture_limits.h"

#include <cstddef>

#include "platform/media/texture.h"

namespace engine::media {

std::string CheckPictureSize(long long width, long long height) {
  const std::string size = "size " + std::to_string(width) + "x" + std::to_string(height);
  if (width <= 0 || height <= 0) return size + " is empty";
  if (width > Texture::kMaxDimension || height > Texture::kMaxDimension) {
    return size + " is over the limit of " + std::to_string(Texture::kMaxDimension) + " per side";
  }
  // Four bytes per pixel: 1000x500 needs 2,000,000. The checks above come first, so no negative
  // side reaches the unsigned casts.
  if (static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 > Texture::kMaxBytes) {
    return size + " needs more than the limit of " + std::to_string(Texture::kMaxBytes) + " bytes";
  }
  return {};
}

}  // namespace engine::media
