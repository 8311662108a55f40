/*
 * Turns a font file into one 8-bit coverage image plus a box and pen metrics per character, then
 * answers size queries by scaling those. Get() bakes both styles on its first call and returns
 * shared, read-only atlases afterwards. Bake() fills the character table, font metrics and image
 * that Glyph() reads. When it fails early, the table stays empty and Glyph() returns all-zero
 * quads.
 */
#include "platform/render/font_atlas.h"

#include <stb_truetype.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/runtime/log.h"

namespace engine::render {
namespace {

constexpr const char* kRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr int kAtlasSize = 1024;

}  // namespace

const FontAtlas& FontAtlas::Get(FontStyle style) {
  static FontAtlas regular, bold;
  static const bool baked = [] {
    regular.Bake(kRegular);
    std::error_code ec;
    if (std::filesystem::exists(kBold, ec)) bold.Bake(kBold);
    // Covers a bold file that is absent as well as one that fails to bake; the copy has its own
    // pixels and tables.
    if (!bold.ok()) bold = regular;
    return true;
  }();
  (void)baked;
  return style == FontStyle::Bold ? bold : regular;
}

void FontAtlas::Bake(const char* path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
  if (ttf.empty()) {
    Log::Error("Cannot read the font {}", path);
    return;
  }
  std::vector<stbtt_bakedchar> baked(kCharCount);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(kAtlasSize) * kAtlasSize);
  // A positive result is the first unused row. A negative one means that only some characters
  // fitted, so the full height is kept below; zero means that none did.
  const int rows = stbtt_BakeFontBitmap(ttf.data(), 0, kBakeSize, pixels.data(), kAtlasSize,
                                        kAtlasSize, kFirstChar, kCharCount, baked.data());
  if (rows == 0) {
    Log::Error("Cannot bake the font {}", path);
    return;
  }
  stbtt_fontinfo info;
  if (stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    const float scale = stbtt_ScaleForPixelHeight(&info, kBakeSize);
    ascent_ = static_cast<float>(asc) * scale;
    descent_ = static_cast<float>(desc) * scale;
    lineGap_ = static_cast<float>(gap) * scale;
  }
  chars_.clear();
  for (const auto& b : baked)
    chars_.push_back({b.x0, b.y0, b.x1, b.y1, b.xoff, b.yoff, b.xadvance});
  width = kAtlasSize;
  // Rows past the last baked one stay empty: keep only what is used.
  height = rows < 0 ? kAtlasSize : std::min(kAtlasSize, rows + 1);
  // Rows are stored whole, one after another, so shortening the vector cuts only the bottom ones.
  pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  coverage = std::move(pixels);
}

FontAtlas::GlyphQuad FontAtlas::Glyph(std::uint32_t codepoint, float pixels) const {
  GlyphQuad q{};
  if (chars_.empty()) return q;
  std::uint32_t index = codepoint - kFirstChar;
  // Both sides of the range end as '?', index 63 - 32 = 31. 'A' gives 65 - 32 = 33, while 256
  // gives 224, one past the end.
  if (codepoint < kFirstChar || index >= static_cast<std::uint32_t>(kCharCount))
    index = '?' - kFirstChar;
  const Baked& b = chars_[index];
  const float s = pixels / kBakeSize;
  q.x0 = b.xoff * s;
  q.y0 = b.yoff * s;
  q.x1 = q.x0 + static_cast<float>(b.x1 - b.x0) * s;
  q.y1 = q.y0 + static_cast<float>(b.y1 - b.y0) * s;
  // Box corners are atlas pixels, so dividing by the trimmed size gives 0 to 1 whatever the
  // drawing size.
  q.s0 = static_cast<float>(b.x0) / static_cast<float>(width);
  q.t0 = static_cast<float>(b.y0) / static_cast<float>(height);
  q.s1 = static_cast<float>(b.x1) / static_cast<float>(width);
  q.t1 = static_cast<float>(b.y1) / static_cast<float>(height);
  q.advance = b.xadvance * s;
  return q;
}

}  // namespace engine::render
