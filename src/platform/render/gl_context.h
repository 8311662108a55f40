#pragma once
// An OpenGL 3.3 core context without any display (EGL surfaceless, Mesa's software rasteriser
// here), and an offscreen target to draw into and read back.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/result.h"

namespace engine::render {

class OffscreenContext {
 public:
  /// Fails when no context can be made on this machine.
  static Result<std::unique_ptr<OffscreenContext>> Create();
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  bool MakeCurrent();

 private:
  OffscreenContext() = default;
  void* display_ = nullptr;
  void* context_ = nullptr;
};

/// A framebuffer with an RGBA8 colour and a depth-stencil buffer. Needs a current context.
class RenderTarget {
 public:
  RenderTarget(int width, int height);
  ~RenderTarget();
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint32_t framebuffer() const { return fbo_; }
  bool complete() const { return complete_; }
  /// width * height * 4 bytes, RGBA, row 0 at the top.
  std::vector<std::uint8_t> ReadPixels() const;

 private:
  int width_, height_;
  std::uint32_t fbo_ = 0, color_ = 0, depth_ = 0;
  bool complete_ = false;
};

/// Writes RGBA pixels (row 0 at the top) as a PNG.
Result<void> WritePng(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba);

}  // namespace engine::render
