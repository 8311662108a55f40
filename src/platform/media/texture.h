#pragma once
// Texture: an RGBA8 picture kept on the CPU, rows top to bottom, with a slot for the renderer's
// GPU copy. Asset prefix "tex":
//   content/textures/<Name>.png      a PNG of 8 bits per channel (grey, RGB, palette, alpha)
//   content/textures/<Name>.tex.json { "color": [r, g, b, a] (0..1) | "#RRGGBB" | "#RRGGBBAA",
//                                      "width": 4, "height": 4 }
// Pictures are outside input: at most kMaxDimension per side and kMaxBytes of pixels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/result.h"
#include "platform/scene/math.h"

namespace engine {

class Texture {
 public:
  static constexpr const char* kAssetPrefix = "tex";
  static constexpr int kMaxDimension = 8192;
  /// Caps both the encoded file and the decoded pixels.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  std::string name;
  int width = 0;
  int height = 0;
  /// width * height * 4 bytes, RGBA, row 0 at the top.
  std::vector<std::uint8_t> pixels;
  /// The renderer's object for these pixels; 0 until it uploads them.
  std::uint32_t gpuHandle = 0;
  /// Whoever changes `pixels` bumps this, so the renderer knows to upload again.
  std::uint32_t revision = 0;
  /// Pixels changed since revision `changedSince`, as [x0, x1) x [y0, y1); empty when the whole
  /// picture may have changed. A renderer holding revision `changedSince` uploads only this.
  struct Rect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
  };
  Rect changedRect;
  std::uint32_t changedSince = 0;
  /// The revision the rectangle was last grown at; a bump by anyone else voids the rectangle.
  std::uint32_t changedAt = 0;
  /// Whether a copy at `revision` can be brought up to date from `changedRect` alone.
  bool CanUpdateRect(std::uint32_t held) const {
    return !changedRect.empty() && changedAt == revision && held == changedSince;
  }

  /// Records a change of the pixels in [x0, x1) x [y0, y1) and bumps the revision.
  void MarkRectChanged(int x0, int y0, int x1, int y1);
  /// Records a change anywhere: the next upload sends the whole picture.
  void MarkChanged();

  /// A width x height texture of one colour; fails when the size is out of range.
  static Result<std::shared_ptr<Texture>> Solid(int width, int height, Color color);
  /// A texture description (the .tex.json format); `label` names it in errors.
  static Result<std::shared_ptr<Texture>> Parse(std::string_view text, std::string_view label);

  /// Colour at (x, y), x from the left, y from the top; clear outside the picture.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color color);
};

/// Decodes a PNG or JPEG picture (downloaded or read from a file) to RGBA8. Recognised by its
/// signature, whatever the name says; 16-bit and oversized pictures are refused before any
/// decoding.
Result<std::shared_ptr<Texture>> LoadImageFromMemory(std::span<const std::uint8_t> bytes);

/// Loads content/textures/<name>.png or <name>.tex.json (what "tex:<name>" resolves to).
Result<std::shared_ptr<Texture>> LoadTextureAsset(std::string_view name);

}  // namespace engine
