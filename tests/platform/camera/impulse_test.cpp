// Camera-shake impulses: how they move the view, that they end, add up and repeat by seed.

#include "platform/camera/impulse_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/runtime/time.h"
#include "platform/scene/transform.h"
#include "platform/view/camera.h"
#include "support/world.h"

namespace engine::testing {
namespace {

struct Sample {
  Vec3 position;
  Quat rotation;
};

/// A camera with a brain and a shaker, in a world of its own.
struct ShakeRig {
  // The source sits on the same object as the brain, and without a virtual camera the shake acts
  // on the camera's own view. The fixed seed makes each run repeatable.
  explicit ShakeRig(World& world) {
    GameObject* go = world.Create("Main Camera");
    go->transform()->SetPosition({0, 1.7f, -2});
    camera = go->AddComponent<Camera>();
    brain = go->AddComponent<CameraBrain>();
    source = go->AddComponent<ImpulseSource>();
    source->seed = 7;
  }
  /// The view over `frames` frames.
  std::vector<Sample> Record(World& world, int frames) {
    // Samples after each step, so the first entry already includes one frame of movement.
    std::vector<Sample> out;
    for (int i = 0; i < frames; ++i) {
      world.Step();
      out.push_back({camera->transform()->position(), camera->transform()->rotation()});
    }
    return out;
  }
  Camera* camera;
  CameraBrain* brain;
  ImpulseSource* source;
};

float Offset(const Sample& s, const Vec3& rest) { return glm::length(s.position - rest); }

TEST(ImpulseTest, AShakeMovesTheViewAndLeavesItExactlyAtRestWhenItEnds) {
  World world;
  ShakeRig rig(world);
  // The resting view is read after the brain's first step, so it is the view the brain itself
  // produces.
  world.Step();
  const Vec3 rest = rig.camera->transform()->position();
  const Quat restRotation = rig.camera->transform()->rotation();
  rig.source->GenerateImpulse(0.5f);
  const auto during = rig.Record(world, 18);  // 0.3 s of a 0.4 s impulse
  float largest = 0.f;
  float turned = 0.f;
  for (const Sample& s : during) {
    largest = std::max(largest, Offset(s, rest));
    turned = std::max(turned, math::Angle(s.rotation, restRotation));
  }
  // At most the amplitude times the force, on each of three axes.
  EXPECT_GT(largest, 0.002f);
  // Each axis stays within force times amplitude, so the longest offset is the diagonal of that
  // cube, sqrt(3) times as far. The small term allows for rounding.
  EXPECT_LE(largest, 0.5f * rig.source->positionAmplitude * std::sqrt(3.f) + 1e-6f);
  EXPECT_GT(turned, 0.05f);

  // Brings the total to 25 frames, about 0.42 s, just past the 0.4 s impulse. Equality is exact: a
  // shake that was added to the previous frame's view, and not to the resting one, would leave
  // rounding errors behind.
  rig.Record(world, 7);
  EXPECT_EQ(rig.camera->transform()->position(), rest);
  EXPECT_EQ(rig.camera->transform()->rotation(), restRotation);
  EXPECT_EQ(rig.brain->ShakePosition(), Vec3(0.f));
}

TEST(ImpulseTest, TheSameSeedShakesTheSameAndADifferentSeedDifferently) {
  // Every run has its own world, so the seed is the only thing that differs. Two impulses are
  // fired in the same frame, so the sequence drawn from the seed has to repeat and not just its
  // first value.
  auto run = [](std::uint32_t seed) {
    World world;
    ShakeRig rig(world);
    rig.source->seed = seed;
    world.Step();
    rig.source->GenerateImpulse(0.5f);
    rig.source->GenerateImpulse(0.2f);
    return rig.Record(world, 12);
  };
  const auto a = run(3);
  const auto b = run(3);
  const auto c = run(4);
  ASSERT_EQ(a.size(), b.size());
  bool differs = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position) << "frame " << i;
    EXPECT_EQ(a[i].rotation, b[i].rotation) << "frame " << i;
    // One differing frame is enough; two seeds may happen to agree in some of them.
    differs = differs || a[i].position != c[i].position;
  }
  EXPECT_TRUE(differs);
}

TEST(ImpulseTest, ShakesAddUpAndScaleWithTheForce) {
  // Two sources with the same seed shake alike, so together they shake twice as far.
  auto offsets = [](int sources, float force) {
    World world;
    ShakeRig rig(world);
    if (sources == 2) {
      auto* twin = rig.camera->gameObject()->AddComponent<ImpulseSource>();
      twin->seed = rig.source->seed;
    }
    world.Step();
    // Fires the twin as well when there is one, in the same frame, so that both shakes run in
    // step.
    for (ImpulseSource* s : rig.camera->gameObject()->GetComponents<ImpulseSource>()) {
      s->GenerateImpulse(force);
    }
    std::vector<Vec3> out;
    for (int i = 0; i < 10; ++i) {
      world.Step();
      // Reads the offset alone and not the view, so that doubling can be compared without
      // subtracting the resting position.
      out.push_back(rig.brain->ShakePosition());
    }
    return out;
  };
  const auto one = offsets(1, 0.5f);
  const auto two = offsets(2, 0.5f);
  const auto strong = offsets(1, 1.f);
  for (std::size_t i = 0; i < one.size(); ++i) {
    EXPECT_TRUE(math::Near(two[i], one[i] * 2.f, 1e-6f)) << "frame " << i;
    EXPECT_TRUE(math::Near(strong[i], one[i] * 2.f, 1e-6f)) << "frame " << i;
  }
  // Without this, shakes that were all zero would pass the doubling checks.
  EXPECT_GT(glm::length(one[3]), 0.f);
}

TEST(ImpulseTest, NoForceOrBrokenSettingsNoShake) {
  World world;
  ShakeRig rig(world);
  world.Step();
  // Zero, negative, not a number and infinite: each is dropped without an impulse being queued.
  for (float force : {0.f, -1.f, std::nanf(""), INFINITY}) rig.source->GenerateImpulse(force);
  EXPECT_EQ(rig.source->impulseCount(), 0u);
  rig.source->positionAmplitude = std::nanf("");
  rig.source->GenerateImpulse(0.5f);
  // The amplitude is made valid again so that the zero duration is the only fault in the next
  // attempt. The force of 0.5 is valid in both.
  rig.source->positionAmplitude = 0.04f;
  rig.source->duration = 0.f;
  rig.source->GenerateImpulse(0.5f);
  EXPECT_EQ(rig.source->impulseCount(), 0u);
  EXPECT_TRUE(world.Logged(
      "ImpulseSource on 'Main Camera': its duration, amplitudes and frequency must be finite (and "
      "the duration above 0); no shake"));
  const Vec3 rest = rig.camera->transform()->position();
  rig.Record(world, 5);
  EXPECT_EQ(rig.camera->transform()->position(), rest);
}

TEST(ImpulseTest, AShakeRidesOnTopOfAVirtualCameraAndFreezesWithGameTime) {
  World world;
  ShakeRig rig(world);
  GameObject* go = world.Create("close-up");
  go->transform()->SetPosition({1, 1, 1});
  // Present from the first step, so the brain shows it at once and the shake starts from exactly
  // (1, 1, 1).
  go->AddComponent<VirtualCamera>();
  world.Step();
  EXPECT_EQ(rig.camera->transform()->position(), Vec3(1, 1, 1));
  rig.source->GenerateImpulse(1.f);
  world.Step();
  world.Step();
  const Vec3 shaken = rig.camera->transform()->position();
  EXPECT_NE(shaken, Vec3(1, 1, 1));
  Time::timeScale = 0.f;
  // A second is longer than the impulse, yet the view must hold its shaken position: the shake
  // neither advances nor drops back to rest while game time stands still.
  world.RunFor(1.0);
  EXPECT_EQ(rig.camera->transform()->position(), shaken);
  // Game time resumes, and 0.5 s is enough for the rest of the impulse to run out. The scale is
  // static, so it also has to be back at 1 for later tests.
  Time::timeScale = 1.f;
  world.RunFor(0.5);
  EXPECT_EQ(rig.camera->transform()->position(), Vec3(1, 1, 1));
}

}  // namespace
}  // namespace engine::testing
