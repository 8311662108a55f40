/*
 * Creates an OpenGL context that needs no window, draws into renderbuffers and gets the picture
 * back out as bytes or a PNG. OffscreenContext::Create() takes EGL from display to current
 * context, and a RenderTarget can be built only after that, since its constructor issues GL calls
 * at once. ReadPixels() returns rows in the top-first order that WritePng() expects.
 */
#include "platform/render/gl_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <dlfcn.h>

#include <cstring>

namespace engine::render {
namespace {

/// LeakSanitizer reports Mesa's driver as a leak once it is unloaded at exit; keeping it loaded
/// keeps sanitizer runs clean.
void PinDriver() {
  // RTLD_NODELETE keeps the library mapped for the life of the process, so the handle need not be
  // stored. The first path that loads ends the search, and the static makes it run once. Finding
  // neither is not an error.
  static const bool pinned = [] {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "swrast_dri.so"}) {
      if (dlopen(path, RTLD_NOW | RTLD_NODELETE)) return true;
    }
    return false;
  }();
  (void)pinned;
}

}  // namespace

Result<std::unique_ptr<OffscreenContext>> OffscreenContext::Create() {
  PinDriver();
  if (!epoxy_has_egl()) return Error{"EGL is not available"};
  EGLDisplay dpy = EGL_NO_DISPLAY;
  // Asking without a display returns the client extensions, or null where EGL cannot list them,
  // hence the null test before strstr.
  const char* ext = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (ext && std::strstr(ext, "EGL_MESA_platform_surfaceless")) {
    dpy = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  }
  if (dpy == EGL_NO_DISPLAY) return Error{"no surfaceless EGL display"};
  EGLint major = 0, minor = 0;
  if (!eglInitialize(dpy, &major, &minor)) return Error{"eglInitialize failed"};
  // From here on each early return destroys ctx, whose destructor copes with a context_ that is
  // still null.
  auto ctx = std::unique_ptr<OffscreenContext>(new OffscreenContext());
  ctx->display_ = dpy;
  // EGL's default API is OpenGL ES, so desktop OpenGL must be bound before the context is created.
  if (!eglBindAPI(EGL_OPENGL_API)) return Error{"EGL cannot bind OpenGL"};
  // Surfaceless displays offer no window configs; pbuffer ones are enough for an FBO.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(dpy, configAttribs, &config, 1, &count) || count < 1)
    return Error{"no EGL config for OpenGL"};
  const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                   3,
                                   EGL_CONTEXT_MINOR_VERSION,
                                   3,
                                   EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                   EGL_NONE};
  EGLContext context = eglCreateContext(dpy, config, EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) return Error{"cannot create an OpenGL 3.3 core context"};
  // Stored before MakeCurrent() so that a failure there still destroys the context.
  ctx->context_ = context;
  if (!ctx->MakeCurrent()) return Error{"cannot make the OpenGL context current without a surface"};
  return ctx;
}

OffscreenContext::~OffscreenContext() {
  if (!display_) return;
  // EGL puts off destroying a context while it is current, so it is released first.
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  // The display stays initialised: other contexts of this process may share it.
}

bool OffscreenContext::MakeCurrent() {
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
}

RenderTarget::RenderTarget(int width, int height) : width_(width), height_(height) {
  glGenFramebuffers(1, &fbo_);
  glGenRenderbuffers(1, &color_);
  glGenRenderbuffers(1, &depth_);
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  // One renderbuffer holds both depth and stencil, which is why it goes on the combined attachment
  // point below.
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  // An unusable size or format does not stop construction; callers learn of it through complete().
  // The framebuffer stays bound afterwards.
  complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

RenderTarget::~RenderTarget() {
  glDeleteFramebuffers(1, &fbo_);
  glDeleteRenderbuffers(1, &color_);
  glDeleteRenderbuffers(1, &depth_);
}

std::vector<std::uint8_t> RenderTarget::ReadPixels() const {
  const auto row = static_cast<std::size_t>(width_) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height_));
  // This binding replaces the caller's framebuffer for drawing as well as reading and is not
  // restored.
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<std::uint8_t> out(bottomUp.size());
  // OpenGL returns the bottom row first, so rows are copied in reverse: with a height of 3, output
  // row 0 comes from row 2 and row 2 from row 0.
  for (int y = 0; y < height_; ++y) {
    std::memcpy(out.data() + static_cast<std::size_t>(y) * row,
                bottomUp.data() + static_cast<std::size_t>(height_ - 1 - y) * row, row);
  }
  return out;
}

Result<void> WritePng(const std::string& path, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
  // The signs are checked before the casts, which would turn a negative size into a huge one. A 2
  // by 2 picture must have exactly 16 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
    return Error{"no picture to write"};
  // The flip setting is global to stb_image_write, so it is reset here in case other code turned
  // it on.
  stbi_flip_vertically_on_write(0);
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
    return Error{"cannot write " + path};
  return {};
}

}  // namespace engine::render
