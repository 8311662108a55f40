#pragma once
// PaintSurface: the CPU side of painting one mesh part's texture. It knows, for every texel the
// mesh covers, the surface point and normal there (rasterised from the mesh's UVs, seams padded),
// keeps those texels bucketed by a 3D grid so a sphere stamp visits only texels near it, and keeps
// the channel counts of the texels inside a mask up to date as stamps change them.
//
//   PaintSurface surface = PaintSurface::Build(mesh, texture);
//   surface.SetCounting(mask, 127, 1);
//   surface.StampSphere(localToWorld, hitPoint, {.radius = 0.1f, .paint = clean.get()});
//   surface.counts().a;   // equals surface.Recount().a, always
//
// Counting is incremental: a stamp re-examines only the texels it writes, so reading the counts
// costs nothing and no full scan ever runs during play (Recount is for checks and benchmarks).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/media/texture.h"
#include "platform/render/mesh.h"
#include "platform/scene/math.h"

namespace engine {

struct ChannelCounts {
  /// Counted texels inside the mask.
  std::int64_t total = 0;
  std::int64_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(const ChannelCounts&, const ChannelCounts&) = default;
};

struct SphereStamp {
  float radius = 0.1f;
  /// Share of the radius painted at full strength; the rest fades linearly to the rim.
  float hardness = 1.f;
  float opacity = 1.f;
  /// The picture laid on the surface (sampled at the same UV); `color` when null.
  const Texture* paint = nullptr;
  Color color = Color::White();
};

class PaintSurface {
 public:
  /// Texels of padding grown around every UV island, so bilinear sampling at seams sees paint.
  static constexpr int kSeamPadding = 2;

  PaintSurface() = default;
  /// Rasterises `mesh` (object space) into the texel grid of `target`, which it paints from then
  /// on. An empty surface when the mesh has no UVs or the texture no pixels.
  static PaintSurface Build(const Mesh& mesh, std::shared_ptr<Texture> target);

  bool empty() const { return texelCount() == 0; }
  const std::shared_ptr<Texture>& texture() const { return target_; }
  /// Texels that lie on the surface (padding included).
  int texelCount() const { return static_cast<int>(texelPixel_.size()); }
  /// The object-space surface point of pixel (x, y), when the mesh covers it.
  bool SurfacePoint(int x, int y, Vec3& point) const;

  /// Paints every texel whose surface point, carried to world space by `localToWorld`, lies within
  /// `stamp.radius` of `worldCenter`. Returns how many texels changed.
  int StampSphere(const Mat4& localToWorld, const Vec3& worldCenter, const SphereStamp& stamp);

  /// Counts the texels whose `mask` byte (red) is 128 or more, on every `step`-th column and row,
  /// per channel at or above `thresholdByte`. `mask` must match the texture's size; null counts
  /// every covered texel. Recounts once; stamps keep the counts current afterwards.
  void SetCounting(const Texture* mask, std::uint8_t thresholdByte, int step);
  bool counting() const { return counting_; }
  const ChannelCounts& counts() const { return counts_; }
  /// The same counts by a full pass over the texture and mask as they are now.
  ChannelCounts Recount() const;
  /// Per pixel, 1 when it is counted (the mask and coverage as SetCounting reduced them).
  const std::vector<std::uint8_t>& countedMap() const { return maskInside_; }

 private:
  struct Texel {
    Vec3 position;
    std::uint32_t pixel;
  };
  void BuildGrid(std::vector<Texel> texels);

  std::shared_ptr<Texture> target_;
  // Texels sorted by grid cell: cell c holds [cellStart_[c], cellStart_[c + 1]).
  std::vector<float> texelX_, texelY_, texelZ_;
  std::vector<std::uint32_t> texelPixel_;
  // The same pixel as (y << 16 | x), so a stamp needs no division.
  std::vector<std::uint32_t> texelXY_;
  std::vector<std::uint8_t> texelCounted_;
  std::vector<std::uint32_t> cellStart_;
  // The pixels each cell's texels cover, [x0, x1) x [y0, y1); empty for an empty cell.
  struct CellBox {
    std::uint16_t x0 = 0xffff, y0 = 0xffff, x1 = 0, y1 = 0;
  };
  std::vector<CellBox> cellBox_;
  Vec3 gridMin_{0.f};
  float cellSize_ = 1.f;
  std::array<int, 3> cells_{0, 0, 0};
  // Per pixel: 1 when the mesh covers it.
  std::vector<std::uint8_t> covered_;
  // Pixel index -> texel slot + 1 (0: not on the surface).
  std::vector<std::uint32_t> slotOfPixel_;

  bool counting_ = false;
  // Per pixel: 1 when it is counted (covered, inside the mask, on the read-back grid).
  std::vector<std::uint8_t> maskInside_;
  int step_ = 1;
  std::uint8_t threshold_ = 127;
  ChannelCounts counts_;
};

}  // namespace engine
