#include "platform/render/offscreen_backend.h"

#include <utility>

namespace engine::render {

Result<std::unique_ptr<OffscreenBackend>> OffscreenBackend::Create(int width, int height) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return Error{"offscreen size out of range"};
  auto b = std::unique_ptr<OffscreenBackend>(new OffscreenBackend());
  auto context = OffscreenContext::Create();
  if (!context) return context.error();
  b->context_ = std::move(context.value());
  b->target_ = std::make_unique<RenderTarget>(width, height);
  if (!b->target_->complete()) return Error{"the offscreen framebuffer is incomplete"};
  auto gl = GlRenderer::Create();
  if (!gl) return gl.error();
  b->gl_ = std::move(gl.value());
  b->gl_->SetTarget(b->target_->framebuffer(), width, height);
  return b;
}

OffscreenBackend::~OffscreenBackend() {
  // GL objects go while their context is still current.
  if (context_) context_->MakeCurrent();
  gl_.reset();
  target_.reset();
}

void OffscreenBackend::Submit(const RenderFrame& frame) {
  context_->MakeCurrent();
  gl_->Submit(frame);
}

std::vector<std::uint8_t> OffscreenBackend::ReadPixels() const {
  context_->MakeCurrent();
  return target_->ReadPixels();
}

Result<void> OffscreenBackend::SavePng(const std::string& path) const {
  // A screenshot is what a window shows, and a window ignores the frame's alpha: an opaque
  // surface drawn from a texture with low alpha (paint masks) must not come out see-through.
  std::vector<std::uint8_t> pixels = ReadPixels();
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return WritePng(path, width(), height(), pixels);
}

}  // namespace engine::render
