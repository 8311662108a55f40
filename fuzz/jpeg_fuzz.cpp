// libFuzzer target for JPEG pictures. Beyond not crashing: a decoded picture has exactly
// width * height * 4 bytes within the picture limits, and every refusal gives a reason.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_target.h"
#include "platform/media/jpeg_decoder.h"
#include "platform/media/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using engine::Texture;
  auto tex = engine::media::DecodeJpeg(std::span(data, size));
  if (!tex) {
    if (tex.error().message.empty()) __builtin_trap();
    return 0;
  }
  const Texture& t = *tex.value();
  if (t.width <= 0 || t.height <= 0 || t.width > Texture::kMaxDimension ||
      t.height > Texture::kMaxDimension ||
      t.pixels.size() != static_cast<std::size_t>(t.width) * t.height * 4 ||
      t.pixels.size() > Texture::kMaxBytes) {
    __builtin_trap();
  }
  return 0;
}
