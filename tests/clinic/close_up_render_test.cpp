// The clinic drawn through the camera brain: a close-up blending in shows a view between the
// player's and the close-up's. Set ORCHARD_SCREENSHOT_DIR to keep the mid-blend frame as a PNG.
// Skipped (with the reason) only where no GL context can be made.

#include <gtest/gtest.h>

#include "platform/camera/virtual_camera.h"

#include "platform/camera/camera_brain.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clinic/hanger.h"
#include "gameplay_fixture.h"
#include "platform/camera/camera_brain.h"
#include "platform/camera/virtual_camera.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/render_system.h"
#include "platform/view/camera.h"
#include "shell/settings_keys.h"

namespace gameplay_testing {
namespace {

constexpr int kW = 640, kH = 360;

/// Share of pixels that differ noticeably between two frames.
double Changed(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  std::size_t changed = 0;
  for (std::size_t i = 0; i + 3 < a.size() && i + 3 < b.size(); i += 4) {
    const int d =
        std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]);
    if (d > 24) ++changed;
  }
  return static_cast<double>(changed) / static_cast<double>(a.size() / 4);
}

void Save(const engine::render::OffscreenBackend& shot, const char* name) {
  const char* dir = std::getenv("ORCHARD_SCREENSHOT_DIR");
  if (!dir) return;
  auto saved = shot.SavePng((std::filesystem::path(dir) / name).string());
  EXPECT_TRUE(saved) << saved.error().message;
}

TEST(CloseUpRenderTest, AFrameMidBlendLiesBetweenThePlayerViewAndTheCloseUp) {
  engine::testing::World world;
  auto backend = engine::render::OffscreenBackend::Create(kW, kH);
  if (!backend) GTEST_SKIP() << "no OpenGL context on this machine: " << backend.error().message;
  engine::render::OffscreenBackend* shot = backend.value().get();
  engine::Screen::SetResolution(kW, kH);
  // A returning player: on a fresh install the tutorial's intro camera holds the view.
  SettingsKeys::kTutorialCompleted.Set(1);
  ASSERT_TRUE(world.LoadScene("GamePlay"));
  engine::render::RenderSystem::Get().SetBackend(std::move(backend.value()));
  world.RunFor(1.0);
  auto* gm = FP::GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  // A patient on the hook in front of the player, as during a procedure.
  FP::Hanger::Instance()->MoveSequence();
  world.RunFor(3.0);
  ASSERT_TRUE(gm->Current_Fruit);
  const auto player = shot->ReadPixels();
  Save(*shot, "close_up_player_view.png");

  GameObject* closeUp = gm->Scalp_hand_camera.Get();
  ASSERT_NE(closeUp, nullptr);
  auto* brain = engine::Camera::main()->gameObject()->GetComponent<engine::CameraBrain>();
  ASSERT_NE(brain, nullptr);
  const double blend =
      brain->BlendFor(nullptr, closeUp->GetComponent<engine::VirtualCamera>()).duration;
  closeUp->SetActive(true);
  world.RunFor(blend / 2, 0.025);
  const auto mid = shot->ReadPixels();
  Save(*shot, "close_up_mid_blend.png");
  world.RunFor(blend, 0.025);
  const auto close = shot->ReadPixels();
  Save(*shot, "close_up.png");

  EXPECT_GT(Changed(player, close), 0.2);
  EXPECT_GT(Changed(player, mid), 0.1);
  EXPECT_GT(Changed(mid, close), 0.1);
  engine::render::RenderSystem::Get().SetBackend(nullptr);
}

}  // namespace
}  // namespace gameplay_testing
