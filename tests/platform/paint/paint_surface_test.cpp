#include "platform/paint/paint_surface.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "platform/render/mesh.h"
#include "platform/scene/math.h"

using namespace engine;

namespace {

constexpr int kSize = 64;

/// The unit square in the XZ plane, UV = (x, z): texel (i, j) lies at ((i + .5) / n, 0, (j + .5) /
/// n).
std::shared_ptr<Mesh> UnitSquare(float uMax = 1.f) {
  auto m = std::make_shared<Mesh>();
  m->vertices = {{0, 0, 0}, {uMax, 0, 0}, {uMax, 0, 1}, {0, 0, 1}};
  m->normals.assign(4, Vec3(0, 1, 0));
  m->uv = {{0, 0}, {uMax, 0}, {uMax, 1}, {0, 1}};
  m->indices = {0, 1, 2, 0, 2, 3};
  return m;
}

std::shared_ptr<Texture> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                               std::uint8_t a) {
  auto t = std::make_shared<Texture>();
  t->width = w, t->height = h;
  t->pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < t->pixels.size(); i += 4) {
    t->pixels[i] = r, t->pixels[i + 1] = g, t->pixels[i + 2] = b, t->pixels[i + 3] = a;
  }
  return t;
}

Vec3 TexelPoint(int x, int y) { return {(x + 0.5f) / kSize, 0.f, 1.f - (y + 0.5f) / kSize}; }

struct BrushCase {
  const char* name;
  Vec3 position;
  Vec3 euler;
  Vec3 scale;
  /// The sphere's centre: a point of the square carried to world space, then lifted off it.
  Vec3 localCenter;
  Vec3 worldLift;
  float radius;
};

class SphereBrushExactTexels : public ::testing::TestWithParam<BrushCase> {};

// The brush paints exactly the texels whose surface point, in world space, is within the radius:
// under translation, rotation and non-uniform scale alike.
TEST_P(SphereBrushExactTexels, PaintsTheTexelsInsideTheSphereAndNoOthers) {
  const BrushCase& c = GetParam();
  auto target = Solid(kSize, kSize, 0, 0, 0, 0);
  PaintSurface surface = PaintSurface::Build(*UnitSquare(), target);
  ASSERT_EQ(surface.texelCount(), kSize * kSize);
  const Mat4 m = glm::translate(Mat4(1.f), c.position) * glm::mat4_cast(math::Euler(c.euler)) *
                 glm::scale(Mat4(1.f), c.scale);
  const Vec3 center = Vec3(m * Vec4(c.localCenter, 1.f)) + c.worldLift;
  SphereStamp stamp;
  stamp.radius = c.radius;
  stamp.color = Color(1.f, 1.f, 1.f, 1.f);
  const int changed = surface.StampSphere(m, center, stamp);

  int inside = 0, borderline = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Vec3 world = Vec3(m * Vec4(TexelPoint(x, y), 1.f));
      const float d = glm::distance(world, center);
      const bool painted = target->pixels[(static_cast<std::size_t>(y) * kSize + x) * 4] == 255;
      if (std::abs(d - c.radius) < 1e-4f) {
        ++borderline;
        inside += painted;
        continue;
      }
      EXPECT_EQ(painted, d < c.radius) << "texel " << x << "," << y << " at " << d;
      inside += d < c.radius;
    }
  }
  EXPECT_GT(inside, 0);
  EXPECT_LE(borderline, 2);
  EXPECT_EQ(changed, inside);
}

INSTANTIATE_TEST_SUITE_P(
    Transforms, SphereBrushExactTexels,
    ::testing::Values(
        BrushCase{"Identity", Vec3(0.f), Vec3(0.f), Vec3(1.f), {0.5f, 0.f, 0.5f}, Vec3(0.f), 0.2f},
        BrushCase{"OffTheSurface",
                  Vec3(0.f),
                  Vec3(0.f),
                  Vec3(1.f),
                  {0.3f, 0.f, 0.6f},
                  {0.f, 0.1f, 0.f},
                  0.17f},
        BrushCase{"MovedTurnedScaled",
                  {3.f, 1.f, -2.f},
                  {30.f, 45.f, 10.f},
                  Vec3(2.f),
                  {0.4f, 0.f, 0.6f},
                  {0.05f, 0.1f, 0.f},
                  0.45f},
        BrushCase{"StretchedAlongX",
                  Vec3(0.f),
                  Vec3(0.f),
                  {4.f, 1.f, 0.5f},
                  {0.5f, 0.f, 0.5f},
                  Vec3(0.f),
                  0.3f},
        BrushCase{"OverlapsTheEdge",
                  Vec3(0.f),
                  Vec3(0.f),
                  Vec3(1.f),
                  {0.02f, 0.f, 0.98f},
                  Vec3(0.f),
                  0.13f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaintSurface, StampFarFromThePartChangesNothing) {
  auto target = Solid(kSize, kSize, 0, 0, 0, 0);
  PaintSurface surface = PaintSurface::Build(*UnitSquare(), target);
  const std::uint32_t revision = target->revision;
  EXPECT_EQ(surface.StampSphere(Mat4(1.f), {5.f, 5.f, 5.f}, {}), 0);
  EXPECT_EQ(target->revision, revision);
}

TEST(PaintSurface, SeamsArePaddedWithTheNearestSurfacePoint) {
  // The mesh covers columns 0..31; padding grows it by two columns, the rest stays off the map.
  PaintSurface surface = PaintSurface::Build(*UnitSquare(0.5f), Solid(kSize, kSize, 0, 0, 0, 0));
  Vec3 edge, padded, outside;
  ASSERT_TRUE(surface.SurfacePoint(31, 10, edge));
  ASSERT_TRUE(surface.SurfacePoint(32 + PaintSurface::kSeamPadding - 1, 10, padded));
  EXPECT_FALSE(surface.SurfacePoint(32 + PaintSurface::kSeamPadding, 10, outside));
  EXPECT_EQ(padded, edge);
  EXPECT_EQ(surface.texelCount(), (32 + PaintSurface::kSeamPadding) * kSize);
}

TEST(PaintSurface, StampRecordsTheChangedRectangleForTheUpload) {
  auto target = Solid(kSize, kSize, 0, 0, 0, 0);
  PaintSurface surface = PaintSurface::Build(*UnitSquare(), target);
  const std::uint32_t held = target->revision;
  SphereStamp stamp;
  stamp.radius = 0.05f;
  surface.StampSphere(Mat4(1.f), TexelPoint(10, 20), stamp);
  surface.StampSphere(Mat4(1.f), TexelPoint(40, 5), stamp);
  ASSERT_TRUE(target->CanUpdateRect(held));
  // The rectangle holds every changed texel and stays well short of the whole picture.
  const Texture::Rect r = target->changedRect;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (target->pixels[(static_cast<std::size_t>(y) * kSize + x) * 4] == 0) continue;
      EXPECT_TRUE(x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) << x << "," << y;
    }
  }
  EXPECT_LT((r.x1 - r.x0) * (r.y1 - r.y0), kSize * kSize / 2);
  // Anyone else's change voids the rectangle: the whole picture goes up next time.
  target->MarkChanged();
  EXPECT_FALSE(target->CanUpdateRect(held));
}

// Counts kept by the stamps always equal a full recount, and the recount equals a count written
// here from scratch, over random stamps of every kind on a sphere with a random mask.
TEST(PaintSurface, IncrementalCountsEqualAFullRecountOnRandomStamps) {
  struct Reading {
    int step;
    std::uint8_t threshold;
  };
  for (const auto [step, th] : {Reading{1, 127}, Reading{2, 200}, Reading{3, 128}, Reading{1, 255},
                                Reading{1, 0}, Reading{2, 1}}) {
    std::mt19937 rng(1234u + static_cast<unsigned>(step) * 7u + th);
    auto byte = [&] { return static_cast<std::uint8_t>(rng() & 0xff); };
    auto unit = [&] { return std::uniform_real_distribution<float>(0.f, 1.f)(rng); };
    auto target = Solid(kSize, kSize, 0, 0, 0, 0);
    for (auto& p : target->pixels) p = byte();
    auto mask = Solid(kSize, kSize, 0, 0, 0, 255);
    for (std::size_t i = 0; i < mask->pixels.size(); i += 4) mask->pixels[i] = byte();
    auto paint = Solid(kSize, kSize, 0, 0, 0, 0);
    for (auto& p : paint->pixels) p = byte();

    PaintSurface surface =
        PaintSurface::Build(*Mesh::CreatePrimitive(PrimitiveType::Sphere), target);
    ASSERT_FALSE(surface.empty());
    surface.SetCounting(mask.get(), th, step);
    const Mat4 m =
        glm::translate(Mat4(1.f), {1.f, 2.f, 3.f}) * glm::scale(Mat4(1.f), {1.f, 2.f, 1.f});
    for (int i = 0; i < 300; ++i) {
      SphereStamp stamp;
      stamp.radius = 0.02f + unit() * 0.4f;
      stamp.hardness = unit() < 0.5f ? 1.f : unit();
      stamp.opacity = unit() < 0.5f ? 1.f : unit();
      stamp.paint = unit() < 0.7f ? paint.get() : nullptr;
      stamp.color = Color(unit(), unit(), unit(), unit());
      const Vec3 center = Vec3(m * Vec4(unit() - 0.5f, unit() - 0.5f, unit() - 0.5f, 1.f));
      surface.StampSphere(m, center, stamp);
      ASSERT_EQ(surface.counts(), surface.Recount())
          << "step " << step << ", threshold " << int{th} << ", stamp " << i;
    }
    ChannelCounts scratch;
    for (int y = 0; y < kSize; y += step) {
      for (int x = 0; x < kSize; x += step) {
        Vec3 unused;
        const std::size_t i = (static_cast<std::size_t>(y) * kSize + x) * 4;
        if (!surface.SurfacePoint(x, y, unused) || mask->pixels[i] < 128) continue;
        ++scratch.total;
        scratch.r += target->pixels[i] >= th;
        scratch.g += target->pixels[i + 1] >= th;
        scratch.b += target->pixels[i + 2] >= th;
        scratch.a += target->pixels[i + 3] >= th;
      }
    }
    EXPECT_EQ(surface.counts(), scratch) << "step " << step << ", threshold " << int{th};
    EXPECT_GT(scratch.total, 0);
  }
}

TEST(PaintSurface, SoftStampBlendsTowardsThePaint) {
  auto target = Solid(kSize, kSize, 0, 0, 0, 0);
  PaintSurface surface = PaintSurface::Build(*UnitSquare(), target);
  SphereStamp stamp;
  stamp.radius = 0.3f;
  stamp.hardness = 0.f;
  stamp.opacity = 1.f;
  surface.StampSphere(Mat4(1.f), TexelPoint(32, 32), stamp);
  auto red = [&](int x, int y) {
    return target->pixels[(static_cast<std::size_t>(y) * kSize + x) * 4];
  };
  EXPECT_GE(red(32, 32), 250);
  EXPECT_GT(red(32, 32), red(40, 32));
  EXPECT_GT(red(40, 32), red(48, 32));
  EXPECT_GT(red(48, 32), 0);
  EXPECT_EQ(red(60, 32), 0);
}

}  // namespace
