#include "platform/paint/paint_surface.h"

#include <algorithm>
#include <cmath>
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
constexpr int kMaxCellsPerAxis = 96;

struct Raster {
  int width = 0, height = 0;
  std::vector<Vec3> position;
  std::vector<std::uint8_t> filled;
};

float Edge(const Vec2& a, const Vec2& b, const Vec2& p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

void RasteriseTriangle(Raster& r, const Vec2 t[3], const Vec3 p[3]) {
  const float area = Edge(t[0], t[1], t[2]);
  if (std::abs(area) < 1e-12f) return;
  const float inv = 1.f / area;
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
  const std::vector<std::uint8_t> before = r.filled;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * r.width + x;
      if (before[i]) continue;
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
  for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    Vec2 t[3];
    Vec3 p[3];
    for (int j = 0; j < 3; ++j) {
      const std::uint32_t v = mesh.indices[k + j];
      if (v >= mesh.vertices.size()) return s;
      t[j] = Vec2(mesh.uv[v].x, 1.f - mesh.uv[v].y) * scale;
      p[j] = mesh.vertices[v];
    }
    RasteriseTriangle(r, t, p);
  }
  for (int pass = 0; pass < kSeamPadding; ++pass) PadOnce(r);

  std::vector<Texel> texels;
  s.covered_.assign(pixels, 0);
  for (std::size_t i = 0; i < pixels; ++i) {
    if (!r.filled[i]) continue;
    texels.push_back({r.position[i], static_cast<std::uint32_t>(i)});
    s.covered_[i] = 1;
  }
  s.BuildGrid(std::move(texels));
  return s;
}

bool PaintSurface::SurfacePoint(int x, int y, Vec3& point) const {
  if (!target_ || x < 0 || y < 0 || x >= target_->width || y >= target_->height) return false;
  const std::uint32_t slot = slotOfPixel_[static_cast<std::size_t>(y) * target_->width + x];
  if (slot == 0) return false;
  point = texelPosition_[slot - 1];
  return true;
}

// ---------------------------------------------------------------------------------------------
// The grid

void PaintSurface::BuildGrid(std::vector<Texel> texels) {
  slotOfPixel_.assign(covered_.size(), 0);
  if (texels.empty()) return;
  Vec3 lo = texels[0].position, hi = lo;
  for (const Texel& t : texels) {
    lo = glm::min(lo, t.position);
    hi = glm::max(hi, t.position);
  }
  const Vec3 extent = hi - lo;
  const float longest = std::max({extent.x, extent.y, extent.z, 1e-6f});
  const int perAxis =
      std::clamp(static_cast<int>(std::sqrt(static_cast<double>(texels.size()) / kTexelsPerCell)),
                 1, kMaxCellsPerAxis);
  cellSize_ = longest / static_cast<float>(perAxis);
  gridMin_ = lo;
  for (int a = 0; a < 3; ++a) {
    cells_[a] = std::max(1, static_cast<int>(std::ceil(extent[a] / cellSize_ + 1e-4f)));
  }
  auto cellOf = [&](const Vec3& p) {
    int c[3];
    for (int a = 0; a < 3; ++a) {
      c[a] = std::clamp(static_cast<int>((p[a] - gridMin_[a]) / cellSize_), 0, cells_[a] - 1);
    }
    return static_cast<std::uint32_t>((c[2] * cells_[1] + c[1]) * cells_[0] + c[0]);
  };
  const std::size_t cellCount = static_cast<std::size_t>(cells_[0]) * cells_[1] * cells_[2];
  cellStart_.assign(cellCount + 1, 0);
  std::vector<std::uint32_t> cellOfTexel(texels.size());
  for (std::size_t i = 0; i < texels.size(); ++i) {
    cellOfTexel[i] = cellOf(texels[i].position);
    ++cellStart_[cellOfTexel[i] + 1];
  }
  for (std::size_t c = 0; c < cellCount; ++c) cellStart_[c + 1] += cellStart_[c];
  std::vector<std::uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
  texelPosition_.resize(texels.size());
  texelPixel_.resize(texels.size());
  texelCounted_.assign(texels.size(), 0);
  for (std::size_t i = 0; i < texels.size(); ++i) {
    const std::uint32_t slot = next[cellOfTexel[i]]++;
    texelPosition_[slot] = texels[i].position;
    texelPixel_[slot] = texels[i].pixel;
    slotOfPixel_[texels[i].pixel] = slot + 1;
  }
}

// ---------------------------------------------------------------------------------------------
// Stamping

int PaintSurface::StampSphere(const Mat4& localToWorld, const Vec3& worldCenter,
                              const SphereStamp& stamp) {
  if (empty() || stamp.radius <= 0.f || stamp.opacity <= 0.f) return 0;
  Texture& tex = *target_;
  const glm::mat3 linear(localToWorld);
  if (std::abs(glm::determinant(linear)) < 1e-12f) return 0;
  const glm::mat3 inverseLinear = glm::inverse(linear);
  const Vec3 translation(localToWorld[3]);
  const Vec3 center = inverseLinear * (worldCenter - translation);

  // The world sphere is an ellipsoid in object space; its box along axis a is r * |row a| of
  // the inverse.
  int lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    const Vec3 row{inverseLinear[0][a], inverseLinear[1][a], inverseLinear[2][a]};
    const float half = stamp.radius * glm::length(row);
    lo[a] = static_cast<int>(std::floor((center[a] - half - gridMin_[a]) / cellSize_));
    hi[a] = static_cast<int>(std::floor((center[a] + half - gridMin_[a]) / cellSize_));
    if (hi[a] < 0 || lo[a] >= cells_[a]) return 0;
    lo[a] = std::max(lo[a], 0);
    hi[a] = std::min(hi[a], cells_[a] - 1);
  }

  const float r2 = stamp.radius * stamp.radius;
  const bool hard = stamp.hardness >= 1.f && stamp.opacity >= 1.f;
  const bool samePaintSize = stamp.paint && stamp.paint->width == tex.width &&
                             stamp.paint->height == tex.height && !stamp.paint->pixels.empty();
  const std::uint8_t flat[4] = {
      static_cast<std::uint8_t>(std::lround(std::clamp(stamp.color.r, 0.f, 1.f) * 255.f)),
      static_cast<std::uint8_t>(std::lround(std::clamp(stamp.color.g, 0.f, 1.f) * 255.f)),
      static_cast<std::uint8_t>(std::lround(std::clamp(stamp.color.b, 0.f, 1.f) * 255.f)),
      static_cast<std::uint8_t>(std::lround(std::clamp(stamp.color.a, 0.f, 1.f) * 255.f))};
  std::uint8_t* pixels = tex.pixels.data();
  const std::uint8_t th = threshold_;
  int changed = 0;
  int minX = tex.width, minY = tex.height, maxX = -1, maxY = -1;

  auto source = [&](std::uint32_t pixel) -> const std::uint8_t* {
    if (samePaintSize) return stamp.paint->pixels.data() + std::size_t{pixel} * 4;
    if (!stamp.paint || stamp.paint->pixels.empty()) return flat;
    const int x = static_cast<int>(pixel % static_cast<std::uint32_t>(tex.width));
    const int y = static_cast<int>(pixel / static_cast<std::uint32_t>(tex.width));
    const int sx = x * stamp.paint->width / tex.width;
    const int sy = y * stamp.paint->height / tex.height;
    return stamp.paint->pixels.data() +
           (static_cast<std::size_t>(sy) * stamp.paint->width + sx) * 4;
  };

  for (int z = lo[2]; z <= hi[2]; ++z) {
    for (int y = lo[1]; y <= hi[1]; ++y) {
      const std::size_t rowCell = (static_cast<std::size_t>(z) * cells_[1] + y) * cells_[0];
      const std::uint32_t begin = cellStart_[rowCell + lo[0]];
      const std::uint32_t end = cellStart_[rowCell + hi[0] + 1];
      for (std::uint32_t s = begin; s < end; ++s) {
        const Vec3 d = linear * (texelPosition_[s] - center);
        const float d2 = glm::dot(d, d);
        if (d2 > r2) continue;
        const std::uint32_t pixel = texelPixel_[s];
        std::uint8_t* dst = pixels + std::size_t{pixel} * 4;
        const std::uint8_t* src = source(pixel);
        std::uint8_t out[4];
        if (hard) {
          out[0] = src[0], out[1] = src[1], out[2] = src[2], out[3] = src[3];
        } else {
          const float dist = std::sqrt(d2) / stamp.radius;
          const float falloff =
              dist <= stamp.hardness ? 1.f : (1.f - dist) / std::max(1.f - stamp.hardness, 1e-6f);
          const float w = std::clamp(falloff, 0.f, 1.f) * std::min(stamp.opacity, 1.f);
          for (int c = 0; c < 4; ++c) {
            out[c] = static_cast<std::uint8_t>(std::lround(dst[c] + (src[c] - dst[c]) * w));
          }
        }
        if (out[0] == dst[0] && out[1] == dst[1] && out[2] == dst[2] && out[3] == dst[3]) continue;
        if (texelCounted_[s]) {
          counts_.r += (out[0] >= th) - (dst[0] >= th);
          counts_.g += (out[1] >= th) - (dst[1] >= th);
          counts_.b += (out[2] >= th) - (dst[2] >= th);
          counts_.a += (out[3] >= th) - (dst[3] >= th);
        }
        dst[0] = out[0], dst[1] = out[1], dst[2] = out[2], dst[3] = out[3];
        ++changed;
        const int px = static_cast<int>(pixel % static_cast<std::uint32_t>(tex.width));
        const int py = static_cast<int>(pixel / static_cast<std::uint32_t>(tex.width));
        minX = std::min(minX, px), maxX = std::max(maxX, px);
        minY = std::min(minY, py), maxY = std::max(maxY, py);
      }
    }
  }
  if (changed > 0) tex.MarkRectChanged(minX, minY, maxX + 1, maxY + 1);
  return changed;
}

// ---------------------------------------------------------------------------------------------
// Counting

void PaintSurface::SetCounting(const Texture* mask, std::uint8_t thresholdByte, int step) {
  counting_ = true;
  threshold_ = thresholdByte;
  step_ = std::max(step, 1);
  const bool maskFits = mask && target_ && mask->width == target_->width &&
                        mask->height == target_->height && !mask->pixels.empty();
  maskInside_.assign(covered_.size(), 0);
  for (std::size_t i = 0; i < covered_.size(); ++i) {
    const int x = static_cast<int>(i % static_cast<std::size_t>(target_->width));
    const int y = static_cast<int>(i / static_cast<std::size_t>(target_->width));
    const bool onGrid = x % step_ == 0 && y % step_ == 0;
    const bool inMask = maskFits ? mask->pixels[i * 4] >= 128 : mask == nullptr;
    maskInside_[i] = static_cast<std::uint8_t>(covered_[i] && onGrid && inMask);
  }
  for (std::size_t s = 0; s < texelPixel_.size(); ++s) {
    texelCounted_[s] = maskInside_[texelPixel_[s]];
  }
  counts_ = Recount();
}

ChannelCounts PaintSurface::Recount() const {
  ChannelCounts c;
  if (!counting_ || !target_) return c;
  const std::uint8_t* px = target_->pixels.data();
  const std::uint8_t* inside = maskInside_.data();
  const std::uint8_t th = threshold_;
  const std::size_t n = maskInside_.size();
  // Branch-free sums in 32-bit lanes per block, so the pass runs at memory speed.
  constexpr std::size_t kBlock = 1u << 16;
  for (std::size_t start = 0; start < n; start += kBlock) {
    const std::size_t stop = std::min(n, start + kBlock);
    std::uint32_t t = 0, r = 0, g = 0, b = 0, a = 0;
    for (std::size_t i = start; i < stop; ++i) {
      const std::uint32_t in = inside[i];
      const std::uint8_t* p = px + i * 4;
      t += in;
      r += in & static_cast<std::uint32_t>(p[0] >= th);
      g += in & static_cast<std::uint32_t>(p[1] >= th);
      b += in & static_cast<std::uint32_t>(p[2] >= th);
      a += in & static_cast<std::uint32_t>(p[3] >= th);
    }
    c.total += t, c.r += r, c.g += g, c.b += b, c.a += a;
  }
  return c;
}

}  // namespace engine
