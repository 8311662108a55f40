/*
 * Sets up offscreen drawing for a test world, then steps a frame and copies its pixels for lookup
 * by screen position.
 */
#include "support/gl_world.h"

#include <utility>

#include "platform/render/render_system.h"
#include "platform/view/screen.h"

namespace engine::testing {

void GlWorldTest::SetUp() {
  auto created = render::OffscreenBackend::Create(width_, height_);
  if (!created) GTEST_SKIP() << "no OpenGL context on this machine: " << created.error().message;
  // The raw pointer is taken before the move hands ownership to the render system; Render reads
  // through it.
  backend = created.value().get();
  render::RenderSystem::Get().SetBackend(std::move(created.value()));
  render::RenderSystem::Get().clearColor = Color(0, 0, 0, 1);
  Screen::SetResolution(width_, height_);
  camera = world.Add<Camera>("Main Camera");
  camera->gameObject()->tag = kMainCameraTag;
  camera->transform()->SetPosition({0, 0, -5});
}

const std::vector<std::uint8_t>& GlWorldTest::Render(double dt) {
  world.Step(dt);
  pixels_ = backend->ReadPixels();
  return pixels_;
}

GlWorldTest::Rgba GlWorldTest::At(const std::vector<std::uint8_t>& pixels, int x, int y) const {
  // Rows are stored top first, four bytes a pixel: with height 4, y 0 reads row 3.
  const std::size_t i =
      (static_cast<std::size_t>(height_ - 1 - y) * static_cast<std::size_t>(width_) +
       static_cast<std::size_t>(x)) *
      4;
  return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

}  // namespace engine::testing
