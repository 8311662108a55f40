// Video frames reach the screen through OpenGL: a full-screen raw image and an unlit material
// showing the player's texture, read back pixel by pixel. Skipped (with the reason) only where no
// GL context can be made.

#include <gtest/gtest.h>

#include "platform/media/video_player.h"
#include "platform/media/video_writer.h"
#include "platform/render/material.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/renderer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "support/gl_world.h"

namespace engine {
namespace {

// Encodes a four-frame clip, plays it in a GL world and compares the pixel at the middle of the
// rendered screen with the colour written for that frame. The fixture writes the clip and adds the
// player; the tests differ in how the player's texture gets on screen, through a raw image or a
// mesh material. Every CentreAfter call renders one frame and moves playback on by its dt, so an
// expected frame number depends on the calls before it.
constexpr int kW = 160, kH = 90;
// Frame i is all one colour: red, green, blue, then white.
constexpr std::uint8_t kColours[4][3] = {
    {230, 20, 20}, {20, 220, 30}, {20, 30, 230}, {240, 240, 240}};

class VideoOnScreen : public testing::GlWorldTest {
 protected:
  VideoOnScreen() : GlWorldTest(kW, kH) {}
  void SetUp() override {
    GlWorldTest::SetUp();
    // A skip in the base set-up only returns from that function, so this one has to leave by
    // itself before it uses the world.
    if (IsSkipped()) return;
    const auto clip = world.dataDir() / "colours.mp4";
    // At 10 frames a second each colour lasts 0.1 s and a loop takes 0.4 s.
    auto written = WriteVideo(clip, {.width = 32, .height = 16, .frameRate = 10, .frameCount = 4},
                              [](int i, std::span<std::uint8_t> rgba) {
                                for (std::size_t p = 0; p < rgba.size(); p += 4) {
                                  std::copy(kColours[i], kColours[i] + 3, &rgba[p]);
                                  rgba[p + 3] = 255;
                                }
                              });
    ASSERT_TRUE(written) << written.error().message;
    player = world.Add<VideoPlayer>("Video");
    player->url = clip.string();
    player->isLooping = true;
  }

  /// The screen's centre after one more frame of `dt`.
  std::array<int, 3> CentreAfter(double dt) {
    Render(dt);
    const Rgba centre = At(kW / 2, kH / 2);
    return {centre.r, centre.g, centre.b};
  }
  static void ExpectFrame(const std::array<int, 3>& got, int frame) {
    // Lossy encoding shifts the colours a little; 14 absorbs that, while any two of the four
    // colours differ by far more in some channel.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], kColours[frame][k], 14) << "channel " << k;
  }

  VideoPlayer* player = nullptr;
};

TEST_F(VideoOnScreen, ARawImageShowsEachFrameInTurnAndTheLoop) {
  auto* canvas = world.Create("Canvas");
  canvas->AddComponent<ui::Canvas>();
  auto* go = world.Create("Surface", canvas->transform());
  auto* rt = go->AddComponent<ui::RectTransform>();
  rt->anchorMin = {0, 0};
  rt->anchorMax = {1, 1};
  rt->sizeDelta = {0, 0};
  auto* image = go->AddComponent<ui::RawImage>();
  // Connected before Play, so that the notification of this first preparation is not missed.
  player->prepareCompleted.Connect([image](VideoPlayer& p) { image->texture = p.texture(); });
  player->Play();
  ExpectFrame(CentreAfter(0.01), 0);
  // The first 0.01 s keeps each sample clear of a frame boundary: the times are 0.11, 0.21 and
  // 0.31, then 0.41 wraps to 0.01 and shows frame 0 again.
  for (int frame : {1, 2, 3, 0, 1}) {
    SCOPED_TRACE(frame);
    ExpectFrame(CentreAfter(0.1), frame);
  }
}

TEST_F(VideoOnScreen, AMaterialShowsTheFramesOnAMesh) {
  auto* quad = world.Create("Screen");
  quad->AddComponent<MeshFilter>()->mesh = Mesh::CreatePrimitive(PrimitiveType::Quad);
  quad->transform()->SetLocalScale({20, 20, 1});
  auto* renderer = quad->AddComponent<MeshRenderer>();
  renderer->material()->SetShader("Unlit");
  renderer->material()->SetColor(Color(1, 1, 1, 1));
  // Preparing by hand makes the texture available to the material before playback starts.
  player->Prepare();
  renderer->material()->SetMainTexture(player->texture());
  player->Play();
  ExpectFrame(CentreAfter(0.01), 0);
  ExpectFrame(CentreAfter(0.1), 1);
  ExpectFrame(CentreAfter(0.1), 2);
}

}  // namespace
}  // namespace engine
