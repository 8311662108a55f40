/*
 * Fires a BeamLine at a box wall or into empty space and compares the returned end point with what
 * was written to the line, the two end transforms and the material. The fixture owns none of
 * these; it keeps pointers to objects made in the world and hands them to each new BeamLine. A
 * wall has to be added before the shot that should meet it. The last argument of a shot is the
 * time in seconds by which the texture scrolls.
 */
#include "procedures/beam_line.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "platform/physics/physics.h"
#include "platform/render/line_renderer.h"
#include "platform/render/material.h"
#include "support/world.h"

using namespace engine;
using engine::testing::WorldTest;

namespace {

class BeamLineTest : public WorldTest {
 protected:
  void SetUp() override {
    line = world.Add<LineRenderer>("Beam");
    line->SetSharedMaterial(Material::Create("Lines"));
    start = world.Create("BeamStart")->transform();
    end = world.Create("BeamEnd")->transform();
  }
  /// A 2 x 2 x 2 wall whose near face is at z = `nearZ`.
  void Wall(float nearZ, int layer = 0) {
    GameObject* wall = world.Create("Wall");
    wall->layer = layer;
    wall->transform()->SetPosition({0.f, 0.f, nearZ + 1.f});
    wall->AddComponent<BoxCollider>()->size = Vec3(2.f);
    // The step comes after the layer, position and size are set, so later shots meet the finished
    // wall.
    world.Step();
  }
  BeamLine Beam() const { return BeamLine(line, start, end); }

  LineRenderer* line = nullptr;
  Transform* start = nullptr;
  Transform* end = nullptr;
};

void ExpectNear(const Vec3& a, const Vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(BeamLineTest, EndStopsOneUnitShortOfTheSurfaceAndTheEndsFaceEachOther) {
  Wall(10.f);
  // The direction's length must not matter on a hit: only its heading does.
  const Vec3 endPoint = Beam().ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 0.25f}, 0.f);

  ExpectNear(endPoint, {0.f, 0.f, 9.f});
  ASSERT_EQ(line->positionCount(), 2);
  ExpectNear(line->GetPosition(0), {0.f, 0.f, 0.f});
  ExpectNear(line->GetPosition(1), {0.f, 0.f, 9.f});
  ExpectNear(start->position(), {0.f, 0.f, 0.f});
  ExpectNear(end->position(), {0.f, 0.f, 9.f});
  ExpectNear(start->forward(), {0.f, 0.f, 1.f});
  ExpectNear(end->forward(), {0.f, 0.f, -1.f});
}

TEST_F(BeamLineTest, WithoutAHitTheEndIsAHundredDirectionsAway) {
  // The end is the start plus a hundred directions: z = 3 + 100 * 0.5 = 53, with x and y
  // unchanged.
  const Vec3 endPoint = Beam().ShootBeamInDir({1.f, 2.f, 3.f}, {0.f, 0.f, 0.5f}, 0.f);
  ExpectNear(endPoint, {1.f, 2.f, 53.f});
  ExpectNear(line->GetPosition(1), {1.f, 2.f, 53.f});
}

TEST_F(BeamLineTest, SecondRaySeesOnlyItsLayers) {
  Wall(10.f, /*layer=*/8);
  BeamLine beam = Beam();
  // The mask is read at each shot, so one beam can be switched between layers. With layer 9 the
  // wall is passed and the end is at 100; with layer 8 it stops the beam at 10 - 1 = 9.
  beam.layers = LayerMask::Layer(9);
  ExpectNear(beam.ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.f), {0.f, 0.f, 100.f});
  beam.layers = LayerMask::Layer(8);
  ExpectNear(beam.ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.f), {0.f, 0.f, 9.f});
}

TEST_F(BeamLineTest, ZeroDirectionCollapsesTheBeamOntoItsStart) {
  Wall(0.5f);
  const Vec3 endPoint = Beam().ShootBeamInDir({0.f, 0.f, 0.f}, Vec3(0.f), 0.f);
  ExpectNear(endPoint, {0.f, 0.f, 0.f});
}

TEST_F(BeamLineTest, TextureStretchesOverTheLengthAndScrollsEachFrame) {
  Wall(10.f);
  BeamLine beam = Beam();
  beam.ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.5f);
  // The second shot adds to the scroll of the first, -4 and then -2, while the scale is set afresh
  // from the length.
  beam.ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.25f);
  const auto& material = *line->sharedMaterial();
  // 9 units of beam at 3 units per repeat; 0.75 s at 8 units per second.
  EXPECT_FLOAT_EQ(material.mainTextureScale.x, 3.f);
  EXPECT_FLOAT_EQ(material.mainTextureScale.y, 1.f);
  EXPECT_FLOAT_EQ(material.mainTextureOffset.x, -6.f);
  EXPECT_FLOAT_EQ(material.mainTextureOffset.y, 0.f);
}

TEST_F(BeamLineTest, MissingPiecesAreSkipped) {
  Wall(10.f);
  // With no line and no transforms the end point is still worked out, so callers can use the
  // result alone.
  const BeamLine bare;
  ExpectNear(bare.ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.1f), {0.f, 0.f, 9.f});
  LineRenderer* plain = world.Add<LineRenderer>("NoMaterial");
  ExpectNear(
      BeamLine(plain, nullptr, nullptr).ShootBeamInDir({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 0.1f),
      {0.f, 0.f, 9.f});
  EXPECT_EQ(plain->positionCount(), 2);
}

}  // namespace
