/*
 * Keeps the process-wide application facts behind static calls: identity, links, the quit request,
 * the device's screen and memory, and installed apps. They share one AppState, reached through
 * State(), which first drops the per-run values when the current engine has changed. LoadSettings
 * fills the identity from a checked file or leaves the built-in one, and OpenURL records a link
 * before it may hand it to the system. IsAppInstalled searches a list in the data folder, with
 * IsPackageIdentifier checking both the question and the lines. Folder paths are left to Folders.
 */
#include "platform/app/application.h"

#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <set>
#include <string_view>
#include <system_error>

#include "platform/content/asset_file.h"
#include "platform/content/json_reader.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/folders.h"
#include "platform/runtime/log.h"
#include "platform/view/screen.h"

extern char** environ;

namespace engine {
namespace {

// Holds two lifetimes: launchUrls, identifier and productName last for the process, while the
// fields after `engine` are cleared by State() for a new engine. A new per-run field needs its own
// reset there.
struct AppState {
  bool launchUrls = false;
  std::string identifier = Application::kIdentifier;
  std::string productName = Application::kProductName;
  /// The engine whose run the fields below belong to: a new engine starts with none of them.
  std::uint64_t engine = 0;
  bool quit = false;
  std::vector<std::string> openedUrls;
  std::optional<DisplayMetrics> display;
  int memoryOverride = 0;
  // Warnings about installed_apps.txt already given: a query per catalogue entry would repeat them.
  std::set<std::string> installedAppsWarnings;
};

// Compares serials on each call, so no engine has to announce itself. Without a current engine the
// stored serial is compared with itself and nothing is cleared, which keeps openedUrls and the
// quit flag readable after a run. Per-run values set before a new engine exists are lost at the
// first call under it.
AppState& State() {
  static AppState state;
  const std::uint64_t engine = Engine::HasCurrent() ? Engine::Current().serial() : state.engine;
  if (engine != state.engine) {
    state.engine = engine;
    state.quit = false;
    state.openedUrls.clear();
    state.display.reset();
    state.memoryOverride = 0;
    state.installedAppsWarnings.clear();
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
  // The order of the two loops matters: the first can only turn this on, the second only off.
  // Swapped, a matching scheme would pass a link whatever its characters.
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
  // The link travels as one argument of its own, so nothing splits or expands it. posix_spawnp
  // searches PATH and returns an error number; success means the process started, not that the
  // link opened.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Warning("Cannot open {}: no xdg-open", url);
    return false;
  }
  // Reap it later; the handler runs on its own.
  std::signal(SIGCHLD, SIG_IGN);
  return true;
}

void Application::SetLaunchUrls(bool launch) { State().launchUrls = launch; }

// Returns a reference into the shared state: ResetQuit, or the first State() call under a new
// engine, empties the list the caller is looking at.
const std::vector<std::string>& Application::openedUrls() { return State().openedUrls; }

void Application::Quit() { State().quit = true; }
bool Application::IsQuitRequested() { return State().quit; }
void Application::ResetQuit() {
  State().quit = false;
  State().openedUrls.clear();
}

// ---------------------------------------------------------------------------------------------
// Identity settings
// ---------------------------------------------------------------------------------------------

namespace {

constexpr std::size_t kMaxSettingsBytes = 64 * 1024;
constexpr std::size_t kMaxProductNameBytes = 100;  // the error text of LoadSettings says so too
constexpr std::size_t kMaxPackageIdLength = 255;

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsShowableName(std::string_view name) {
  if (name.empty() || name.size() > kMaxProductNameBytes) return false;
  if (name.find_first_not_of(' ') == std::string_view::npos) return false;
  // The cast keeps UTF-8 bytes of 0x80 and above from turning negative where char is signed; they
  // would then count as below 0x20.
  return std::none_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7f;
  });
}

// Reads at most `limit` bytes; false when the file cannot be opened.
bool ReadPrefix(const std::filesystem::path& file, std::size_t limit, std::string& text,
                bool& truncated) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  // Asking for one byte more than the limit tells a full file from a longer one: with limit 4, a
  // 4-byte file yields 4 and is whole, a 9-byte file yields 5 and is cut to 4.
  text.assign(limit + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  truncated = text.size() > limit;
  if (truncated) text.resize(limit);
  // Reaching the end early sets eofbit and failbit, which is normal here; only badbit, a real read
  // error, counts as failure.
  return !in.bad();
}

}  // namespace

std::string Application::identifier() { return State().identifier; }
std::string Application::productName() { return State().productName; }

void Application::ResetSettings() {
  State().identifier = kIdentifier;
  State().productName = kProductName;
}

bool Application::IsPackageIdentifier(std::string_view id) {
  if (id.empty() || id.size() > kMaxPackageIdLength) return false;
  int parts = 0;
  std::size_t start = 0;
  // `<=` lets a trailing dot produce a last, empty part, which is refused: "a.b." reaches start 4,
  // equal to its size. For "com.studio.game" (15 characters) start goes 0, 4, 11, 16 and three
  // parts are counted.
  while (start <= id.size()) {
    // The last part has no dot after it; min turns npos into the end of the text. Without it dot +
    // 1 would wrap to 0 and the loop would start over.
    const std::size_t dot = std::min(id.find('.', start), id.size());
    const std::string_view part = id.substr(start, dot - start);
    if (part.empty() || !IsAsciiLetter(part.front())) return false;
    for (char c : part) {
      if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '_') return false;
    }
    ++parts;
    start = dot + 1;
  }
  return parts >= 2;
}

namespace {

struct Identity {
  std::string identifier = Application::kIdentifier;
  std::string productName = Application::kProductName;
};

Identity ReadIdentity(const json_reader::Json& doc) {
  using namespace json_reader;
  CheckKeys(doc, "", {"identifier", "productName"});
  Identity identity;
  if (const Json* v = Optional(doc, "identifier")) {
    identity.identifier = ToString(*v, "identifier");
    if (!Application::IsPackageIdentifier(identity.identifier))
      Fail("identifier", "expected a package id such as com.studio.game");
  }
  if (const Json* v = Optional(doc, "productName")) {
    identity.productName = ToString(*v, "productName");
    if (!IsShowableName(identity.productName))
      Fail("productName", "expected a text of 1 to 100 bytes without control characters");
  }
  return identity;
}

}  // namespace

bool Application::LoadSettings(const std::filesystem::path& file) {
  // Reset first, so each early return below leaves the built-in identity, even when an earlier
  // call had loaded another one.
  ResetSettings();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    Log::Debug("No {}: the built-in identity {} is used", file.string(), kIdentifier);
    return true;
  }
  auto text = ReadTextFile(file, kMaxSettingsBytes);
  auto read = text ? json_reader::ReadJson(text.value(), file.string(), ReadIdentity)
                   : Result<Identity>(text.error());
  if (!read) {
    Log::Error("{}; the built-in identity is used", read.error().message);
    return false;
  }
  // Reached only once both values passed their checks: a valid identifier next to a bad
  // productName is not applied.
  State().identifier = std::move(read.value().identifier);
  State().productName = std::move(read.value().productName);
  return true;
}

// ---------------------------------------------------------------------------------------------
// The device: screen, memory, installed apps
// ---------------------------------------------------------------------------------------------

const std::optional<DisplayMetrics>& Application::deviceDisplay() { return State().display; }

DisplayMetrics Application::displayMetrics() {
  // The rule's ratio and diagonal do not change with the way the device is turned.
  return deviceDisplay().value_or(DisplayMetrics{Screen::width(), Screen::height(), Screen::dpi()});
}

void Application::SetDeviceDisplay(std::optional<DisplayMetrics> device) {
  // An empty optional passes and clears the preview. `!(dpi > 0.f)` also catches NaN, which `dpi
  // <= 0.f` would let through. A refused value leaves the earlier display in place.
  if (device && (device->width <= 0 || device->height <= 0 || !(device->dpi > 0.f))) {
    Log::Error("A device display needs a positive size and density");
    return;
  }
  State().display = device;
}

int Application::systemMemorySize() {
  if (State().memoryOverride > 0) return State().memoryOverride;
  // Initialised once per process, so the system is asked, and the warning given, at most once. The
  // override is checked before it and can still change.
  static const int kSystem = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
      Log::Warning("The system does not report its memory size");
      return 0;
    }
    // Multiplied as unsigned long long before dividing: 4194304 pages of 4096 bytes give 16384
    // megabytes. The cap below keeps the cast to int in range.
    const auto megabytes = static_cast<unsigned long long>(pages) *
                           static_cast<unsigned long long>(pageSize) / (1024ull * 1024ull);
    return static_cast<int>(std::min<unsigned long long>(megabytes, INT_MAX));
  }();
  return kSystem;
}

void Application::SetSystemMemorySizeOverride(int megabytes) {
  State().memoryOverride = std::max(0, megabytes);
}

std::filesystem::path Application::installedAppsFile() {
  return persistentDataPath() / kInstalledAppsFileName;
}

namespace {

constexpr std::size_t kMaxInstalledAppsBytes = 1024 * 1024;

// The set remembers whole texts, so the same line number of the same file warns once per engine.
// With 256 texts stored, new ones are dropped silently.
void WarnOnce(const std::string& text) {
  auto& given = State().installedAppsWarnings;
  // Bounded: a file rewritten over and over must not grow this without end.
  if (given.size() >= 256 || !given.insert(text).second) return;
  Log::Warning(text);
}

// Returns a view into the caller's text, which must outlive it. Dropping '\r' lets files with
// Windows line ends match.
std::string_view Trimmed(std::string_view line) {
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

}  // namespace

// The file is read anew for each well-formed id, so edits count without a restart. A malformed id
// is answered before the disk is touched.
bool Application::IsAppInstalled(std::string_view packageId) {
  if (!IsPackageIdentifier(packageId)) return false;
  const std::filesystem::path file = installedAppsFile();
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return false;
  std::string text;
  bool truncated = false;
  // Anything but a plain file (a folder, a FIFO that would block the game) is not read.
  if (!std::filesystem::is_regular_file(file, ec) ||
      !ReadPrefix(file, kMaxInstalledAppsBytes, text, truncated)) {
    WarnOnce(fmt::format("{} cannot be read; no app counts as installed", file.string()));
    return false;
  }
  if (truncated) {
    WarnOnce(fmt::format("{} is larger than 1 MiB; the rest is ignored", file.string()));
    // The cut may fall inside a line: that line is not trusted.
    text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n'));
  }
  bool found = false;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (!IsPackageIdentifier(line)) {
      // The line itself is not echoed: it may hold anything.
      WarnOnce(fmt::format("{} line {} is not a package id; ignored", file.string(), number));
      continue;
    }
    // There is no early exit after a match, so bad lines further down still get their warning.
    found = found || line == packageId;
  }
  return found;
}

}  // namespace engine
