#pragma once
// Application services: identity, the persistent data folder, quitting.

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class Application {
 public:
  static constexpr const char* kIdentifier = "com.tinyheron.orchardinfirmary";
  static constexpr const char* kProductName = "Orchard Infirmary";

  static std::string identifier() { return kIdentifier; }
  static std::string productName() { return kProductName; }
  static std::string version();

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

  /// Asks the runner to stop after the current frame. A new engine starts without the request
  /// and without the links recorded before it.
  static void Quit();
  static bool IsQuitRequested();
  static void ResetQuit();
};

}  // namespace engine
