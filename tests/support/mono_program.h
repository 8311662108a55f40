#pragma once
// A C# program compiled once with Mono's mcs and run with mono, for tests against .NET's own
// serializer. Without the Mono tools it is unavailable and the tests skip.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::testing {

class MonoProgram {
 public:
  /// Compiles `source` into `<assemblyName>.exe` in a fresh temporary folder (the assembly name
  /// is what .NET's serializer binds types by).
  MonoProgram(std::string_view source, const std::string& assemblyName);
  ~MonoProgram();
  MonoProgram(const MonoProgram&) = delete;
  MonoProgram& operator=(const MonoProgram&) = delete;

  bool toolsFound() const { return mono_.has_value(); }
  bool compiled() const { return compiled_; }
  /// Why it did not compile.
  const std::string& problem() const { return problem_; }
  /// The temporary folder, for files the program reads or writes.
  const std::filesystem::path& dir() const { return dir_; }

  /// Runs the program; on failure the assertion shows its output.
  ::testing::AssertionResult Run(const std::vector<std::string>& args) const;

 private:
  std::optional<std::filesystem::path> mono_;
  std::filesystem::path dir_;
  std::filesystem::path exe_;
  bool compiled_ = false;
  std::string problem_;
};

}  // namespace engine::testing
