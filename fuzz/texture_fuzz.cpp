// libFuzzer target for pictures and their descriptions: PNG bytes, .tex.json and .sprite.json.
// Beyond not crashing: a decoded picture has exactly width * height * 4 bytes within the limits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "fuzz_engine.h"
#include "platform/media/sprite.h"
#include "platform/media/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzEngine();
  using engine::Texture;
  if (auto tex = engine::LoadImageFromMemory(std::span(data, size))) {
    const Texture& t = *tex.value();
    if (t.width <= 0 || t.height <= 0 || t.width > Texture::kMaxDimension ||
        t.height > Texture::kMaxDimension ||
        t.pixels.size() != static_cast<std::size_t>(t.width) * t.height * 4) {
      __builtin_trap();
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto tex = Texture::Parse(text, "fuzz.tex.json")) {
    const Texture& t = *tex.value();
    if (t.pixels.size() != static_cast<std::size_t>(t.width) * t.height * 4) __builtin_trap();
  }
  (void)engine::Sprite::Parse(text, "fuzz.sprite.json");
  return 0;
}
