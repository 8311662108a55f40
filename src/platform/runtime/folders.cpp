/*
 * Keeps the data folder in one static path, where empty means not chosen yet: the first read fills
 * in the default, an override replaces it, and both try to create the folder.
 */
#include "platform/runtime/folders.h"

#include <cstdlib>
#include <system_error>

#include "platform/runtime/log.h"

namespace engine {
namespace {

std::filesystem::path& DataDir() {
  static std::filesystem::path dir;
  return dir;
}

void EnsureFolder(const std::filesystem::path& path) {
  // With an error code a failed creation is logged instead of thrown, and the path stays in use.
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) Log::Error("Cannot create the data folder {}: {}", path.string(), ec.message());
}

}  // namespace

std::filesystem::path Folders::DefaultContentDir() { return ORCHARD_CONTENT_DIR; }

std::filesystem::path Folders::DefaultDataDir() {
  // An empty variable counts as unset; joined as it is, it would give a path relative to the
  // working directory.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / "orchard-infirmary";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local/share/orchard-infirmary";
  return std::filesystem::current_path() / "orchard-infirmary-data";
}

const std::filesystem::path& Folders::dataDir() {
  std::filesystem::path& dir = DataDir();
  if (dir.empty()) {
    dir = DefaultDataDir();
    EnsureFolder(dir);
  }
  return dir;
}

void Folders::SetDataDir(const std::filesystem::path& path) {
  DataDir() = path;
  EnsureFolder(path);
}

}  // namespace engine
