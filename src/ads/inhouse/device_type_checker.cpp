/*
 * Judges the screen by its shape first and its physical size second, with Phone as the answer
 * whenever a measurement is unavailable.
 */
#include "ads/inhouse/device_type_checker.h"

#include <algorithm>
#include <cmath>

#include "platform/app/application.h"

float DeviceTypeChecker::DeviceDiagonalSizeInInches() {
  const engine::DisplayMetrics m = engine::Application::displayMetrics();
  if (m.dpi <= 0.f) return 0.f;
  const float w = static_cast<float>(m.width) / m.dpi;
  const float h = static_cast<float>(m.height) / m.dpi;
  return std::sqrt(w * w + h * h);
}

ENUM_Device_Type DeviceTypeChecker::GetDeviceType() {
  const engine::DisplayMetrics m = engine::Application::displayMetrics();
  const int longSide = std::max(m.width, m.height);
  const int shortSide = std::min(m.width, m.height);
  // No screen to measure: the phone layout is the safe one.
  if (shortSide <= 0) return ENUM_Device_Type::Phone;
  // Integer division drops the fraction: 2400x1080 gives 2, a phone at any size; 2048x1536 gives 1
  // and, at 264 dpi, measures about 9.7 inches, a tablet. An unknown density measures 0 inches,
  // hence Phone.
  const int ratio = longSide / shortSide;
  if (ratio > 1 || DeviceDiagonalSizeInInches() <= kTabletMinDiagonalInches)
    return ENUM_Device_Type::Phone;
  return ENUM_Device_Type::Tablet;
}
