#pragma once
// OffscreenBackend: the GL back end drawing into an offscreen framebuffer of a context with no
// display, for screenshots, tests and benchmarks.

#include <memory>
#include <string>
#include <vector>

#include "platform/render/gl_context.h"
#include "platform/render/gl_renderer.h"

namespace engine::render {

class OffscreenBackend final : public RenderBackend {
 public:
  /// Fails when no GL context can be made here.
  static Result<std::unique_ptr<OffscreenBackend>> Create(int width, int height);
  ~OffscreenBackend() override;

  int width() const override { return target_->width(); }
  int height() const override { return target_->height(); }
  void Submit(const RenderFrame& frame) override;

  /// The last frame, RGBA, row 0 at the top.
  std::vector<std::uint8_t> ReadPixels() const;
  Result<void> SavePng(const std::string& path) const;
  GlRenderer& gl() { return *gl_; }

 private:
  OffscreenBackend() = default;
  std::unique_ptr<OffscreenContext> context_;
  std::unique_ptr<RenderTarget> target_;
  std::unique_ptr<GlRenderer> gl_;
};

}  // namespace engine::render
