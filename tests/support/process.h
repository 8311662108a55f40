#pragma once
// Running other programs from tests (the game's executable, Mono): started without a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::testing {

/// The first executable file called `name` on PATH.
std::optional<std::filesystem::path> FindOnPath(const std::string& name);

/// Runs args[0] (a path) with its stdout and stderr written to `log`; the exit status, or -1 if
/// it could not start or did not exit normally.
int Spawn(const std::vector<std::string>& args, const std::filesystem::path& log);

/// A whole small text file, or a note saying why it could not be read.
std::string ReadText(const std::filesystem::path& file);

}  // namespace engine::testing
