#pragma once
// DesktopWindow: the SDL2 window of a desktop run, with its OpenGL context and back end. Each
// poll turns window events into input (through the InputInjector), application focus and pause,
// and keyboard shortcuts; closing the window asks the application to quit. While the cursor is
// locked (Cursor::SetLocked) and the window has focus, the mouse is captured (SDL relative mode)
// and its motion arrives as relative motion. On X11, a window destroyed by another client, or a
// lost display connection, ends the run as a close does instead of killing the process. The
// screen saver follows Screen::sleepTimeout (the splash keeps the screen awake).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/key_code.h"
#include "platform/render/gl_renderer.h"
#include "platform/runtime/result.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

struct Shortcut {
  KeyCode key = KeyCode::None;
  std::string description;
  std::function<void()> action;
};

class DesktopWindow {
 public:
  /// Fails when no window with OpenGL 3.3 can be opened.
  static Result<std::unique_ptr<DesktopWindow>> Open(const std::string& title, int width,
                                                     int height);
  ~DesktopWindow();
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  /// Drains window events into the engine. Call once per frame, before Engine::Tick.
  void Poll();
  /// Shows the frame drawn since the last call.
  void Present();
  /// True when vsync paces Present (else the runner caps the frame rate itself).
  bool vsync() const { return vsync_; }
  bool focused() const { return focused_; }
  bool minimised() const { return minimised_; }
  /// True while the mouse is captured in relative mode.
  bool capturing() const { return relative_; }

  /// Keys pressed while the window has focus run these (the game adds its own).
  void AddShortcut(Shortcut shortcut) { shortcuts_.push_back(std::move(shortcut)); }
  const std::vector<Shortcut>& shortcuts() const { return shortcuts_; }
  /// Sees every window event first (the debug overlay).
  std::function<bool(const SDL_Event&)> eventHook;

  SDL_Window* window() const { return window_; }
  void* glContext() const { return context_; }
  /// Hands the back end to the render system; the window keeps its size up to date.
  std::unique_ptr<render::RenderBackend> TakeBackend();

 private:
  DesktopWindow() = default;
  void Handle(const SDL_Event& e);
  void Resized();
  void UpdateCapture();
  /// Lets the system blank the screen or keeps it awake, as Screen::sleepTimeout asks.
  void ApplySleepTimeout();

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  render::GlRenderer* gl_ = nullptr;
  std::unique_ptr<render::GlRenderer> owned_;
  std::vector<Shortcut> shortcuts_;
  bool vsync_ = false;
  bool minimised_ = false;
  bool focused_ = false;
  bool relative_ = false;
  /// The sleep timeout last handed to the system; none yet at first.
  int appliedSleep_ = 0;
  bool sleepApplied_ = false;
};

/// The key of an SDL scancode (KeyCode::None for keys the game does not know).
KeyCode KeyFromScancode(int scancode);

}  // namespace engine
