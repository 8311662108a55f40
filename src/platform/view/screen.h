#pragma once
// Screen: size in pixels (origin bottom-left), dpi, orientation, safe area and sleep timeout of
// the current engine. Set by the desktop window or a device profile; until either does, a
// 1920x1080 desktop at 96 dpi. Reading never creates engine state, so it is safe from any phase.

#include <string>
#include <string_view>

namespace engine {

/// A rectangle in screen pixels; (x, y) is its bottom-left corner.
struct ScreenRect {
  float x = 0.f, y = 0.f, width = 0.f, height = 0.f;
  bool Contains(float px, float py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

enum class ScreenOrientation {
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 3,
  LandscapeRight = 4,
  /// A request: the screen keeps its current concrete orientation.
  AutoRotation = 5
};

struct SleepTimeout {
  static constexpr int NeverSleep = -1;
  static constexpr int SystemSetting = -2;
};

/// A device: its size and the insets of its unsafe edges, both as held upright (portrait).
struct ScreenProfile {
  std::string name;
  int portraitWidth = 1080;
  int portraitHeight = 1920;
  float dpi = 96.f;
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  /// Pixels lost to a notch or rounded corners at each edge, upright.
  float insetTop = 0.f, insetBottom = 0.f, insetLeft = 0.f, insetRight = 0.f;
};

class Screen {
 public:
  static int width();
  static int height();
  static float dpi();
  /// The concrete orientation (never AutoRotation).
  static ScreenOrientation orientation();
  static ScreenRect safeArea();
  static int sleepTimeout();
  /// The profile last applied ("desktop" until one is).
  static std::string profileName();

  /// "desktop", "phone" (2400x1080, 420 dpi, notch) or "tablet" (2048x1536, 264 dpi).
  /// False (and nothing changes) for an unknown name.
  static bool ApplyProfile(std::string_view name);
  static void ApplyProfile(const ScreenProfile& profile);
  /// Size as the window reports it, in the current orientation; the insets are kept.
  static void SetResolution(int width, int height);
  static void SetDpi(float dpi);
  /// Turning between portrait and landscape swaps the size and rotates the insets.
  static void SetOrientation(ScreenOrientation orientation);
  static void SetSleepTimeout(int timeout);
};

}  // namespace engine
