// Painted texels reach the GPU: only the changed rectangle is sent, and what is drawn matches the
// CPU picture. Skipped (with the reason) only where no GL context can be made.

#include <gtest/gtest.h>

#include "platform/paint/paint.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/render_system.h"
#include "platform/render/renderer.h"
#include "support/gl_world.h"

namespace engine {
namespace {

constexpr int kW = 160, kH = 160;

class PaintOnScreen : public testing::GlWorldTest {
 protected:
  PaintOnScreen() : GlWorldTest(kW, kH) {}
  void SetUp() override {
    GlWorldTest::SetUp();
    if (IsSkipped()) return;
    render::RenderSystem::Get().clearColor = Color(0, 0, 1, 1);
    camera->transform()->SetPosition({0, 0, -1.2f});

    part = world.Create("Part");
    part->transform()->SetLocalScale(Vec3(1.4f));
    part->AddComponent<MeshFilter>()->mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    auto material = Material::Create("Unlit");
    auto black = std::make_shared<Texture>();
    black->width = black->height = 64;
    black->pixels.assign(64 * 64 * 4, 0);
    for (std::size_t i = 3; i < black->pixels.size(); i += 4) black->pixels[i] = 255;
    material->SetMainTexture(black);
    part->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
    part->AddComponent<MaterialCloner>();
    part->AddComponent<Paintable>();
    texture = part->AddComponent<PaintableTexture>();
    brush = world.Add<SphereBrush>("Brush");
    brush->color = Color(1, 1, 1, 1);
  }
  int Red(const std::vector<std::uint8_t>& px, int x, int y) const { return At(px, x, y).r; }

  GameObject* part = nullptr;
  PaintableTexture* texture = nullptr;
  SphereBrush* brush = nullptr;
};

TEST_F(PaintOnScreen, PaintedTexelsShowAfterARectangleUpload) {
  std::vector<std::uint8_t> before = Render();
  ASSERT_LT(Red(before, kW / 2, kH / 2), 8) << "the face toward the camera starts black";
  ASSERT_NE(texture->Surface(), nullptr);
  const std::uint32_t held = texture->texture()->revision;

  // The centre of the face toward the camera (at z = -0.7); 50 pixels are 0.18 units there.
  brush->radius = 0.08f;
  EXPECT_GT(brush->PaintAt({0, 0, -0.7f}), 0);
  EXPECT_TRUE(texture->texture()->CanUpdateRect(held)) << "only a rectangle needs sending";
  std::vector<std::uint8_t> after = Render();
  EXPECT_GT(Red(after, kW / 2, kH / 2), 247);
  EXPECT_LT(Red(after, kW / 2 + 50, kH / 2 + 50), 8) << "outside the stamp stays black";
  EXPECT_TRUE(texture->texture()->changedRect.empty()) << "the upload took the rectangle";

  // A second stamp elsewhere goes up on its own; the first stays.
  brush->PaintAt({0.18f, 0.18f, -0.7f});
  after = Render();
  EXPECT_GT(Red(after, kW / 2, kH / 2), 247);
  EXPECT_GT(Red(after, kW / 2 + 50, kH / 2 + 50), 247);

  // A part that stops taking paint keeps what it shows.
  part->GetComponent<Paintable>()->SetEnabled(false);
  EXPECT_EQ(brush->PaintAt({-0.18f, -0.18f, -0.7f}), 0);
  after = Render();
  EXPECT_LT(Red(after, kW / 2 - 50, kH / 2 - 50), 8);
}

}  // namespace
}  // namespace engine
