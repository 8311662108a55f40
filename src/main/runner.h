#pragma once
// The runners of the executable. Desktop (the default): a window on the real clock. Headless: the
// manual clock, 1/60 s of game time per frame, as fast as the machine allows, no renderer.
// Screenshot: headless, then the last frame drawn offscreen into a PNG.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/runtime/log.h"

namespace orchard {

/// The longest run `--seconds` accepts (about 11 days of game time).
inline constexpr double kMaxRunSeconds = 1e6;

struct RunOptions {
  bool headless = false;
  /// Non-empty: render the last frame into this PNG (implies the manual clock).
  std::string screenshot;
  /// "phone" or "tablet": the Screen profile; empty keeps the desktop one.
  std::string device;
  int width = 1280;
  int height = 720;
  std::optional<double> seconds;
  std::optional<long> frames;
  std::string scene;
  std::filesystem::path dataDir;
  std::filesystem::path contentDir;
  std::uint64_t seed = 0;
  /// Non-empty: the ad-network simulator's set-up file; a file it refuses stops the run.
  std::filesystem::path adNetwork;
  engine::LogLevel logLevel = engine::LogLevel::Info;
  std::string logFile;
  /// Non-empty: the game server's base address (checked by the command line); the run logs
  /// whether the server answers.
  std::string server;
  bool failOnError = false;
  /// Play with the bot: from the first scene it passes the splash and the menu to the clinic.
  bool autoplay = false;
  /// "max" or "levelplay": show that SDK stand-in's test ads at start (F3 / F4 do it later).
  std::string sdkDemo;
  /// The player's mouse look: a factor on the sensitivity, and inverted Y. Given, they are saved
  /// in the settings store for later runs; absent, the saved ones apply.
  std::optional<float> mouseSensitivity;
  std::optional<bool> invertMouseY;
  /// Non-empty: this video plays full-screen over every scene, looping (a developer's check).
  std::string playVideo;
};

/// Runs the game; returns the process exit status.
int Run(const RunOptions& options);

}  // namespace orchard
