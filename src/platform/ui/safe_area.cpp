/*
 * Converts the screen's safe area from pixels to anchor fractions: 100 pixels from the bottom of a
 * 2000 pixel high screen becomes 0.05.
 */
#include "platform/ui/safe_area.h"

#include "platform/content/type_registry.h"
#include "platform/view/screen.h"

namespace engine::ui {

ORCHARD_REGISTER_TYPE(engine::ui::SafeArea, "SafeArea")

void SafeArea::Reflect(Reflector<SafeArea>&) {}

void SafeArea::Fit(RectTransform& rt) const {
  const float w = static_cast<float>(Screen::width());
  const float h = static_cast<float>(Screen::height());
  if (w <= 0.f || h <= 0.f) return;
  const ScreenRect safe = Screen::safeArea();
  // Clears pending content offsets, which would otherwise override the zero position and size
  // below.
  rt.ResolveOffsets();
  rt.anchorMin = Vec2(safe.x / w, safe.y / h);
  rt.anchorMax = Vec2((safe.x + safe.width) / w, (safe.y + safe.height) / h);
  rt.anchoredPosition = Vec2(0.f);
  rt.sizeDelta = Vec2(0.f);
}

}  // namespace engine::ui
