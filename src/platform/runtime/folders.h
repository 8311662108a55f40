#pragma once
// Folders: where this run finds the shipped content and keeps its persistent data. They sit at the
// engine's bottom so that the engine, content and the settings store reach them without the
// application layer above; Application is the game's face to them.

#include <filesystem>

namespace engine {

class Folders {
 public:
  /// The shipped content folder of this build.
  static std::filesystem::path DefaultContentDir();
  /// $XDG_DATA_HOME/orchard-infirmary, else ~/.local/share/orchard-infirmary.
  static std::filesystem::path DefaultDataDir();
  /// The folder where saves, settings and caches live; the default until one is set. Created on
  /// first use.
  static const std::filesystem::path& dataDir();
  /// Overrides the data folder (command line --data-dir, tests). Creates it.
  static void SetDataDir(const std::filesystem::path& path);
};

}  // namespace engine
