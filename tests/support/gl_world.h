#pragma once
// GlWorldTest: a World drawn by the real OpenGL back end into an offscreen buffer of a fixed
// size, with a main camera, read back pixel by pixel. Skips (with the reason) only where no GL
// context can be made.

#include <cstdint>
#include <vector>

#include "platform/render/offscreen_backend.h"
#include "platform/view/camera.h"
#include "support/world.h"

namespace engine::testing {

class GlWorldTest : public WorldTest {
 protected:
  struct Rgba {
    int r, g, b, a;
  };

  GlWorldTest(int width, int height) : width_(width), height_(height) {}

  /// Puts the offscreen back end in charge of drawing, clears to black, sizes the screen and adds
  /// the main camera at (0, 0, -5) looking along +Z. A fixture that adds more calls this first
  /// and returns when IsSkipped().
  void SetUp() override;

  /// One frame of `dt`, then what it drew.
  const std::vector<std::uint8_t>& Render(double dt = kFrame);
  /// x from the left, y from the bottom, as screen points count: in the last frame drawn or in
  /// `pixels` read earlier.
  Rgba At(int x, int y) const { return At(pixels_, x, y); }
  Rgba At(const std::vector<std::uint8_t>& pixels, int x, int y) const;

  render::OffscreenBackend* backend = nullptr;
  Camera* camera = nullptr;

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace engine::testing
