// orchard: the game's executable. Command line parsing lives here only (CLI11 is slow to build).

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <cmath>
#include <iostream>
#include <map>

#include "ads/adds.h"
#include "main/runner.h"
#include "platform/net/url.h"
#include "shell/save_dump.h"

// Turns the command line into a RunOptions and hands it to Run, whose result becomes the exit
// status. Each option is first bound to a field or a local and given its checks; one parse then
// fills them all, so nothing bound may be read before it. Options whose absence means something
// are copied over afterwards, only when they were given. A save dump ends the program before Run
// is reached.
int main(int argc, char** argv) {
  orchard::RunOptions options;
  CLI::App app{"Orchard Infirmary: a first-person clinic for fruits and vegetables", "orchard"};
  // Plain locals, because an absent limit differs from zero: --frames 0 runs no frame in a window
  // or headless, while no limit at all runs until quit.
  double seconds = 0;
  long frames = 0;
  std::string dataDir, contentDir;
  std::string logLevel = "info";

  app.add_flag("--headless", options.headless, "Run without a window on the manual clock");
  // NaN passes a "not negative" test and 1e300 overflows the frame count: both are refused.
  const CLI::Validator gameSeconds(
      [](std::string& text) -> std::string {
        double value = 0;
        // The cast comes first, so text that is not a number never reaches the range tests. An
        // accepted 2 later becomes 2 / (1/60) = 120 frames.
        if (!CLI::detail::lexical_cast(text, value) || !std::isfinite(value) || value < 0 ||
            value > orchard::kMaxRunSeconds) {
          return fmt::format("expected a number of seconds from 0 to {}, not {}",
                             orchard::kMaxRunSeconds, text);
        }
        // To CLI11 an empty string means the value is accepted; other text is the error it
        // reports.
        return {};
      },
      "SECONDS");
  auto* secondsOpt =
      app.add_option("--seconds", seconds, "Stop after this much game time")->check(gameSeconds);
  auto* framesOpt = app.add_option("--frames", frames, "Stop after this many frames")
                        ->check(CLI::NonNegativeNumber);
  // The frame limit looks at frames first, so seconds given along with it would be silently
  // ignored.
  secondsOpt->excludes(framesOpt);
  app.add_option("--scene", options.scene, "Start at this scene instead of the first one");
  app.add_option("--data-dir", dataDir, "Folder for saves, settings and caches");
  app.add_option("--content-dir", contentDir, "Folder of the game content")
      ->check(CLI::ExistingDirectory);
  app.add_option("--seed", options.seed, "Seed of the game's random generator");
  app.add_option("--ad-network", options.adNetwork,
                 "Ad-network simulator set-up, e.g. content/sdk/ad_network_soak.json")
      ->check(CLI::ExistingFile);
  // The handle is kept because the value alone cannot tell a typed "info" from the default.
  auto* logLevelOpt =
      app.add_option("--log-level", logLevel, "Lowest level shown: debug, info, warning or error")
          ->check(CLI::IsMember({"debug", "info", "warning", "error"}));
  app.add_option("--log-file", options.logFile, "Also append the log to this file");
  app.add_flag("--autoplay", options.autoplay,
               "Let a bot play the clinic through the same input a player gives");
  app.add_option("--sdk-demo", options.sdkDemo,
                 "Show the test ads of one mediation SDK stand-in at start (F3 MAX, F4 LevelPlay)")
      ->check(CLI::IsMember({"max", "levelplay"}));
  app.add_flag("--fail-on-error", options.failOnError,
               "Exit with status 1 when any error was logged");
  // Takes precedence over --headless in Run. With no limit given, one frame is run and captured.
  app.add_option("--screenshot", options.screenshot,
                 "Run on the manual clock and write the last frame to this PNG");
  std::string dumpSave;
  auto* dumpOpt =
      app.add_option("--dump-save", dumpSave, "Print the record of a save file as JSON and exit");
  float sensitivity = 1.f;
  auto* sensitivityOpt = app.add_option("--mouse-sensitivity", sensitivity,
                                        "Mouse look speed, 1 by default (saved for later runs)")
                             ->check(CLI::Range(0.05f, 20.f));
  std::string invertY;
  auto* invertOpt = app.add_option("--invert-y", invertY,
                                   "Pointer up looks down: on or off (saved for later runs)")
                        ->check(CLI::IsMember({"on", "off"}));
  // Run discards the result of setting this address, so a malformed one has to be stopped here.
  const CLI::Validator webAddress(
      [](std::string& text) -> std::string {
        const auto parsed = engine::ParseServerUrl(text);
        return parsed ? std::string() : parsed.error().message;
      },
      "URL");
  app.add_option("--server", options.server,
                 "Base address of the game's server (default: the local dev server, "
                 "scripts/dev-server)")
      ->check(webAddress);
  app.add_option("--play-video", options.playVideo,
                 "Play this video full-screen over the game, looping (a developer's check)")
      ->check(CLI::ExistingFile);
  app.add_option("--device", options.device, "Screen profile of a device")
      ->check(CLI::IsMember({"phone", "tablet"}));

  try {
    // The two help exceptions derive from ParseError, so they must be caught before it, or --help
    // would end with status 2.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    // Called for the message it prints; its own code is dropped so that a bad command line gives
    // 2, while a failed run gives 1.
    app.exit(e);
    return 2;
  }
  // An option tests true only when it was given. Copying the default 1 regardless would overwrite
  // the saved sensitivity on each run.
  if (*sensitivityOpt) options.mouseSensitivity = sensitivity;
  // A given "off" becomes false and replaces a saved "on"; leaving the option out keeps what was
  // saved.
  if (*invertOpt) options.invertMouseY = invertY == "on";
  if (*secondsOpt) options.seconds = seconds;
  if (*framesOpt) options.frames = frames;
  // Left empty when not given, which Run takes as keeping the default folder.
  options.dataDir = dataDir;
  options.contentDir = contentDir;
  static const std::map<std::string, engine::LogLevel> kLevels{
      {"debug", engine::LogLevel::Debug},
      {"info", engine::LogLevel::Info},
      {"warning", engine::LogLevel::Warning},
      {"error", engine::LogLevel::Error}};
  // at() throws on an unknown key, so these keys must cover the names the option accepts as well
  // as the default.
  options.logLevel = kLevels.at(logLevel);
  // The ad framework silences the log at start-up; a level asked for on the command line wins.
  Adds::KeepLogOn(logLevelOpt->count() > 0);
  // Placed before Run, so a dump starts no scene and does not take the data folder's lock there.
  if (*dumpOpt) return DumpSaveFile(dumpSave, std::cout, std::cerr);
  return orchard::Run(options);
}
