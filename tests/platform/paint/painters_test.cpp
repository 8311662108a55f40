// The brush components on parts in a scene: which parts take paint, and the line painter's stamps
// along its segment.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/paint/paint.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "support/world.h"

namespace engine {
namespace {

constexpr int kSize = 64;

class Painters : public testing::WorldTest {
 protected:
  /// A unit square in the XY plane (UV = position + 0.5) at `position`, black.
  PaintableTexture* Part(const char* name, Vec3 position) {
    GameObject* go = world.Create(name);
    go->transform()->SetPosition(position);
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{-.5f, -.5f, 0}, {.5f, -.5f, 0}, {.5f, .5f, 0}, {-.5f, .5f, 0}};
    mesh->normals.assign(4, Vec3(0, 0, -1));
    mesh->uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    go->AddComponent<MeshFilter>()->mesh = mesh;
    auto material = Material::Create("Standard");
    auto picture = std::make_shared<Texture>();
    picture->width = picture->height = kSize;
    picture->pixels.assign(kSize * kSize * 4, 0);
    material->SetMainTexture(picture);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    go->AddComponent<Paintable>();
    return go->AddComponent<PaintableTexture>();
  }
  static int Painted(PaintableTexture* t) {
    int n = 0;
    const auto& px = t->Surface()->texture()->pixels;
    for (std::size_t i = 0; i < px.size(); i += 4) n += px[i] == 255;
    return n;
  }
  static bool PaintedAt(PaintableTexture* t, Vec3 local) {
    const int x = static_cast<int>((local.x + .5f) * kSize);
    const int y = static_cast<int>((.5f - local.y) * kSize);
    return t->Surface()->texture()->pixels[(static_cast<std::size_t>(y) * kSize + x) * 4] == 255;
  }
};

TEST_F(Painters, TheBrushPaintsOnlyPartsThatTakePaintAndLeavesTheAssetAlone) {
  PaintableTexture* a = Part("A", {0, 0, 0});
  PaintableTexture* b = Part("B", {0.3f, 0, 0.05f});
  auto* brush = world.Add<SphereBrush>("Brush");
  brush->radius = 0.2f;
  const auto asset = a->GetComponent<MeshRenderer>()->sharedMaterial()->mainTexture();
  world.Step();

  b->GetComponent<Paintable>()->SetEnabled(false);
  EXPECT_GT(brush->PaintAt({0.15f, 0, 0}), 0);
  EXPECT_GT(Painted(a), 0);
  EXPECT_EQ(Painted(b), 0) << "its Paintable is off";
  b->GetComponent<Paintable>()->SetEnabled(true);
  b->SetEnabled(false);
  brush->PaintAt({0.15f, 0, 0});
  EXPECT_EQ(Painted(b), 0) << "its paintable texture is off";
  b->SetEnabled(true);
  brush->PaintAt({0.15f, 0, 0});
  EXPECT_GT(Painted(b), 0);

  EXPECT_NE(a->texture(), asset) << "the part paints its own copy";
  EXPECT_EQ(std::count(asset->pixels.begin(), asset->pixels.end(), 255), 0);
}

// Stamps every interval along the segment, both ends included, so a line of paint joins them;
// without a second point it strokes from where the first point was a frame ago.
TEST_F(Painters, TheLinePainterJoinsItsPointsWithStamps) {
  PaintableTexture* part = Part("Part", {0, 0, 0});
  GameObject* go = world.Create("Painter");
  auto* brush = go->AddComponent<SphereBrush>();
  brush->radius = 0.02f;
  auto* painter = go->AddComponent<HitThroughPainter>();
  painter->brush = brush;
  painter->interval = 0.03f;
  Transform* a = world.Create("A")->transform();
  Transform* b = world.Create("B")->transform();
  a->SetPosition({-0.4f, 0.2f, 0});
  b->SetPosition({0.4f, 0.2f, 0});
  painter->pointA = a;
  painter->pointB = b;
  world.Step();
  for (float x = -0.4f; x <= 0.4f; x += 0.05f) EXPECT_TRUE(PaintedAt(part, {x, 0.2f, 0})) << x;
  EXPECT_FALSE(PaintedAt(part, {0, 0.1f, 0}));

  painter->pointB = {};
  painter->maxStroke = 0.8f;
  a->SetPosition({-0.4f, -0.2f, 0});
  world.Step();
  a->SetPosition({0.3f, -0.2f, 0});
  world.Step();
  for (float x = -0.4f; x <= 0.3f; x += 0.05f) EXPECT_TRUE(PaintedAt(part, {x, -0.2f, 0})) << x;
  // A jump longer than a stroke starts afresh instead of painting across.
  a->SetPosition({-0.4f, 0.45f, 0});
  world.Step();
  EXPECT_TRUE(PaintedAt(part, {-0.4f, 0.45f, 0}));
  EXPECT_FALSE(PaintedAt(part, {-0.05f, 0.125f, 0}));
}

}  // namespace
}  // namespace engine
