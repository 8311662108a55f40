#pragma once
// World: the engine run headless on a manual clock in a temporary data folder, for tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application.h"
#include "platform/content/content.h"
#include "platform/content/instantiate.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/log.h"
#include "platform/scene/game_object.h"

namespace engine::testing {

inline constexpr double kFrame = 1.0 / 60.0;

struct LogLine {
  LogLevel level;
  std::string text;
};

struct WorldOptions {
  std::uint64_t seed = 1;
  std::filesystem::path contentDir = Application::DefaultContentDir();
  bool mountContent = true;
};

class World {
 public:
  explicit World(WorldOptions options = {});
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  Engine& engine() { return *engine_; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  /// One frame of `dt` seconds on the manual clock.
  void Step(double dt = kFrame);
  void RunFor(double seconds, double dt = kFrame);
  /// Steps until `pred` holds (checked after each frame) or `limit` seconds pass.
  bool RunUntil(const std::function<bool()>& pred, double limit, double dt = kFrame);

  const std::vector<LogLine>& logs() const { return sink_->lines; }
  bool Logged(std::string_view text) const;
  int CountLogged(std::string_view text) const;
  void ClearLogs() { sink_->lines.clear(); }

  GameObject* Create(std::string name = "Object", Transform* parent = nullptr);
  template <class T>
  T* Add(std::string name = "Object", Transform* parent = nullptr) {
    return Create(std::move(name), parent)->AddComponent<T>();
  }
  /// Loads a shipped scene (single) and steps the frame that activates it.
  bool LoadScene(const std::string& name);

 private:
  struct CaptureSink : LogSink {
    std::vector<LogLine> lines;
    void Write(LogLevel level, std::string_view text) override {
      lines.push_back({level, std::string(text)});
    }
  };

  std::filesystem::path dataDir_;
  std::shared_ptr<CaptureSink> sink_;
  int sinkToken_ = 0;
  std::unique_ptr<Engine> engine_;
};

/// Base fixture: `world` is fresh for every test.
class WorldTest : public ::testing::Test {
 protected:
  World world;
};

/// The source tree's root, for test data files kept beside the tests (tests/...). Absolute, so it
/// does not depend on the working folder or on how the compiler cache rewrites paths.
std::filesystem::path SourceDir();

/// An address on 127.0.0.1 where nothing listens (a port this process holds bound, never
/// listening), so a connection to it is refused at once. Every World points the game server at
/// it: a test that loads the first scene must not reach a dev server running on this machine.
const std::string& NoServerUrl();

/// A temporary folder removed at the end of the scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace engine::testing
