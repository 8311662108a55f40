#include "platform/app/application.h"

#include <spawn.h>

#include <csignal>
#include <cstdlib>
#include <string_view>
#include <system_error>

#include "platform/runtime/log.h"

extern char** environ;

namespace engine {
namespace {

struct AppState {
  std::filesystem::path dataPath;
  bool quit = false;
  bool launchUrls = false;
  std::vector<std::string> openedUrls;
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

bool Application::OpenURL(const std::string& url) {
  static constexpr std::string_view kSchemes[] = {"http://", "https://", "market://",
                                                  "itms-apps://"};
  bool allowed = false;
  for (std::string_view scheme : kSchemes) allowed = allowed || url.rfind(scheme, 0) == 0;
  // Control characters would let a link smuggle arguments or terminal codes into the handler.
  for (unsigned char c : url) allowed = allowed && c > 0x20 && c != 0x7f;
  if (!allowed) {
    Log::Error("Refusing to open a link that is not an http, https or store address");
    return false;
  }
  AppState& s = State();
  s.openedUrls.push_back(url);
  if (!s.launchUrls) return true;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Warning("Cannot open {}: no xdg-open", url);
    return false;
  }
  // Reap it later; the handler runs on its own.
  std::signal(SIGCHLD, SIG_IGN);
  return true;
}

void Application::SetLaunchUrls(bool launch) { State().launchUrls = launch; }

const std::vector<std::string>& Application::openedUrls() { return State().openedUrls; }

void Application::Quit() { State().quit = true; }
bool Application::IsQuitRequested() { return State().quit; }
void Application::ResetQuit() {
  State().quit = false;
  State().openedUrls.clear();
}

}  // namespace engine
