#pragma once
// DeviceTypeChecker: phone or tablet, from the device's screen (Application::displayMetrics).

enum class ENUM_Device_Type { Tablet = 0, Phone = 1, other = 2 };

class DeviceTypeChecker {
 public:
  DeviceTypeChecker() = delete;
  static constexpr float kTabletMinDiagonalInches = 6.5f;

  /// 0 when the screen reports no size or density.
  static float DeviceDiagonalSizeInInches();
  /// Phone when the long side is at least twice the short one (integer ratio above 1) or the
  /// diagonal is 6.5 inches or less; else Tablet.
  static ENUM_Device_Type GetDeviceType();
};
