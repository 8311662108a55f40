#pragma once
// The debug log: four levels, any number of sinks, one switch that silences it all. Debug (below
// the default minimum, Info) is for lines that would repeat every frame.

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Debug = -1, Info = 0, Warning = 1, Error = 2 };

std::string_view LogLevelName(LogLevel level);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view text) = 0;
};

class Log {
 public:
  static void Debug(std::string_view text) { Write(LogLevel::Debug, text); }
  static void Info(std::string_view text) { Write(LogLevel::Info, text); }
  static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  static void Error(std::string_view text) { Write(LogLevel::Error, text); }

  template <class... A>
  requires(sizeof...(A) > 0) static void Debug(fmt::format_string<A...> f, A&&... a) {
    if (WouldShow(LogLevel::Debug)) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  requires(sizeof...(A) > 0) static void Info(fmt::format_string<A...> f, A&&... a) {
    if (WouldShow(LogLevel::Info)) Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  requires(sizeof...(A) > 0) static void Warning(fmt::format_string<A...> f, A&&... a) {
    if (WouldShow(LogLevel::Warning))
      Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
  }
  template <class... A>
  requires(sizeof...(A) > 0) static void Error(fmt::format_string<A...> f, A&&... a) {
    // Errors are formatted even when silenced: they still count for --fail-on-error.
    Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
  }

  static void Write(LogLevel level, std::string_view text);

  /// The game's switch for the whole debug log. Off: nothing reaches any sink.
  static void SetEnabled(bool enabled);
  static bool Enabled();
  /// Lines below this level are dropped (command line --log-level).
  static void SetMinLevel(LogLevel level);
  static LogLevel MinLevel();
  static bool WouldShow(LogLevel level);

  /// Sinks receive lines in the order added; the token removes the sink again.
  static int AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(int token);
  /// Back to the start-up state: enabled, level Info, the console sink only.
  static void Reset();

  /// Errors reported since start-up or the last reset, counted even while the log is off.
  static std::uint64_t ErrorCount();
};

/// Writes "[level] text" lines to stderr.
class ConsoleLogSink final : public LogSink {
 public:
  void Write(LogLevel level, std::string_view text) override;
};

/// Appends "[level] text" lines to a file, flushed per line so a crash loses nothing.
class FileLogSink final : public LogSink {
 public:
  explicit FileLogSink(const std::string& path);
  ~FileLogSink() override;
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;
  bool IsOpen() const { return file_ != nullptr; }
  void Write(LogLevel level, std::string_view text) override;

 private:
  std::FILE* file_ = nullptr;
};

}  // namespace engine
