#include "platform/app/application.h"

#include <cstdlib>
#include <system_error>

#include "platform/runtime/log.h"

namespace engine {
namespace {

struct AppState {
  std::filesystem::path dataPath;
  bool quit = false;
};

AppState& State() {
  static AppState state;
  return state;
}

void EnsureFolder(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) Log::Error("Cannot create the data folder {}: {}", path.string(), ec.message());
}

}  // namespace

std::string Application::version() { return ORCHARD_VERSION; }

std::filesystem::path Application::DefaultDataPath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::filesystem::path(xdg) / "orchard-infirmary";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::filesystem::path(home) / ".local/share/orchard-infirmary";
  return std::filesystem::current_path() / "orchard-infirmary-data";
}

std::filesystem::path Application::DefaultContentDir() { return ORCHARD_CONTENT_DIR; }

const std::filesystem::path& Application::persistentDataPath() {
  AppState& s = State();
  if (s.dataPath.empty()) {
    s.dataPath = DefaultDataPath();
    EnsureFolder(s.dataPath);
  }
  return s.dataPath;
}

void Application::SetPersistentDataPath(const std::filesystem::path& path) {
  State().dataPath = path;
  EnsureFolder(path);
}

void Application::Quit() { State().quit = true; }
bool Application::IsQuitRequested() { return State().quit; }
void Application::ResetQuit() { State().quit = false; }

}  // namespace engine
