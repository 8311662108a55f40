#pragma once
// Application services: identity, the persistent data folder, links, the device (screen,
// memory, installed apps), quitting.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A device's screen: pixels and dots per inch.
struct DisplayMetrics {
  int width = 0;
  int height = 0;
  float dpi = 0.f;
  friend bool operator==(const DisplayMetrics&, const DisplayMetrics&) = default;
};

class Application {
 public:
  /// The built-in identity, kept until LoadSettings reads the content's settings.
  static constexpr const char* kIdentifier = "com.tinyheron.orchardinfirmary";
  static constexpr const char* kProductName = "Orchard Infirmary";
  /// The game's application settings in its content folder.
  static constexpr const char* kSettingsFileName = "application.json";
  /// The desktop's stand-in for the package manager, in the data folder: one package id a line.
  static constexpr const char* kInstalledAppsFileName = "installed_apps.txt";

  /// The package identifier (a setting: "identifier" in application.json).
  static std::string identifier();
  /// The name shown to players (a setting: "productName" in application.json).
  static std::string productName();
  static std::string version();
  /// Reads {"identifier": ..., "productName": ...} from `file` (either may be left out). A missing
  /// file gives the built-in identity; so does a bad one (unreadable, over 64 KiB, not JSON, an
  /// unknown key, a bad value), with the reason logged and false returned. The identity holds for
  /// the process, across engines.
  static bool LoadSettings(const std::filesystem::path& file);
  /// Back to the built-in identity.
  static void ResetSettings();
  /// An Android-style package name: two or more dot-separated parts, each a letter followed by
  /// letters, digits or underscores; at most 255 characters.
  static bool IsPackageIdentifier(std::string_view id);

  /// The folder where saves, settings and caches live. Created on first use.
  /// Default: $XDG_DATA_HOME/orchard-infirmary, else ~/.local/share/orchard-infirmary.
  static const std::filesystem::path& persistentDataPath();
  /// Overrides the data folder (command line --data-dir, tests). Creates it.
  static void SetPersistentDataPath(const std::filesystem::path& path);
  static std::filesystem::path DefaultDataPath();
  /// The shipped content folder of this build.
  static std::filesystem::path DefaultContentDir();

  /// Opens an http, https or store link (market:, itms-apps:) in the system's handler, started
  /// without a shell. Other schemes are refused with an error. Until the desktop runner calls
  /// SetLaunchUrls(true), links are only recorded (tests, headless runs, bots).
  static bool OpenURL(const std::string& url);
  static void SetLaunchUrls(bool launch);
  static const std::vector<std::string>& openedUrls();

  /// What the phone/tablet rule reads: the device's screen in pixels and its density. A device
  /// previewed in a desktop window (--device) keeps its own (deviceDisplay), not the window's;
  /// otherwise Screen's size and dpi. The pixels are as the device was when set: the rule's
  /// ratio and diagonal do not depend on which way it is turned.
  static DisplayMetrics displayMetrics();
  /// The previewed device's screen, set by the runner for --device; none on the desktop. A new
  /// engine forgets it.
  static const std::optional<DisplayMetrics>& deviceDisplay();
  /// Refused (logged) without a positive size and density.
  static void SetDeviceDisplay(std::optional<DisplayMetrics> device);

  /// The device's memory in megabytes: the system's total, or the override.
  static int systemMemorySize();
  /// Replaces the system's memory figure (tests, low-memory play); 0 or less removes it. A new
  /// engine forgets it.
  static void SetSystemMemorySizeOverride(int megabytes);

  /// Whether the app with this package id is on the device. On the desktop: listed in
  /// installed_apps.txt of the data folder (no file: nothing is installed). Lines are trimmed;
  /// blank lines and lines starting with '#' are skipped; a line that is not a package id is
  /// ignored with a warning; only the first 1 MiB is read.
  static bool IsAppInstalled(std::string_view packageId);
  static std::filesystem::path installedAppsFile();

  /// Asks the runner to stop after the current frame. A new engine starts without the request
  /// and without the links recorded before it.
  static void Quit();
  static bool IsQuitRequested();
  static void ResetQuit();
};

}  // namespace engine
