#pragma once
// Application services: identity, the persistent data folder, quitting.

#include <filesystem>
#include <string>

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

  /// Asks the runner to stop after the current frame.
  static void Quit();
  static bool IsQuitRequested();
  static void ResetQuit();
};

}  // namespace engine
