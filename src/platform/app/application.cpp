#include "platform/app/application.h"

#include <spawn.h>

#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/runtime/engine.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/log.h"

extern char** environ;

namespace engine {
namespace {

struct AppState {
  bool launchUrls = false;
  /// The engine whose run the fields below belong to: a new engine starts with none of them.
  std::uint64_t engine = 0;
  bool quit = false;
  std::vector<std::string> openedUrls;
};

AppState& State() {
  static AppState state;
  const std::uint64_t engine = Engine::HasCurrent() ? Engine::Current().serial() : state.engine;
  if (engine != state.engine) {
    state.engine = engine;
    state.quit = false;
    state.openedUrls.clear();
  }
  return state;
}

}  // namespace

std::string Application::version() { return ORCHARD_VERSION; }

std::filesystem::path Application::DefaultDataPath() { return Folders::DefaultDataDir(); }

std::filesystem::path Application::DefaultContentDir() { return Folders::DefaultContentDir(); }

const std::filesystem::path& Application::persistentDataPath() { return Folders::dataDir(); }

void Application::SetPersistentDataPath(const std::filesystem::path& path) {
  Folders::SetDataDir(path);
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
