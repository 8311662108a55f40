#include "platform/app/desktop_window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

#include "platform/app/application.h"
#include "platform/input/input.h"
#include "platform/input/input_injector.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/view/screen.h"

namespace engine {
namespace {

using render::GlRenderer;
using render::RenderBackend;
using render::RenderFrame;

/// Forwards to the window's GL renderer, so the system can own a back end while the window
/// keeps the renderer's size in step with the window.
class WindowBackend final : public RenderBackend {
 public:
  explicit WindowBackend(std::unique_ptr<GlRenderer> gl) : gl_(std::move(gl)) {}
  int width() const override { return gl_->width(); }
  int height() const override { return gl_->height(); }
  void Submit(const RenderFrame& frame) override { gl_->Submit(frame); }
  GlRenderer* gl() const { return gl_.get(); }

 private:
  std::unique_ptr<GlRenderer> gl_;
};

// ---------------------------------------------------------------------------------------------
// X11: Xlib's default handlers end the process with status 1 on the first failed request, which
// is what a window destroyed from outside (a window manager's close, xdotool) produces. libX11 is
// the one SDL already loaded, found at run time, so nothing links against it.
// ---------------------------------------------------------------------------------------------

// Xlib's own header would bring macros (None, Bool, Status) that clash with ours; this is the
// layout of its XErrorEvent, which is part of the X11 ABI.
struct XDisplay;
struct XErrorEvent {
  int type;
  XDisplay* display;
  unsigned long resourceid;
  unsigned long serial;
  unsigned char error_code;
  unsigned char request_code;
  unsigned char minor_code;
};
using XErrorFn = int (*)(XDisplay*, XErrorEvent*);
using XIoErrorFn = int (*)(XDisplay*);
using SetXErrorFn = XErrorFn (*)(XErrorFn);
using SetXIoErrorFn = XIoErrorFn (*)(XIoErrorFn);

// Set once an X request failed: the window is gone, and tearing SDL down would restore Xlib's
// default handler while replies to the failed requests are still on their way.
bool gWindowLost = false;

int OnXError(XDisplay*, XErrorEvent* e) {
  gWindowLost = true;
  // Requests on a window that is gone fail one after another: the first ends the run.
  if (!Application::IsQuitRequested()) {
    Log::Warning("The window went away (X error {}); quitting", static_cast<int>(e->error_code));
  }
  Application::Quit();
  return 0;
}

[[noreturn]] int OnXIoError(XDisplay*) {
  // Xlib ends the process once this returns, so end it here with the status of a close. The
  // settings store writes through, so nothing set so far is lost.
  Log::Warning("The display connection was lost; quitting");
  std::_Exit(0);
}

void InstallXHandlers() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return;
  auto setError = reinterpret_cast<SetXErrorFn>(dlsym(lib, "XSetErrorHandler"));
  auto setIoError = reinterpret_cast<SetXIoErrorFn>(dlsym(lib, "XSetIOErrorHandler"));
  if (setError && setIoError) {
    setError(&OnXError);
    setIoError(&OnXIoError);
  }
  dlclose(lib);  // SDL keeps it loaded
}

int MouseButton(std::uint8_t sdl) {
  switch (sdl) {
    case SDL_BUTTON_LEFT:
      return kMouseLeft;
    case SDL_BUTTON_RIGHT:
      return kMouseRight;
    case SDL_BUTTON_MIDDLE:
      return kMouseMiddle;
    default:
      return -1;
  }
}

}  // namespace

KeyCode KeyFromScancode(int scancode) {
  const auto sc = static_cast<SDL_Scancode>(scancode);
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) {
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
  }
  switch (sc) {
    case SDL_SCANCODE_0:
      return KeyCode::Alpha0;
    case SDL_SCANCODE_BACKSPACE:
      return KeyCode::Backspace;
    case SDL_SCANCODE_TAB:
      return KeyCode::Tab;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return KeyCode::Return;
    case SDL_SCANCODE_ESCAPE:
      return KeyCode::Escape;
    case SDL_SCANCODE_SPACE:
      return KeyCode::Space;
    case SDL_SCANCODE_DELETE:
      return KeyCode::Delete;
    case SDL_SCANCODE_UP:
      return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN:
      return KeyCode::DownArrow;
    case SDL_SCANCODE_LEFT:
      return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT:
      return KeyCode::RightArrow;
    case SDL_SCANCODE_LSHIFT:
      return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL:
      return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return KeyCode::RightControl;
    case SDL_SCANCODE_LALT:
      return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT:
      return KeyCode::RightAlt;
    default:
      return KeyCode::None;
  }
}

Result<std::unique_ptr<DesktopWindow>> DesktopWindow::Open(const std::string& title, int width,
                                                           int height) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return Error{std::string("SDL video: ") + SDL_GetError()};
  auto w = std::unique_ptr<DesktopWindow>(new DesktopWindow());
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  w->window_ =
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) return Error{std::string("cannot open the window: ") + SDL_GetError()};
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_)
    return Error{std::string("cannot create the OpenGL 3.3 context: ") + SDL_GetError()};
  SDL_GL_MakeCurrent(w->window_, w->context_);
  w->vsync_ = SDL_GL_SetSwapInterval(1) == 0;
  w->focused_ = (SDL_GetWindowFlags(w->window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
  InstallXHandlers();
  auto gl = GlRenderer::Create();
  if (!gl) return gl.error();
  w->owned_ = std::move(gl.value());
  w->gl_ = w->owned_.get();
  w->Resized();
  return w;
}

DesktopWindow::~DesktopWindow() {
  // The process is ending; the display server frees what a gone window held.
  if (gWindowLost) return;
  if (context_) {
    SDL_GL_MakeCurrent(window_, context_);
    owned_.reset();
    SDL_GL_DeleteContext(context_);
  }
  if (relative_) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (window_) SDL_DestroyWindow(window_);
  // The X handlers stay: errors about the gone window may still arrive while SDL shuts down.
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::unique_ptr<RenderBackend> DesktopWindow::TakeBackend() {
  if (!owned_) return nullptr;
  return std::make_unique<WindowBackend>(std::move(owned_));
}

void DesktopWindow::Resized() {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  if (w <= 0 || h <= 0) return;
  gl_->SetTarget(0, w, h);
  Screen::SetResolution(w, h);
}

void DesktopWindow::ApplySleepTimeout() {
  const int timeout = Screen::sleepTimeout();
  if (sleepApplied_ && timeout == appliedSleep_) return;
  // SDL keeps the screen awake while a window is open unless told otherwise.
  if (timeout == SleepTimeout::NeverSleep) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
  appliedSleep_ = timeout;
  sleepApplied_ = true;
}

void DesktopWindow::Poll() {
  ApplySleepTimeout();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (eventHook && eventHook(e)) continue;
    Handle(e);
  }
  UpdateCapture();
}

void DesktopWindow::UpdateCapture() {
  const bool want = Cursor::locked() && focused_ && !minimised_;
  if (want == relative_) return;
  if (SDL_SetRelativeMouseMode(want ? SDL_TRUE : SDL_FALSE) != 0) {
    if (want) Log::Warning("Cannot capture the mouse: {}", SDL_GetError());
    return;
  }
  relative_ = want;
  // Motion queued before the switch belongs to the other mode.
  SDL_FlushEvent(SDL_MOUSEMOTION);
  Log::Info(want ? "The mouse is captured for looking" : "The mouse is free");
}

void DesktopWindow::Handle(const SDL_Event& e) {
  int drawW = 0, drawH = 0, winW = 0, winH = 0;
  SDL_GL_GetDrawableSize(window_, &drawW, &drawH);
  SDL_GetWindowSize(window_, &winW, &winH);
  const float sx = winW > 0 ? static_cast<float>(drawW) / static_cast<float>(winW) : 1.f;
  const float sy = winH > 0 ? static_cast<float>(drawH) / static_cast<float>(winH) : 1.f;
  // Window points have y down; screen pixels have y up.
  const auto toScreen = [&](int x, int y) {
    return Vec2{static_cast<float>(x) * sx, static_cast<float>(drawH) - static_cast<float>(y) * sy};
  };
  switch (e.type) {
    case SDL_QUIT:
      Application::Quit();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Resized();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          Engine::Current().SendApplicationFocus(true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          InputInjector::ReleaseAll();
          Engine::Current().SendApplicationFocus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimised_ = true;
          Engine::Current().SendApplicationPause(true);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          if (minimised_) Engine::Current().SendApplicationPause(false);
          minimised_ = false;
          break;
        case SDL_WINDOWEVENT_CLOSE:
          Application::Quit();
          break;
        default:
          break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) break;
      const KeyCode key = KeyFromScancode(e.key.keysym.scancode);
      if (key == KeyCode::None) break;
      if (e.type == SDL_KEYUP) {
        InputInjector::ReleaseKey(key);
        break;
      }
      InputInjector::PressKey(key);
      for (const Shortcut& s : shortcuts_) {
        if (s.key == key && s.action) s.action();
      }
      break;
    }
    case SDL_MOUSEMOTION:
      if (relative_) {
        // Mouse counts, unscaled: the same turn per count whatever the window's size.
        InputInjector::MovePointerBy(
            {static_cast<float>(e.motion.xrel), -static_cast<float>(e.motion.yrel)});
      } else {
        InputInjector::MovePointer(toScreen(e.motion.x, e.motion.y));
      }
      break;
    case SDL_MOUSEWHEEL: {
      const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
      InputInjector::ScrollWheel(
          Vec2(static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)) * flip);
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const int button = MouseButton(e.button.button);
      if (button < 0) break;
      // A captured pointer stays at the screen centre, where the crosshair is.
      if (!relative_) InputInjector::MovePointer(toScreen(e.button.x, e.button.y));
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        InputInjector::PressPointer(button);
      } else {
        InputInjector::ReleasePointer(button);
      }
      break;
    }
    default:
      break;
  }
}

void DesktopWindow::Present() { SDL_GL_SwapWindow(window_); }

}  // namespace engine
