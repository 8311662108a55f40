#include "main/runner.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include "main/autoplay.h"
#include "platform/app/application.h"
#include "platform/app/data_folder_lock.h"
#include "platform/app/debug_overlay.h"
#include "platform/app/desktop_window.h"
#include "platform/content/content.h"
#include "platform/input/input.h"
#include "platform/input/key_code.h"
#include "platform/media/video_player.h"
#include "platform/net/game_server.h"
#include "platform/net/http.h"
#include "platform/prefs/prefs.h"
#include "platform/render/offscreen_backend.h"
#include "platform/render/render_system.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/time.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"
#include "platform/sdk/ad_network_dev_tools.h"
#include "platform/sdk/ad_network_simulator.h"
#include "platform/sdk/native_rating.h"
#include "platform/ui/aspect_ratio_fitter.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/view/screen.h"

namespace orchard {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnSignal(int) { gInterrupted = 1; }

constexpr double kHeadlessFrame = 1.0 / 60.0;
constexpr double kFrameCap = 1.0 / 60.0;
// Paused, unfocused or minimised: nothing moves that needs 60 frames a second, and software GL
// costs whole cores at that rate.
constexpr double kIdleFrameCap = 1.0 / 10.0;

// --play-video: a canvas above every other, black, with the video fitted inside it. It survives
// scene changes and plays on real time, so a paused game does not hold it.
bool ShowDeveloperVideo(const std::string& file) {
  using namespace engine;
  if (file.empty()) return true;
  GameObject* root = GameObject::Create("Developer Video");
  DontDestroyOnLoad(root);
  auto* canvas = root->AddComponent<ui::Canvas>();
  canvas->sortingOrder = 32767;
  auto* backdrop = GameObject::Create("Backdrop");
  backdrop->transform()->SetParent(root->transform(), false);
  auto* backdropRect = backdrop->AddComponent<ui::RectTransform>();
  backdropRect->anchorMin = {0, 0};
  backdropRect->anchorMax = {1, 1};
  backdropRect->sizeDelta = {0, 0};
  // Clicks go through to the game underneath.
  auto* black = backdrop->AddComponent<ui::Image>();
  black->color = Color(0, 0, 0, 1);
  black->raycastTarget = false;
  auto* surface = GameObject::Create("Surface");
  surface->transform()->SetParent(backdrop->transform(), false);
  surface->AddComponent<ui::RectTransform>();
  auto* fitter = surface->AddComponent<ui::AspectRatioFitter>();
  fitter->aspectMode = ui::AspectMode::FitInParent;
  auto* image = surface->AddComponent<ui::RawImage>();
  image->raycastTarget = false;
  auto* player = surface->AddComponent<VideoPlayer>();
  player->url = file;
  player->isLooping = true;
  player->timeSource = VideoTimeSource::RealTime;
  player->Play();
  if (!player->isPrepared()) {
    Log::Error("Cannot play the video: {}", player->lastError());
    return false;
  }
  image->texture = player->texture();
  fitter->aspectRatio = static_cast<float>(player->width()) / static_cast<float>(player->height());
  Log::Info("Playing {} ({}x{}, {} frames at {} fps), looping", file, player->width(),
            player->height(), player->frameCount(), player->frameRate());
  return true;
}

bool StartScene(const RunOptions& options, const char* mode) {
  using namespace engine;
  std::string first = options.scene;
  if (first.empty()) first = SceneManager::GetSceneNameByBuildIndex(0);
  if (first.empty()) {
    Log::Error("The build list has no scenes");
    return false;
  }
  if (SceneManager::GetBuildIndexByName(first) < 0) {
    Log::Error("Scene '{}' is not in the build list", first);
    return false;
  }
  Log::Info("{} {} starting {} at scene '{}'", Application::productName(), Application::version(),
            mode, first);
  SceneManager::LoadScene(first);
  // The SDK stand-ins' keys (F2 debugger, F3/F4 test ads) in every mode: bots press keys too.
  sdk::SdkDevTools::Install(options.sdkDemo);
  if (options.autoplay) Autoplay::Create();
  return ShowDeveloperVideo(options.playVideo);
}

long FrameLimit(const RunOptions& options) {
  if (options.frames) return *options.frames;
  if (options.seconds) {
    // The command line refuses the rest; a cast of NaN or of a huge value is undefined.
    const double seconds = std::clamp(*options.seconds, 0.0, kMaxRunSeconds);
    return static_cast<long>((std::isnan(seconds) ? 0.0 : seconds) / kHeadlessFrame + 0.5);
  }
  return -1;
}

// The player's look settings, kept in the settings store between runs.
constexpr const char* kMouseSensitivityKey = "MouseSensitivity";
constexpr const char* kInvertMouseYKey = "InvertMouseY";

void ApplyLookSettings(const RunOptions& options) {
  using namespace engine;
  if (options.mouseSensitivity) Prefs::SetFloat(kMouseSensitivityKey, *options.mouseSensitivity);
  if (options.invertMouseY) Prefs::SetInt(kInvertMouseYKey, *options.invertMouseY ? 1 : 0);
  LookSettings look;
  if (Prefs::HasKey(kMouseSensitivityKey)) {
    look.sensitivityScale = Prefs::GetFloat(kMouseSensitivityKey, 1.f);
  }
  look.invertY = Prefs::GetInt(kInvertMouseYKey) != 0;
  Look::SetSettings(look);
}

bool ApplyDevice(const RunOptions& options) {
  if (options.device.empty()) return true;
  if (!engine::Screen::ApplyProfile(options.device)) {
    engine::Log::Error("Unknown device '{}'", options.device);
    return false;
  }
  // A window previews the device at the desktop's size; the device keeps its own screen.
  engine::Application::SetDeviceDisplay(engine::DisplayMetrics{
      engine::Screen::width(), engine::Screen::height(), engine::Screen::dpi()});
  return true;
}

// Frames on the manual clock follow each other as fast as the machine allows: a frame with a
// transfer running may wait briefly for the network, so downloads end within a few frames.
constexpr int kHeadlessNetWaitMs = 5;

int RunHeadless(engine::Engine& engine, const RunOptions& options) {
  engine::HttpClient::Get().SetPollWait(kHeadlessNetWaitMs);
  if (!StartScene(options, "headless")) return 1;
  const long limit = FrameLimit(options);
  long frame = 0;
  while (limit < 0 || frame < limit) {
    engine.Step(kHeadlessFrame);
    ++frame;
    if (engine::Application::IsQuitRequested() || gInterrupted) break;
  }
  // Scripts check where a run got to.
  const engine::Scene* scene = engine::SceneManager::GetActiveScene();
  engine::Log::Info("Headless run ended after {} frame(s) at scene '{}'", frame,
                    scene ? scene->name() : std::string());
  return 0;
}

int RunScreenshot(engine::Engine& engine, const RunOptions& options) {
  using namespace engine;
  int width = options.width, height = options.height;
  if (!options.device.empty()) width = Screen::width(), height = Screen::height();
  auto created = render::OffscreenBackend::Create(width, height);
  if (!created) {
    Log::Error("Cannot take a screenshot: no OpenGL context ({})", created.error().message);
    return 1;
  }
  std::unique_ptr<render::OffscreenBackend> backend = std::move(created.value());
  Screen::SetResolution(width, height);
  if (!StartScene(options, "for a screenshot")) return 1;
  render::OffscreenBackend* shot = backend.get();
  HttpClient::Get().SetPollWait(kHeadlessNetWaitMs);
  long limit = FrameLimit(options);
  if (limit < 1) limit = 1;
  // Only the last frame is drawn: the ones before cost what a headless frame costs.
  for (long frame = 0; frame < limit; ++frame) {
    if (frame == limit - 1) render::RenderSystem::Get().SetBackend(std::move(backend));
    engine.Step(kHeadlessFrame);
    if (gInterrupted) break;
  }
  if (render::RenderSystem::Get().framesSubmitted() == 0) render::RenderSystem::Get().RenderNow();
  if (!shot || render::RenderSystem::Get().backend() != shot) {
    Log::Error("The run ended before the frame to capture");
    return 1;
  }
  if (auto saved = shot->SavePng(options.screenshot); !saved) {
    Log::Error("Cannot write the screenshot: {}", saved.error().message);
    return 1;
  }
  Log::Info("Screenshot of frame {} written to {}", Time::frameCount, options.screenshot);
  render::RenderSystem::Get().SetBackend(nullptr);
  return 0;
}

int RunDesktop(engine::Engine& engine, const RunOptions& options) {
  engine::Application::SetLaunchUrls(true);
  engine::sdk::NativeRating::Get().SetShowDialogs(true);
  using namespace engine;
  auto opened = DesktopWindow::Open(Application::productName(), options.width, options.height);
  if (!opened) {
    Log::Error("Cannot open the window ({}); --headless runs without one", opened.error().message);
    return 1;
  }
  std::unique_ptr<DesktopWindow> window = std::move(opened.value());
  DebugOverlay overlay(*window);
  window->AddShortcut({KeyCode::F1, "Debug overlay", [&overlay] { overlay.Toggle(); }});
  auto& renderSystem = render::RenderSystem::Get();
  renderSystem.SetBackend(window->TakeBackend());
  renderSystem.afterSubmit = [&overlay] { overlay.Draw(); };
  int status = StartScene(options, "in a window") ? 0 : 1;
  const long limit = FrameLimit(options);
  for (long frame = 0; status == 0 && (limit < 0 || frame < limit); ++frame) {
    const Uint64 start = SDL_GetPerformanceCounter();
    window->Poll();
    if (Application::IsQuitRequested() || gInterrupted) break;
    engine.Tick();
    window->Present();
    if (Application::IsQuitRequested() || gInterrupted) break;
    const bool idle = Time::timeScale <= 0.f || !window->focused() || window->minimised();
    // With vsync the swap paces play; idle frames are spaced out on top of it.
    if (idle || !window->vsync()) {
      const double cap = idle ? kIdleFrameCap : kFrameCap;
      const double spent = static_cast<double>(SDL_GetPerformanceCounter() - start) /
                           static_cast<double>(SDL_GetPerformanceFrequency());
      if (spent < cap) SDL_Delay(static_cast<Uint32>((cap - spent) * 1000.0));
    }
  }
  // GL objects go before the window's context.
  renderSystem.afterSubmit = nullptr;
  renderSystem.SetBackend(nullptr);
  return status;
}

}  // namespace

int Run(const RunOptions& options) {
  using namespace engine;
  Log::SetMinLevel(options.logLevel);
  std::shared_ptr<FileLogSink> fileSink;
  if (!options.logFile.empty()) {
    fileSink = std::make_shared<FileLogSink>(options.logFile);
    if (!fileSink->IsOpen()) {
      Log::Error("Cannot open the log file {}", options.logFile);
      return 1;
    }
    Log::AddSink(fileSink);
  }
  if (!options.dataDir.empty()) Application::SetPersistentDataPath(options.dataDir);
  // Held for the whole run: a second instance would share the settings and the save file.
  const auto folderLock = DataFolderLock::Acquire(Application::persistentDataPath());
  if (folderLock.heldElsewhere) {
    Log::Error("Cannot start: {}", folderLock.error);
    return 1;
  }
  // A folder that cannot be locked cannot be written either: the run goes on, and says so.
  if (!folderLock.lock) Log::Warning("The data folder is not locked: {}", folderLock.error);
  Prefs::Open(Application::persistentDataPath());

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A closed terminal or session ends the run as a close does.
  std::signal(SIGHUP, OnSignal);

  const bool manual = options.headless || !options.screenshot.empty();
  EngineConfig config;
  config.seed = options.seed;
  if (!manual) config.clock = std::make_unique<RealClock>();
  if (!options.contentDir.empty()) config.contentDir = options.contentDir;
  int status = 0;
  {
    Engine engine(std::move(config));
    if (!Content::Mount(engine.contentDir())) return 1;
    // A bad settings file is logged and the built-in identity plays on.
    Application::LoadSettings(engine.contentDir() / Application::kSettingsFileName);
    if (!ApplyDevice(options)) return 1;
    if (options.adNetwork.empty()) {
      sdk::AdNetworkSimulator::Get().Reseed(options.seed);
    } else if (!sdk::AdNetworkSimulator::Get().ConfigureFromFile(options.adNetwork, options.seed)) {
      // Asked for by name: a run on the no-fill fallback would measure something else.
      Log::Error("Cannot start: the ad network set-up {} was refused", options.adNetwork.string());
      return 1;
    }
    ApplyLookSettings(options);
    // The command line checked the address already.
    if (!options.server.empty()) (void)GameServer::SetBaseUrl(options.server);
    Log::Info("net: server base URL {}", RedactUrl(GameServer::BaseUrl()));
    // Asked for explicitly: say whether it answers, so a developer sees the game reaches it.
    HttpRequest probe;
    if (!options.server.empty()) probe = GameServer::Probe();
    if (!options.screenshot.empty()) {
      status = RunScreenshot(engine, options);
    } else if (options.headless) {
      status = RunHeadless(engine, options);
    } else {
      status = RunDesktop(engine, options);
    }
    // The bot's summary is the run's last line on standard output, for scripts.
    if (options.autoplay) {
      if (const Autoplay* bot = FindObjectOfType<Autoplay>(true)) {
        fmt::print("{}\n", bot->Summary(Log::ErrorCount()));
        std::fflush(stdout);
      }
    }
    engine.SendApplicationQuit();
  }
  // Cached assets go with the run, not with the process's static destructors.
  Content::ClearCache();
  Prefs::Close();
  if (status == 0 && options.failOnError && Log::ErrorCount() > 0) {
    fmt::print(stderr, "{} error(s) were logged during the run\n", Log::ErrorCount());
    status = 1;
  }
  return status;
}

}  // namespace orchard
