#include "platform/render/offscreen_backend.h"

namespace engine::render {

std::unique_ptr<OffscreenBackend> OffscreenBackend::Create(int width, int height,
                                                           std::string& error) {
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    error = "offscreen size out of range";
    return nullptr;
  }
  auto b = std::unique_ptr<OffscreenBackend>(new OffscreenBackend());
  b->context_ = OffscreenContext::Create(error);
  if (!b->context_) return nullptr;
  b->target_ = std::make_unique<RenderTarget>(width, height);
  if (!b->target_->complete()) {
    error = "the offscreen framebuffer is incomplete";
    return nullptr;
  }
  b->gl_ = GlRenderer::Create(error);
  if (!b->gl_) return nullptr;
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

bool OffscreenBackend::SavePng(const std::string& path, std::string& error) const {
  // A screenshot is what a window shows, and a window ignores the frame's alpha: an opaque
  // surface drawn from a texture with low alpha (paint masks) must not come out see-through.
  std::vector<std::uint8_t> pixels = ReadPixels();
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return WritePng(path, width(), height(), pixels, error);
}

}  // namespace engine::render
