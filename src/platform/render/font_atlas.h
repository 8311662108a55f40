#pragma once
// FontAtlas: DejaVu Sans (regular and bold) baked once with stb_truetype into an 8-bit coverage
// atlas covering Latin-1. Text of any size is drawn by scaling the baked glyphs.

#include <cstdint>
#include <vector>

namespace engine::render {

enum class FontStyle { Regular = 0, Bold = 1 };

class FontAtlas {
 public:
  static constexpr float kBakeSize = 48.f;
  static constexpr int kFirstChar = 32;
  static constexpr int kCharCount = 224;

  /// The atlas of a style, baked on first use. Bold falls back to regular when its file is absent.
  static const FontAtlas& Get(FontStyle style);

  struct GlyphQuad {
    /// Pixels relative to the pen, y downwards from the baseline.
    float x0, y0, x1, y1;
    /// Atlas coordinates, t downwards from the atlas's first row.
    float s0, t0, s1, t1;
    float advance;
  };

  bool ok() const { return !coverage.empty(); }
  /// A glyph at size `pixels`; characters outside the atlas come out as '?'.
  GlyphQuad Glyph(std::uint32_t codepoint, float pixels) const;
  float Ascent(float pixels) const { return ascent_ * pixels / kBakeSize; }
  float Descent(float pixels) const { return descent_ * pixels / kBakeSize; }
  float LineHeight(float pixels) const {
    return (ascent_ - descent_ + lineGap_) * pixels / kBakeSize;
  }

  int width = 0;
  int height = 0;
  /// width * height bytes, row 0 at the top.
  std::vector<std::uint8_t> coverage;
  /// The renderer's key for its GPU copy.
  mutable std::uint32_t gpuHandle = 0;

 private:
  struct Baked {
    std::uint16_t x0, y0, x1, y1;
    float xoff, yoff, xadvance;
  };
  void Bake(const char* path);
  std::vector<Baked> chars_;
  float ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

}  // namespace engine::render
