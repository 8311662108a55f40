/*
 * Holds the engine's screen state and works out size and safe area from it. Size and insets are
 * stored as held upright and turned by the current orientation on each read, so a change of
 * orientation only has to store the new value. Getters go through Read, which falls back to a
 * constant desktop state; setters go through Write, which needs a current engine.
 */
#include "platform/view/screen.h"

#include <algorithm>

#include "platform/runtime/engine.h"

namespace engine {
namespace {

ScreenProfile DesktopProfile() {
  ScreenProfile p;
  p.name = "desktop";
  return p;
}

bool IsPortrait(ScreenOrientation o) {
  return o == ScreenOrientation::Portrait || o == ScreenOrientation::PortraitUpsideDown;
}

struct ScreenState {
  ScreenProfile profile = DesktopProfile();
  ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
  int sleepTimeout = SleepTimeout::SystemSetting;
};

// Holds this engine's screen; it takes no part in the frame.
class ScreenSystem final : public EngineSystem {
 public:
  static constexpr int kOrder = 0;
  ScreenState state;
};

const ScreenState& Read() {
  static const ScreenState kDesktop;
  auto* s = Engine::HasCurrent() ? Engine::Current().FindSystem<ScreenSystem>() : nullptr;
  return s ? s->state : kDesktop;
}

ScreenState& Write() { return Engine::Current().System<ScreenSystem>().state; }

ScreenProfile PhoneProfile() {
  ScreenProfile p;
  p.name = "phone";
  p.portraitWidth = 1080;
  p.portraitHeight = 2400;
  p.dpi = 420.f;
  p.insetTop = 96.f;  // the camera notch
  return p;
}

ScreenProfile TabletProfile() {
  ScreenProfile p;
  p.name = "tablet";
  p.portraitWidth = 1536;
  p.portraitHeight = 2048;
  p.dpi = 264.f;
  return p;
}

struct Insets {
  float left, right, bottom, top;
};

// The upright insets as they fall on the turned screen (landscape left: the top edge is on the
// left).
Insets Turned(const ScreenProfile& p, ScreenOrientation o) {
  // The results are in the order left, right, bottom, top. The phone's insetTop of 96 becomes the
  // left inset in landscape left and the right inset in landscape right.
  switch (o) {
    case ScreenOrientation::LandscapeLeft:
      return {p.insetTop, p.insetBottom, p.insetLeft, p.insetRight};
    case ScreenOrientation::LandscapeRight:
      return {p.insetBottom, p.insetTop, p.insetRight, p.insetLeft};
    case ScreenOrientation::PortraitUpsideDown:
      return {p.insetRight, p.insetLeft, p.insetTop, p.insetBottom};
    default:
      return {p.insetLeft, p.insetRight, p.insetBottom, p.insetTop};
  }
}

}  // namespace

int Screen::width() {
  const ScreenState& s = Read();
  // The default desktop is stored as 1080 by 1920 in landscape left, so its width reads 1920.
  return IsPortrait(s.orientation) ? s.profile.portraitWidth : s.profile.portraitHeight;
}

int Screen::height() {
  const ScreenState& s = Read();
  return IsPortrait(s.orientation) ? s.profile.portraitHeight : s.profile.portraitWidth;
}

float Screen::dpi() { return Read().profile.dpi; }

ScreenOrientation Screen::orientation() { return Read().orientation; }

ScreenRect Screen::safeArea() {
  const Insets in = Turned(Read().profile, Read().orientation);
  const auto w = static_cast<float>(width());
  const auto h = static_cast<float>(height());
  // The phone in landscape left is 2400 by 1080 with 96 lost on the left, which gives x = 96 and
  // width 2304. The clamp matters when a small resolution is set while larger insets are kept.
  return {in.left, in.bottom, std::max(0.f, w - in.left - in.right),
          std::max(0.f, h - in.bottom - in.top)};
}

int Screen::sleepTimeout() { return Read().sleepTimeout; }

std::string Screen::profileName() { return Read().profile.name; }

bool Screen::ApplyProfile(std::string_view name) {
  if (name == "desktop") {
    ApplyProfile(DesktopProfile());
  } else if (name == "phone") {
    ApplyProfile(PhoneProfile());
  } else if (name == "tablet") {
    ApplyProfile(TabletProfile());
  } else {
    return false;
  }
  return true;
}

void Screen::ApplyProfile(const ScreenProfile& profile) {
  ScreenState& s = Write();
  // The whole profile is replaced, including a size or dpi set earlier; the sleep timeout stays.
  // The stored orientation must be concrete, so AutoRotation becomes landscape left here.
  s.profile = profile;
  s.orientation = profile.orientation == ScreenOrientation::AutoRotation
                      ? ScreenOrientation::LandscapeLeft
                      : profile.orientation;
}

void Screen::SetResolution(int width, int height) {
  ScreenState& s = Write();
  const bool portrait = IsPortrait(s.orientation);
  // The given size is as turned, so it is put back upright before storing: 1280 by 720 in
  // landscape is kept as portraitWidth 720 and portraitHeight 1280. The minimum of 1 keeps a zero
  // or negative size out of the state.
  s.profile.portraitWidth = std::max(1, portrait ? width : height);
  s.profile.portraitHeight = std::max(1, portrait ? height : width);
}

void Screen::SetDpi(float dpi) { Write().profile.dpi = dpi; }

void Screen::SetOrientation(ScreenOrientation orientation) {
  if (orientation == ScreenOrientation::AutoRotation) return;
  Write().orientation = orientation;
}

void Screen::SetSleepTimeout(int timeout) { Write().sleepTimeout = timeout; }

}  // namespace engine
