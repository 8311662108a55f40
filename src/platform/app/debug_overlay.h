#pragma once
// DebugOverlay: a Dear ImGui panel over the game (frame time, object count, the active scene, the
// log tail), toggled by the runner's F1 shortcut.

#include <deque>
#include <memory>
#include <string>

#include "platform/runtime/log.h"

namespace engine {

class DesktopWindow;

class DebugOverlay {
 public:
  static constexpr std::size_t kLogLines = 12;

  /// Needs the window's context current.
  explicit DebugOverlay(DesktopWindow& window);
  ~DebugOverlay();
  DebugOverlay(const DebugOverlay&) = delete;
  DebugOverlay& operator=(const DebugOverlay&) = delete;

  bool visible() const { return visible_; }
  void Toggle() { visible_ = !visible_; }
  /// Draws over the frame just submitted.
  void Draw();

 private:
  struct Tail final : LogSink {
    std::deque<std::string> lines;
    void Write(LogLevel level, std::string_view text) override;
  };
  std::shared_ptr<Tail> tail_;
  int sinkToken_ = 0;
  bool visible_ = false;
};

}  // namespace engine
