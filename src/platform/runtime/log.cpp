/*
 * Sends a line that passes the switch and the minimum level to the sinks in turn. Settings, sinks
 * and the error count share one static state, built on first use with a console sink under token
 * 0. Errors are counted ahead of the filter, so silencing the log does not stop the count.
 */
#include "platform/runtime/log.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
  bool enabled = true;
  LogLevel minLevel = LogLevel::Info;
  std::uint64_t errors = 0;
  // Token 0 belongs to the built-in console sink, so added sinks count from 1.
  int nextToken = 1;
  std::vector<std::pair<int, std::shared_ptr<LogSink>>> sinks;
  int writing = 0;  // a sink that logs must not recurse into itself
};

LogState& State() {
  static LogState state = [] {
    LogState s;
    s.sinks.emplace_back(0, std::make_shared<ConsoleLogSink>());
    return s;
  }();
  return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::Write(LogLevel level, std::string_view text) {
  LogState& s = State();
  if (level == LogLevel::Error) ++s.errors;
  // A line logged from inside a sink reaches no sink at all, though an error is already counted by
  // then.
  if (!WouldShow(level) || s.writing > 0) return;
  ++s.writing;
  // Copy: a sink may add or remove sinks while it writes.
  auto sinks = s.sinks;
  // The copied pointers keep a sink alive if it is removed during the loop; it still gets this
  // line.
  for (auto& [token, sink] : sinks) sink->Write(level, text);
  --s.writing;
}

void Log::SetEnabled(bool enabled) { State().enabled = enabled; }
bool Log::Enabled() { return State().enabled; }
void Log::SetMinLevel(LogLevel level) { State().minLevel = level; }
LogLevel Log::MinLevel() { return State().minLevel; }
bool Log::WouldShow(LogLevel level) {
  const LogState& s = State();
  return s.enabled && level >= s.minLevel;
}

int Log::AddSink(std::shared_ptr<LogSink> sink) {
  LogState& s = State();
  const int token = s.nextToken++;
  s.sinks.emplace_back(token, std::move(sink));
  return token;
}

void Log::RemoveSink(int token) {
  auto& sinks = State().sinks;
  std::erase_if(sinks, [token](const auto& entry) { return entry.first == token; });
}

void Log::Reset() {
  LogState& s = State();
  s.enabled = true;
  s.minLevel = LogLevel::Info;
  s.errors = 0;
  // nextToken keeps counting, so a token from before the reset cannot remove a sink added after
  // it.
  std::erase_if(s.sinks, [](const auto& entry) { return entry.first != 0; });
  // RemoveSink(0) may have taken the console sink away.
  if (s.sinks.empty()) s.sinks.emplace_back(0, std::make_shared<ConsoleLogSink>());
}

std::uint64_t Log::ErrorCount() { return State().errors; }

void ConsoleLogSink::Write(LogLevel level, std::string_view text) {
  fmt::print(stderr, "[{}] {}\n", LogLevelName(level), text);
}

// A failed open leaves file_ null, and Write then drops its lines.
FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Write(LogLevel level, std::string_view text) {
  if (!file_) return;
  fmt::print(file_, "[{}] {}\n", LogLevelName(level), text);
  std::fflush(file_);
}

}  // namespace engine
