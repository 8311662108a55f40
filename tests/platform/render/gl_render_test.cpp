// The OpenGL back end drawing a small fixture scene offscreen, checked pixel by pixel. Skipped
// (with the reason) only where no GL context can be made.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/gl_context.h"
#include "platform/render/line_renderer.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/outline.h"
#include "platform/render/render_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/view/camera.h"
#include "support/gl_world.h"

namespace engine {
namespace {

// Expected pixel positions are worked out from this size; the centre is (160, 90). Rows count
// upwards, as y does in the world and on the canvas.
constexpr int kW = 320, kH = 180;

// Builds one scene for the tests: a red cube at the origin, a blue line above it, and a canvas
// with a half-filled bar and a label. Tests change parts of it through the stored pointers, then
// call Render() and read pixels with At().
class GlScene : public testing::GlWorldTest {
 protected:
  GlScene() : GlWorldTest(kW, kH) {}
  void SetUp() override {
    GlWorldTest::SetUp();
    // A skip in the base class does not end this override, so it has to return by itself before
    // building a scene that cannot be drawn.
    if (IsSkipped()) return;
    render::RenderSystem::Get().ambientLight = Color(0.2f, 0.2f, 0.2f, 1);

    auto* sun = world.Add<Light>("Sun");
    sun->transform()->SetEulerAngles({0, 0, 0});  // shining along +Z, straight at the cube's face
    sun->intensity = 0.8f;

    auto* cube = world.Create("Cube");
    cube->AddComponent<MeshFilter>()->mesh = Mesh::CreatePrimitive(PrimitiveType::Cube);
    cubeRenderer = cube->AddComponent<MeshRenderer>();
    cubeRenderer->material()->SetColor(Color(1, 0, 0, 1));
    outline = cube->AddComponent<Outline>();
    outline->outlineColor = Color(0, 1, 0, 1);
    outline->outlineWidth = 4.f;
    // Starts switched off so that the plain picture has background right beside the cube; the
    // outline tests enable it.
    outline->SetEnabled(false);

    auto* line = world.Add<LineRenderer>("Line");
    line->positions = {{-3, 1.6f, 0}, {3, 1.6f, 0}};
    line->startWidth = line->endWidth = 0.2f;
    line->startColor = line->endColor = Color(0, 0, 1, 1);

    auto* canvasGo = world.Create("Canvas");
    // One canvas unit stays one pixel, so the positions and sizes below can be used directly as
    // pixel coordinates in the checks.
    canvasGo->AddComponent<ui::Canvas>()->uiScaleMode = ui::ScaleMode::ConstantPixelSize;
    bar = AddUi<ui::Image>(canvasGo, {10, 10}, {100, 20});
    bar->color = Color(1, 1, 1, 1);
    bar->type = ui::ImageType::Filled;
    bar->fillMethod = ui::FillMethod::Horizontal;
    bar->SetFillAmount(0.5f);
    label = AddUi<ui::Text>(canvasGo, {10, 130}, {200, 40});
    label->text = "Hi <b>there</b>";
    label->fontSize = 24;
    label->color = Color(1, 1, 1, 1);
  }

  // With anchors and pivot at zero, the position is the rect's lower left corner measured from
  // that of its parent. {10, 10} with size {100, 20} therefore covers x 10..110 and y 10..30.
  template <class G>
  G* AddUi(GameObject* parent, Vec2 at, Vec2 size) {
    auto* go = world.Create("Ui", parent->transform());
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = {0, 0};
    rt->anchoredPosition = at;
    rt->sizeDelta = size;
    return go->AddComponent<G>();
  }

  // Allows a little deviation from pure black. It relies on the scene being cleared to black.
  static bool IsBackground(Rgba p) { return p.r < 8 && p.g < 8 && p.b < 8; }

  MeshRenderer* cubeRenderer = nullptr;
  Outline* outline = nullptr;
  ui::Image* bar = nullptr;
  ui::Text* label = nullptr;
};

TEST_F(GlScene, LitCubeLineFilledImageAndText) {
  Render();
  // The face toward the camera: red times (ambient 0.2 + sun 0.8 head on).
  const Rgba centre = At(kW / 2, kH / 2);
  EXPECT_NEAR(centre.r, 255, 3);
  EXPECT_LT(centre.g, 4);
  EXPECT_LT(centre.b, 4);
  EXPECT_TRUE(IsBackground(At(kW / 2 + 60, kH / 2))) << "nothing beside the cube";

  // y = 1.6 at distance 5 with a 60 degree view: 0.554 of the half height above the centre.
  const int lineY = kH / 2 + static_cast<int>(0.554f * kH / 2);
  // lineY is 90 + 49 = 139. The line is 0.2 units wide, about 6 pixels here, so rounding down
  // still lands on it.
  const Rgba line = At(kW / 2 + 40, lineY);
  EXPECT_EQ(line.r, 0);
  EXPECT_EQ(line.b, 255) << "lines are unlit";

  // The half-filled bar covers x 10..60 of its 10..110 rect.
  for (int x : {12, 35, 58}) EXPECT_EQ(At(x, 20).r, 255) << x;
  for (int x : {62, 85, 108}) EXPECT_TRUE(IsBackground(At(x, 20))) << x;

  // The label's box has 200 * 40 = 8000 pixels. Any count from 151 to 3999 passes, so the check
  // does not depend on exact glyph shapes.
  int lit = 0;
  for (int y = 130; y < 170; ++y) {
    for (int x = 10; x < 210; ++x) lit += IsBackground(At(x, y)) ? 0 : 1;
  }
  EXPECT_GT(lit, 150) << "the text's box shows glyphs";
  EXPECT_LT(lit, 200 * 40 / 2) << "but not a filled box";
}

TEST_F(GlScene, OutlineShowsOnlyWhileEnabledAndCanvasGroupFades) {
  // The cube's right edge: 0.5 / (4.5 * tan 30) of the half height from the centre, in pixels.
  const int edge = kW / 2 + static_cast<int>(0.5f / (4.5f * 0.57735f) * kH / 2);
  // edge is 160 + 17 = 177: the front face is 4.5 units away, half a unit nearer than the cube's
  // centre. The sample at 179 lies just outside the cube but within the 4-pixel outline.
  Render();
  EXPECT_TRUE(IsBackground(At(edge + 2, kH / 2)));
  outline->SetEnabled(true);
  Render();
  const Rgba ring = At(edge + 2, kH / 2);
  EXPECT_EQ(ring.g, 255);
  EXPECT_EQ(ring.r, 0);
  EXPECT_NEAR(At(kW / 2, kH / 2).r, 255, 3) << "the cube itself keeps its colour";

  // The group goes on the canvas object, the bar's parent, so the fade must reach the bar from
  // above. White at half opacity over black gives 255 * 0.5, rounded to 128.
  auto* group = bar->transform()->parent()->gameObject()->AddComponent<ui::CanvasGroup>();
  group->alpha = 0.5f;
  Render();
  EXPECT_NEAR(At(20, 20).r, 128, 3);
}

TEST_F(GlScene, RenderScaleDrawsTheViewSmallerAndTheUiAtFullSize) {
  auto& system = render::RenderSystem::Get();
  auto& gl = backend->gl();
  outline->SetEnabled(true);
  system.SetRenderScale(0.5f);
  Render();
  EXPECT_EQ(gl.sceneBufferWidth(), kW / 2);
  EXPECT_EQ(gl.sceneBufferHeight(), kH / 2);
  EXPECT_NEAR(At(kW / 2, kH / 2).r, 255, 3) << "the cube is still there, stretched";
  EXPECT_TRUE(IsBackground(At(kW / 2 + 60, kH / 2)));
  const int edge = kW / 2 + static_cast<int>(0.5f / (4.5f * 0.57735f) * kH / 2);
  // Stretching the half-size picture can shift or soften the outline, so columns 173 to 186 are
  // searched for some green instead of testing one pixel. The red cube has almost no green and
  // cannot be counted.
  int greenish = 0;
  for (int x = edge - 4; x < edge + 10; ++x) greenish += At(x, kH / 2).g > 100 ? 1 : 0;
  EXPECT_GT(greenish, 0) << "the outline, which needs the stencil, survives the small buffer";

  // The UI is not scaled: the half-filled bar still ends sharply at x = 60.
  EXPECT_EQ(At(58, 20).r, 255);
  EXPECT_TRUE(IsBackground(At(62, 20)));

  system.SetRenderScale(1.f);
  Render();
  EXPECT_EQ(gl.sceneBufferWidth(), 0) << "full size draws straight to the target";
}

TEST(RenderScaleSetting, StaysWithinItsRangeAndIgnoresNotANumber) {
  testing::World world;
  auto& system = render::RenderSystem::Get();
  struct Case {
    float set;
    float expected;
  };
  // The order matters: 9 is limited to 2, and the NaN case after it expects 2 because a NaN must
  // leave the previous value alone. The accepted range runs from 0.25 to 2.
  for (const Case c : {Case{0.5f, 0.5f}, Case{0.f, 0.25f}, Case{-3.f, 0.25f}, Case{9.f, 2.f},
                       Case{std::nanf(""), 2.f}, Case{1.f, 1.f}}) {
    system.SetRenderScale(c.set);
    EXPECT_FLOAT_EQ(system.renderScale(), c.expected) << c.set;
  }
}

// A second camera that draws only one layer shows what lies inside a closed body: the main camera
// skips that layer, and the later pass clears the depth the body wrote.
TEST_F(GlScene, ALayerCameraShowsWhatTheBodyHides) {
  constexpr int kInside = 14;
  auto* inside = world.Create("Inside");
  inside->layer = kInside;
  inside->transform()->SetLocalScale(Vec3(0.4f));
  inside->AddComponent<MeshFilter>()->mesh = Mesh::CreatePrimitive(PrimitiveType::Sphere);
  inside->AddComponent<MeshRenderer>()->material()->SetColor(Color(0, 1, 0, 1));
  // Looked up before the second camera is created, so it is certain to be the scene's own camera.
  Camera* main = Camera::main();
  ASSERT_NE(main, nullptr);

  // Green may be well below 255 because the sphere is shaded; the limit on red rules out the
  // cube's face.
  const auto greenAtCentre = [&] {
    const Rgba p = At(kW / 2, kH / 2);
    return p.g > 150 && p.r < 40;
  };
  Render();
  EXPECT_FALSE(greenAtCentre()) << "the cube's face hides the sphere inside it";

  // The complement clears just the one layer from the mask, so the main camera still draws the
  // cube and the rest.
  main->cullingMask = LayerMask(~LayerMask::Layer(kInside).value);
  // As a child of the main camera it shares its position and direction, which makes the sphere
  // line up with the first picture.
  auto* xray = world.Add<Camera>("X-ray", main->transform());
  xray->depth = 1.f;
  xray->cullingMask = LayerMask::Layer(kInside);
  Render();
  EXPECT_TRUE(greenAtCentre()) << "drawn over the face by the layer's own camera";
  EXPECT_NEAR(At(kW / 2 + 12, kH / 2).r, 255, 3) << "the cube beside the sphere stays";

  xray->gameObject()->SetActive(false);
  Render();
  EXPECT_NEAR(At(kW / 2, kH / 2).r, 255, 3) << "without it the layer is gone from the picture";
  EXPECT_LT(At(kW / 2, kH / 2).g, 4);
}

// A plain TEST without the scene fixture, so it runs even where no GL context can be made.
TEST(GlFiles, WritesPngsAndRejectsBadPictures) {
  testing::TempDir dir;
  // 4 by 2 pixels with 4 bytes each make 32 bytes. The 5 by 2 picture below would need 40, so the
  // same buffer must be refused.
  const std::vector<std::uint8_t> px(4 * 2 * 4, 200);
  auto written = render::WritePng((dir.path() / "a.png").string(), 4, 2, px);
  EXPECT_TRUE(written) << written.error().message;
  EXPECT_GT(std::filesystem::file_size(dir.path() / "a.png"), 0u);
  EXPECT_FALSE(render::WritePng((dir.path() / "b.png").string(), 5, 2, px));
  // The parent folders do not exist, and the writer must report that with the path in its message
  // instead of creating them.
  auto nowhere = render::WritePng((dir.path() / "no" / "such" / "c.png").string(), 4, 2, px);
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().message.find("c.png"), std::string::npos);
}

}  // namespace
}  // namespace engine
