#include "main/runner.h"

#include <csignal>
#include <memory>

#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/prefs/prefs.h"
#include "platform/runtime/engine.h"

namespace orchard {
namespace {

volatile std::sig_atomic_t gInterrupted = 0;

void OnSignal(int) { gInterrupted = 1; }

constexpr double kHeadlessFrame = 1.0 / 60.0;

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
  Prefs::Open(Application::persistentDataPath());

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

  EngineConfig config;
  config.seed = options.seed;
  if (!options.contentDir.empty()) config.contentDir = options.contentDir;
  int status = 0;
  {
    Engine engine(std::move(config));
    if (!Content::Mount(engine.contentDir())) return 1;
    std::string first = options.scene;
    if (first.empty()) first = SceneManager::GetSceneNameByBuildIndex(0);
    if (first.empty()) {
      Log::Error("The build list has no scenes");
      return 1;
    }
    if (SceneManager::GetBuildIndexByName(first) < 0) {
      Log::Error("Scene '{}' is not in the build list", first);
      return 1;
    }
    Log::Info("{} {} starting headless at scene '{}'", Application::productName(),
              Application::version(), first);
    SceneManager::LoadScene(first);

    long limit = -1;
    if (options.frames) limit = *options.frames;
    if (options.seconds) limit = static_cast<long>(*options.seconds / kHeadlessFrame + 0.5);
    for (long frame = 0; limit < 0 || frame < limit; ++frame) {
      engine.Step(kHeadlessFrame);
      if (Application::IsQuitRequested() || gInterrupted) break;
    }
    engine.SendApplicationQuit();
  }
  Prefs::Close();
  if (options.failOnError && Log::ErrorCount() > 0) {
    fmt::print(stderr, "{} error(s) were logged during the run\n", Log::ErrorCount());
    status = 1;
  }
  return status;
}

}  // namespace orchard
