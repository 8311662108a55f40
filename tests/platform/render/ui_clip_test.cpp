// A RectMask2D cuts the quads of what lies below it: corners and texture coordinates together.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/render/ui_pass.h"
#include "platform/ui/ui.h"
#include "platform/view/screen.h"
#include "support/world.h"

using namespace engine;
using engine::testing::WorldTest;

namespace {

// Puts one image half under a mask and another wholly outside, builds the UI pass straight into a
// frame and measures the vertices that come out. Place sets anchors and pivot to zero, so a
// position is the offset of the rectangle's minimum corner from that of its parent, and nested
// offsets simply add up. It reuses a RectTransform the object already has and adds one otherwise.
ui::RectTransform* Place(GameObject* go, Vec2 min, Vec2 size) {
  auto* rt = go->GetComponent<ui::RectTransform>();
  if (!rt) rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = rt->anchorMax = Vec2(0.f);
  rt->pivot = Vec2(0.f);
  rt->anchoredPosition = min;
  rt->sizeDelta = size;
  return rt;
}

TEST_F(WorldTest, AMaskCutsQuadsAndTheirTextureCoordinatesAtItsEdge) {
  Screen::SetResolution(1920, 1080);
  auto* canvas = world.Add<ui::Canvas>("Canvas");
  GameObject* mask = world.Create("Mask", canvas->transform());
  Place(mask, {100, 100}, {100, 100});
  mask->AddComponent<ui::RectMask2D>();
  // Half inside across (x 150..250 of the mask's 100..200), wholly inside up and down.
  auto* half = world.Add<ui::RawImage>("Half", mask->transform());
  Place(half->gameObject(), {50, 25}, {100, 50});
  auto* outside = world.Add<ui::RawImage>("Outside", mask->transform());
  Place(outside->gameObject(), {300, 0}, {50, 50});
  outside->color = Color{1, 0, 0, 1};
  world.Step();

  render::RenderFrame frame;
  render::BuildUiPass(frame);
  std::vector<render::UiVertex> vertices;
  for (const auto& batch : frame.ui)
    vertices.insert(vertices.end(), batch.vertices.begin(), batch.vertices.end());
  // Six vertices are two triangles, so one quad.
  ASSERT_EQ(vertices.size(), 6u) << "the quad wholly outside is not drawn";
  float maxX = 0.f, maxU = 0.f, minX = 1e9f;
  for (const auto& v : vertices) {
    minX = std::min(minX, v.position.x);
    maxX = std::max(maxX, v.position.x);
    maxU = std::max(maxU, v.uv.x);
  }
  // Vertices are scaled by the canvas factor. The image starts at 100 + 50 = 150 and would end at
  // 250, but is cut at 200; that keeps 50 of its 100 units, so u stops at 0.5.
  const float s = canvas->scaleFactor();
  EXPECT_FLOAT_EQ(minX, 150.f * s);
  EXPECT_FLOAT_EQ(maxX, 200.f * s) << "cut at the mask's right edge";
  EXPECT_FLOAT_EQ(maxU, 0.5f) << "showing the left half of the picture, not all of it squeezed";
}

}  // namespace
