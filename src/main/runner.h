#pragma once
// The runners of the executable. Headless: the manual clock, 1/60 s of game time per frame, as
// fast as the machine allows.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/runtime/log.h"

namespace orchard {

struct RunOptions {
  bool headless = true;
  std::optional<double> seconds;
  std::optional<long> frames;
  std::string scene;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  std::uint64_t seed = 0;
  engine::LogLevel logLevel = engine::LogLevel::Info;
  std::string logFile;
  bool failOnError = false;
};

/// Runs the game; returns the process exit status.
int Run(const RunOptions& options);

}  // namespace orchard
