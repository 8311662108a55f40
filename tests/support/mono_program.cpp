/*
 * Compiles C# source with mcs in the constructor and runs the result with mono on each Run call,
 * both through Spawn with a log file in the temporary folder. Failures are kept as text in
 * problem_ rather than thrown, and Run reports that text if there is no program to start.
 */
#include "support/mono_program.h"

#include <stdlib.h>

#include <fstream>
#include <system_error>

#include "support/process.h"

namespace engine::testing {

namespace fs = std::filesystem;

MonoProgram::MonoProgram(std::string_view source, const std::string& assemblyName) {
  const auto mono = FindOnPath("mono");
  const auto mcs = FindOnPath("mcs");
  if (!mono || !mcs) {
    problem_ = "mono and mcs are not on PATH: run scripts/deps-interop to install them";
    return;
  }
  // Set only once both tools are found, so toolsFound() is also false when just mcs is missing.
  mono_ = mono;
  std::string dir = (fs::temp_directory_path() / "mono_program_XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    problem_ = "cannot make a temporary folder";
    return;
  }
  // mkdtemp has written the real name over the X's. Until here dir_ is empty, which tells the
  // destructor there is nothing to remove.
  dir_ = dir;
  exe_ = dir_ / (assemblyName + ".exe");
  const fs::path file = dir_ / "Program.cs";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before mcs reads it.
  std::ofstream(file, std::ios::binary) << source;
  const int status =
      Spawn({mcs->string(), "-nologo", "-out:" + exe_.string(), file.string()}, dir_ / "mcs.log");
  compiled_ = status == 0;
  if (!compiled_) problem_ = "cannot compile the C# program:\n" + ReadText(dir_ / "mcs.log");
}

MonoProgram::~MonoProgram() {
  std::error_code ec;
  if (!dir_.empty()) fs::remove_all(dir_, ec);
}

::testing::AssertionResult MonoProgram::Run(const std::vector<std::string>& args) const {
  if (!compiled_) return ::testing::AssertionFailure() << problem_;
  std::vector<std::string> argv{mono_->string(), exe_.string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const fs::path log = dir_ / "mono.log";
  const int status = Spawn(argv, log);
  if (status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "mono exited with " << status << ":\n" << ReadText(log);
}

}  // namespace engine::testing
