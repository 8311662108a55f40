/*
 * Turns a mesh and a target texture into paintable texels, stamps spheres of paint on them and
 * keeps per-channel counts current. Build rasterises the triangles in UV space so that each
 * covered texel gets an object-space point, then BuildGrid sorts the texels by grid cell into
 * parallel arrays indexed by slot. StampSphere visits the cells around the sphere, writes pixels
 * and adds the difference in passing channels to counts_. SetCounting picks the texels that count
 * and takes a full Recount as the base for those differences, so pixels written by other means
 * need a new SetCounting.
 */
#include "platform/paint/paint_surface.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

// Sections: rasterising the mesh in UV space | the grid | stamping | counting.

namespace engine {
namespace {

// A texel centre this close outside a triangle edge still belongs to it, so shared edges leave no
// crack between their triangles.
constexpr float kEdgeSlack = 1e-4f;
// Aim for about this many surface texels per grid cell: few enough that a small stamp tests
// little more than it paints, many enough that the cell table stays small.
constexpr int kTexelsPerCell = 48;
// Bounds the cell table on very large textures; beyond it cells simply hold more texels.
constexpr int kMaxCellsPerAxis = 96;

// One entry per pixel of the target, row by row. A position means something only where filled is
// 1.
struct Raster {
  int width = 0, height = 0;
  std::vector<Vec3> position;
  std::vector<std::uint8_t> filled;
};

// Twice the signed area of a, b, p; the sign tells on which side of the line a-b the point lies.
// For (0,0), (4,0), (0,4) it is 16.
float Edge(const Vec2& a, const Vec2& b, const Vec2& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

// Gives each texel centre inside the triangle the surface point its barycentric weights describe.
// Where triangles overlap in UV space, the later one wins.
void RasteriseTriangle(Raster& r, const Vec2 t[3], const Vec3 p[3]) {
  const float area = Edge(t[0], t[1], t[2]);
  // A triangle without area in UV space covers no texel, and its inverse would blow up the
  // weights.
  if (std::abs(area) < 1e-12f) return;
  // Dividing by the signed area makes the weights positive inside for either winding, so mirrored
  // UV islands are filled too.
  const float inv = 1.f / area;
  // The box is clamped to the picture: UVs outside 0..1 are cut off, not wrapped round.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min({t[0].x, t[1].x, t[2].x}))));
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min({t[0].y, t[1].y, t[2].y}))));
  const int x1 =
      std::min(r.width - 1, static_cast<int>(std::ceil(std::max({t[0].x, t[1].x, t[2].x}))));
  const int y1 =
      std::min(r.height - 1, static_cast<int>(std::ceil(std::max({t[0].y, t[1].y, t[2].y}))));
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const Vec2 c{x + 0.5f, y + 0.5f};
      const float w0 = Edge(t[1], t[2], c) * inv;
      const float w1 = Edge(t[2], t[0], c) * inv;
      const float w2 = 1.f - w0 - w1;
      if (w0 < -kEdgeSlack || w1 < -kEdgeSlack || w2 < -kEdgeSlack) continue;
      const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
      r.position[i] = p[0] * w0 + p[1] * w1 + p[2] * w2;
      r.filled[i] = 1;
    }
  }
}

// Grows every island by one texel, copying the nearest covered neighbour's surface point.
void PadOnce(Raster& r) {
  // Coverage is tested on a copy, so a texel filled in this pass cannot pass its point on, and one
  // pass grows exactly one texel.
  const std::vector<std::uint8_t> before = r.filled;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
      if (before[i]) continue;
      // The four sides come before the diagonals, so the nearest neighbour is taken when several
      // are covered.
      for (auto [dx, dy] :
           {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= r.width || ny >= r.height) continue;
        const std::size_t n = static_cast<std::size_t>(ny) * r.width + nx;
        if (!before[n]) continue;
        r.position[i] = r.position[n];
        r.filled[i] = 1;
        break;
      }
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rasterising the mesh in UV space

PaintSurface PaintSurface::Build(const Mesh& mesh, std::shared_ptr<Texture> target) {
  PaintSurface s;
  s.target_ = std::move(target);
  // Without a target of some size, or without one UV per vertex, the surface comes back with no
  // texels.
  if (!s.target_ || s.target_->width <= 0 || s.target_->height <= 0 ||
      mesh.uv.size() != mesh.vertices.size()) {
    return s;
  }
  Raster r;
  r.width = s.target_->width;
  r.height = s.target_->height;
  const std::size_t pixels = static_cast<std::size_t>(r.width) * r.height;
  r.position.assign(pixels, Vec3(0.f));
  r.filled.assign(pixels, 0);
  // The renderer samples row 0 (uploaded first) at v = 1: texel (x, y) is UV
  // ((x + 0.5) / w, 1 - (y + 0.5) / h).
  const Vec2 scale{static_cast<float>(r.width), static_cast<float>(r.height)};
  // Written as k + 2 so that an empty index list does not wrap round below zero; one or two
  // leftover indices are ignored.
  for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    Vec2 t[3];
    Vec3 p[3];
    for (int j = 0; j < 3; ++j) {
      const std::uint32_t v = mesh.indices[k + j];
      // One index out of range drops the whole surface, not just its triangle.
      if (v >= mesh.vertices.size()) return s;
      // On a 64 x 64 target, UV (0.5, 0.75) lands at texel position (32, 16).
      t[j] = Vec2(mesh.uv[v].x, 1.f - mesh.uv[v].y) * scale;
      p[j] = mesh.vertices[v];
    }
    RasteriseTriangle(r, t, p);
  }
  // The padding lets paint run a little past each island's edge, where texture filtering would
  // otherwise blend in unpainted texels.
  for (int pass = 0; pass < kSeamPadding; ++pass) PadOnce(r);

  std::vector<Texel> texels;
  s.covered_.assign(pixels, 0);
  for (std::size_t i = 0; i < pixels; ++i) {
    if (!r.filled[i]) continue;
    texels.push_back({r.position[i], static_cast<std::uint32_t>(i)});
    // Padded texels are covered as well, so they take paint and can be counted.
    s.covered_[i] = 1;
  }
  // covered_ has to be filled by now, since BuildGrid sizes slotOfPixel_ from it.
  s.BuildGrid(std::move(texels));
  return s;
}

bool PaintSurface::SurfacePoint(int x, int y, Vec3& point) const {
  if (!target_ || x < 0 || y < 0 || x >= target_->width || y >= target_->height) return false;
  // Slots are stored plus one, which leaves 0 to mean a pixel with no surface behind it.
  const std::uint32_t slot = slotOfPixel_[static_cast<std::size_t>(y) * target_->width + x];
  if (slot == 0) return false;
  point = {texelX_[slot - 1], texelY_[slot - 1], texelZ_[slot - 1]};
  return true;
}

// ---------------------------------------------------------------------------------------------
// The grid

void PaintSurface::BuildGrid(std::vector<Texel> texels) {
  // A counting sort by cell: count the texels per cell, sum the counts into start offsets, then
  // place every texel in its slot.
  slotOfPixel_.assign(covered_.size(), 0);
  if (texels.empty()) return;
  Vec3 lo = texels[0].position, hi = lo;
  for (const Texel& t : texels) {
    lo = glm::min(lo, t.position);
    hi = glm::max(hi, t.position);
  }
  const Vec3 extent = hi - lo;
  // The floor keeps cellSize_ above zero when all points coincide.
  const float longest = std::max({extent.x, extent.y, extent.z, 1e-6f});
  // The square root fits a surface, which fills cells roughly with the square of the resolution:
  // 4800 texels give sqrt(4800 / 48) = 10 cells along the longest axis.
  const int perAxis =
      std::clamp(static_cast<int>(std::sqrt(static_cast<double>(texels.size()) / kTexelsPerCell)),
                 1, kMaxCellsPerAxis);
  cellSize_ = longest / static_cast<float>(perAxis);
  gridMin_ = lo;
  for (int a = 0; a < 3; ++a) {
    // A flat axis still gets one cell. An extent of exactly 10 cells gets 11, so the farthest
    // point has a cell of its own.
    cells_[a] = std::max(1, static_cast<int>(std::ceil(extent[a] / cellSize_ + 1e-4f)));
  }
  auto cellOf = [&](const Vec3& p) {
    int c[3];
    for (int a = 0; a < 3; ++a) {
      c[a] = std::clamp(static_cast<int>((p[a] - gridMin_[a]) / cellSize_), 0, cells_[a] - 1);
    }
    // x varies fastest, so neighbouring cells of one row are also neighbours in the slot arrays.
    // StampSphere relies on this order.
    return static_cast<std::uint32_t>((c[2] * cells_[1] + c[1]) * cells_[0] + c[0]);
  };
  const std::size_t cellCount = static_cast<std::size_t>(cells_[0]) * cells_[1] * cells_[2];
  cellStart_.assign(cellCount + 1, 0);
  std::vector<std::uint32_t> cellOfTexel(texels.size());
  for (std::size_t i = 0; i < texels.size(); ++i) {
    cellOfTexel[i] = cellOf(texels[i].position);
    // Counting one place further on lets the running sum end up as start offsets: counts 2, 0, 3
    // become 0, 2, 2, 5. Cell c then owns the slots from cellStart_[c] up to cellStart_[c + 1].
    ++cellStart_[cellOfTexel[i] + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
  // The next free slot of each cell; cellStart_ itself must stay as it is.
  std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
  texelX_.resize(texels.size());
  texelY_.resize(texels.size());
  texelZ_.resize(texels.size());
  texelPixel_.resize(texels.size());
  texelXY_.resize(texels.size());
  // Nothing counts until SetCounting marks it.
  texelCounted_.assign(texels.size(), 0);
  cellBox_.assign(cellCount, CellBox{});
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const std::uint32_t slot = next[cellOfTexel[i]]++;
    texelX_[slot] = texels[i].position.x;
    texelY_[slot] = texels[i].position.y;
    texelZ_[slot] = texels[i].position.z;
    texelPixel_[slot] = texels[i].pixel;
    const std::uint32_t width = static_cast<std::uint32_t>(target_->width);
    const std::uint32_t x = texels[i].pixel % width, y = texels[i].pixel / width;
    // Row and column share one word, and the box ends below hold x + 1 and y + 1 in 16 bits, so a
    // target side may be at most 65535 texels.
    texelXY_[slot] = y << 16 | x;
    CellBox& box = cellBox_[cellOfTexel[i]];
    box.x0 = std::min<std::uint16_t>(box.x0, static_cast<std::uint16_t>(x));
    box.y0 = std::min<std::uint16_t>(box.y0, static_cast<std::uint16_t>(y));
    // The upper ends lie one past the last texel, so a box with x1 <= x0 is an empty cell.
    box.x1 = std::max<std::uint16_t>(box.x1, static_cast<std::uint16_t>(x + 1));
    box.y1 = std::max<std::uint16_t>(box.y1, static_cast<std::uint16_t>(y + 1));
    slotOfPixel_[texels[i].pixel] = slot + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Stamping

namespace {

// Per byte of `w`, 0x80 where the byte is at least the threshold whose low seven bits are spread
// over `t7` (th & 0x7f in every byte). Setting each byte's top bit before subtracting keeps the
// borrows inside their bytes.
template <bool kHighThreshold>
inline std::uint32_t AtLeast(std::uint32_t w, std::uint32_t t7) {
  constexpr std::uint32_t kTop = 0x80808080u;
  // With a threshold of 100, byte 100 gives 228 - 100 = 128 and passes, while 99 gives 127 and
  // fails. With 200 the low bits are 72: byte 90 gives 146, but its own top bit is clear, so it
  // fails.
  const std::uint32_t low = ((w & 0x7f7f7f7fu) | kTop) - t7;
  // A threshold below 128: a set top bit passes at once; otherwise the low bits must pass too.
  return kHighThreshold ? (low & w & kTop) : ((low | w) & kTop);
}

/// What one stamp needs per texel, hoisted out of the loop.
struct StampContext {
  std::uint8_t* pixels;
  int width;
  std::uint32_t t7;  // the threshold's low seven bits in every byte
  bool highThreshold;
  const std::uint8_t* paint;  // same size as the target, or null (then `flat`)
  std::uint8_t flat[4];
  // In world units, like the squared distances it is compared with.
  float radius2;
  float radius;
  float hardness;
  float opacity;
  int changed = 0;
  // Count changes as four byte-wide lanes, emptied into `counts` before any lane can overflow.
  std::uint32_t lanesNew = 0, lanesOld = 0;
  // Texels added to the lanes since the last Flush.
  int pending = 0;
  ChannelCounts* counts;

  // Moves each 0x80 down to 1, so the results of several texels can be added up, one byte per
  // channel.
  std::uint32_t Passing(std::uint32_t w) const {
    return (highThreshold ? AtLeast<true>(w, t7) : AtLeast<false>(w, t7)) >> 7;
  }
  void Flush() {
    auto lane = [this](int shift) {
      // Widened before subtracting, because painting over can lower a count. The total is left
      // alone, as it depends on the mask and not on the paint.
      return static_cast<std::int64_t>((lanesNew >> shift) & 0xffu) -
             static_cast<std::int64_t>((lanesOld >> shift) & 0xffu);
    };
    counts->r += lane(0), counts->g += lane(8), counts->b += lane(16), counts->a += lane(24);
    lanesNew = lanesOld = 0;
    pending = 0;
  }
};

// One texel inside the sphere, `d2` its squared distance; kHard: full strength, a plain copy.
template <bool kHard>
inline void StampTexel(StampContext& c, float d2, std::uint32_t xy, bool counted) {
  const std::size_t pixel =
      static_cast<std::size_t>(xy >> 16) * static_cast<std::size_t>(c.width) + (xy & 0xffffu);
  std::uint8_t* dst = c.pixels + pixel * 4;
  const std::uint8_t* src = c.paint ? c.paint + pixel * 4 : c.flat;
  std::uint32_t before, after;
  std::memcpy(&before, dst, 4);
  if constexpr (kHard) {
    std::memcpy(&after, src, 4);
  } else {
    const float dist = std::sqrt(d2) / c.radius;
    // Full strength up to the hardness, then a straight fall to zero at the rim: hardness 0.5 at
    // distance 0.75 gives 0.25 / 0.5 = 0.5. The small minimum avoids dividing by zero at hardness
    // 1.
    const float falloff =
        dist <= c.hardness ? 1.f : (1.f - dist) / std::max(1.f - c.hardness, 1e-6f);
    const float w = std::clamp(falloff, 0.f, 1.f) * c.opacity;
    std::uint8_t out[4];
    for (int k = 0; k < 4; ++k) {
      out[k] = static_cast<std::uint8_t>(std::lround(dst[k] + (src[k] - dst[k]) * w));
    }
    std::memcpy(&after, out, 4);
  }
  // Repainting the same bytes is no change, so a brush held still reports 0 once its paint has
  // settled.
  if (after == before) return;
  std::memcpy(dst, &after, 4);
  ++c.changed;
  // All ones for a counted texel and zero otherwise, which drops the others without a branch.
  const std::uint32_t mask = 0u - static_cast<std::uint32_t>(counted);
  c.lanesNew += c.Passing(after) & mask;
  c.lanesOld += c.Passing(before) & mask;
  // Each texel adds at most 1 per lane; a 256th could carry into the next channel.
  if (++c.pending == 255) c.Flush();
}

}  // namespace

int PaintSurface::StampSphere(const Mat4& localToWorld, const Vec3& worldCenter,
                              const SphereStamp& stamp) {
  // Returns the number of texels whose bytes changed, counted or not; 0 also stands for a stamp
  // that could not reach anything.
  if (empty() || stamp.radius <= 0.f || stamp.opacity <= 0.f) return 0;
  Texture& tex = *target_;
  const glm::mat3 linear(localToWorld);
  // A transform flattened along some axis has no inverse to bring the sphere into object space.
  if (std::abs(glm::determinant(linear)) < 1e-12f) return 0;
  const glm::mat3 inverseLinear = glm::inverse(linear);
  const Vec3 translation(localToWorld[3]);
  const Vec3 center = inverseLinear * (worldCenter - translation);

  // The world sphere is an ellipsoid in object space; its box along axis a is r * |row a| of
  // the inverse.
  int lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    // glm indexes by column first, so a row is gathered across the three columns. An object scaled
    // by 2 has inverse rows of length 0.5, and a radius of 1 becomes a half extent of 0.5.
    const Vec3 row{inverseLinear[0][a], inverseLinear[1][a], inverseLinear[2][a]};
    const float half = stamp.radius * glm::length(row);
    // floor is needed here, since a plain cast would turn -0.5 into cell 0 and miss that the
    // sphere ends before the grid.
    lo[a] = static_cast<int>(std::floor((center[a] - half - gridMin_[a]) / cellSize_));
    hi[a] = static_cast<int>(std::floor((center[a] + half - gridMin_[a]) / cellSize_));
    // Missing the grid on a single axis is enough to miss it altogether. This has to be tested
    // before clamping, which would hide it.
    if (hi[a] < 0 || lo[a] >= cells_[a]) return 0;
    lo[a] = std::max(lo[a], 0);
    hi[a] = std::min(hi[a], cells_[a] - 1);
  }

  StampContext c{};
  c.pixels = tex.pixels.data();
  c.width = tex.width;
  c.t7 = (threshold_ & 0x7fu) * 0x01010101u;
  c.highThreshold = threshold_ >= 128;
  const bool samePaintSize = stamp.paint && stamp.paint->width == tex.width &&
                             stamp.paint->height == tex.height && !stamp.paint->pixels.empty();
  // A picture of another size is sampled nearest into a copy of the target's size once.
  std::vector<std::uint8_t> resampled;
  if (stamp.paint && !stamp.paint->pixels.empty() && !samePaintSize) {
    resampled.resize(tex.pixels.size());
    for (int y = 0; y < tex.height; ++y) {
      // Integer scaling picks the source row: row 63 of 64 reads row 31 of a picture 32 high.
      const int sy = y * stamp.paint->height / tex.height;
      for (int x = 0; x < tex.width; ++x) {
        const int sx = x * stamp.paint->width / tex.width;
        std::memcpy(
            &resampled[(static_cast<std::size_t>(y) * tex.width + x) * 4],
            &stamp.paint->pixels[(static_cast<std::size_t>(sy) * stamp.paint->width + sx) * 4], 4);
      }
    }
  }
  // A null pointer here makes StampTexel use the flat colour.
  c.paint =
      samePaintSize ? stamp.paint->pixels.data() : (resampled.empty() ? nullptr : resampled.data());
  const Color col = stamp.color;
  const float channels[4] = {col.r, col.g, col.b, col.a};
  for (int k = 0; k < 4; ++k) {
    c.flat[k] = static_cast<std::uint8_t>(std::lround(std::clamp(channels[k], 0.f, 1.f) * 255.f));
  }
  c.radius = stamp.radius;
  c.radius2 = stamp.radius * stamp.radius;
  c.hardness = stamp.hardness;
  c.opacity = std::min(stamp.opacity, 1.f);
  // For an object-space offset q, dot(q, metric * q) is the squared length of linear * q, that is,
  // the squared world distance.
  const glm::mat3 metric = glm::transpose(linear) * linear;
  const float m = metric[0][0];
  const float tolerance = 1e-5f * m;
  // Rotation with one common scale leaves m times the identity, so a single factor replaces the
  // matrix product. At scale 2, m is 4 and an offset of 0.5 gives 4 * 0.25 = 1.
  const bool uniform = std::abs(metric[1][1] - m) <= tolerance &&
                       std::abs(metric[2][2] - m) <= tolerance &&
                       std::abs(metric[0][1]) <= tolerance && std::abs(metric[0][2]) <= tolerance &&
                       std::abs(metric[1][2]) <= tolerance;
  // Only at full hardness and opacity does every texel inside take the paint unblended, which lets
  // the falloff be skipped.
  const bool hard = stamp.hardness >= 1.f && stamp.opacity >= 1.f;
  c.counts = &counts_;

  // The changed rectangle grows by whole cells (their pixel boxes), not per texel.
  int minX = tex.width, minY = tex.height, maxX = -1, maxY = -1;
  auto visit = [&](auto distance2, auto stampTexel) {
    // A local copy: its fields stay in registers, where the pixel stores (bytes, which may alias
    // anything) would make the compiler reload them for every texel.
    StampContext local = c;
    const float* px = texelX_.data();
    const float* py = texelY_.data();
    const float* pz = texelZ_.data();
    const std::uint32_t* xy = texelXY_.data();
    const std::uint8_t* counted = texelCounted_.data();
    for (int z = lo[2]; z <= hi[2]; ++z) {
      for (int y = lo[1]; y <= hi[1]; ++y) {
        const std::size_t rowCell = (static_cast<std::size_t>(z) * cells_[1] + y) * cells_[0];
        const int before = local.changed;
        // The row's cells are contiguous, so one slot range covers them all. Texels in the cells'
        // corners outside the sphere fall out at the distance test.
        const std::uint32_t end = cellStart_[rowCell + hi[0] + 1];
        for (std::uint32_t s = cellStart_[rowCell + lo[0]]; s < end; ++s) {
          const float d2 = distance2(px[s] - center.x, py[s] - center.y, pz[s] - center.z);
          if (d2 <= local.radius2) stampTexel(local, d2, xy[s], counted[s] != 0);
        }
        // Rows where nothing changed must not widen the rectangle.
        if (local.changed == before) continue;
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const CellBox& box = cellBox_[rowCell + x];
          if (box.x1 <= box.x0) continue;
          minX = std::min<int>(minX, box.x0), maxX = std::max<int>(maxX, box.x1);
          minY = std::min<int>(minY, box.y0), maxY = std::max<int>(maxY, box.y1);
        }
      }
    }
    // Hands back the change count and the lanes not yet flushed, both needed below.
    c = local;
  };
  const float u2 = m;
  auto uniformDistance = [u2](float x, float y, float z) { return u2 * (x * x + y * y + z * z); };
  auto metricDistance = [metric](float x, float y, float z) {
    const Vec3 q{x, y, z};
    return glm::dot(q, metric * q);
  };
  if (uniform && hard) {
    visit(uniformDistance, StampTexel<true>);
  } else if (uniform) {
    visit(uniformDistance, StampTexel<false>);
  } else if (hard) {
    visit(metricDistance, StampTexel<true>);
  } else {
    visit(metricDistance, StampTexel<false>);
  }
  // Up to 254 texels may still wait in the lanes; without this last Flush counts_ would drift from
  // the pixels.
  c.Flush();
  // The maxima are one past the last texel, as in the cell boxes.
  if (c.changed > 0) tex.MarkRectChanged(minX, minY, maxX, maxY);
  return c.changed;
}

// ---------------------------------------------------------------------------------------------
// Counting

void PaintSurface::SetCounting(const Texture* mask, std::uint8_t thresholdByte, int step) {
  counting_ = true;
  threshold_ = thresholdByte;
  // A step below 1 would make the remainder below divide by zero or run backwards.
  step_ = std::max(step, 1);
  const bool maskFits = mask && target_ && mask->width == target_->width &&
                        mask->height == target_->height && !mask->pixels.empty();
  maskInside_.assign(covered_.size(), 0);
  for (std::size_t i = 0; i < covered_.size(); ++i) {
    const int x = static_cast<int>(i % static_cast<std::size_t>(target_->width));
    const int y = static_cast<int>(i / static_cast<std::size_t>(target_->width));
    const bool onGrid = x % step_ == 0 && y % step_ == 0;
    // No mask at all lets every covered texel count, whereas a mask that is empty or of another
    // size lets none count. Pixels are four bytes each, with red first.
    const bool inMask = maskFits ? mask->pixels[i * 4] >= 128 : mask == nullptr;
    // With a step of 2, texel (4, 6) can count and (5, 6) cannot.
    maskInside_[i] = static_cast<std::uint8_t>(covered_[i] && onGrid && inMask);
  }
  for (std::size_t s = 0; s < texelPixel_.size(); ++s) {
    // The same flags in slot order, so StampSphere reads them alongside the positions.
    texelCounted_[s] = maskInside_[texelPixel_[s]];
  }
  // The old counts belong to the previous mask, threshold and step, so later stamps need a fresh
  // base.
  counts_ = Recount();
}

namespace {

template <bool kHighThreshold>
ChannelCounts CountAll(const std::uint8_t* px, const std::uint8_t* inside, std::size_t n,
                       std::uint8_t th) {
  ChannelCounts c;
  const std::uint32_t t7 = (th & 0x7fu) * 0x01010101u;
  // Four byte-wide counters in one word, emptied before any can pass 255.
  constexpr std::size_t kBlock = 255;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t stop = std::min(n, start + kBlock);
    std::uint32_t lanes = 0, total = 0;
    for (std::size_t i = start; i < stop; ++i) {
      std::uint32_t w;
      std::memcpy(&w, px + i * 4, 4);
      // Must be exactly 0 or 1: it is added to the total and, negated, becomes the mask that keeps
      // or clears all four lanes.
      const std::uint32_t in = inside[i];
      total += in;
      lanes += (AtLeast<kHighThreshold>(w, t7) >> 7) & (0u - in);
    }
    c.total += total;
    c.r += lanes & 0xffu;
    c.g += (lanes >> 8) & 0xffu;
    c.b += (lanes >> 16) & 0xffu;
    c.a += lanes >> 24;
  }
  return c;
}

}  // namespace

// Scans the full picture, where StampSphere only adds differences. Before SetCounting has run, all
// counts are zero.
ChannelCounts PaintSurface::Recount() const {
  if (!counting_ || !target_) return {};
  // The lanes take red from the lowest byte of the word, which holds only when the first byte in
  // memory is the lowest.
  static_assert(std::endian::native == std::endian::little, "channels are read as one word");
  const std::uint8_t* px = target_->pixels.data();
  const std::size_t n = maskInside_.size();
  // The threshold's half is chosen once here, so the loop does not test it for every texel.
  return threshold_ >= 128 ? CountAll<true>(px, maskInside_.data(), n, threshold_)
                           : CountAll<false>(px, maskInside_.data(), n, threshold_);
}

}  // namespace engine
