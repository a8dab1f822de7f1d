// The debug log: information, warning, error and exception lines through spdlog.
//
// Message texts are part of the system's behaviour (tests and play scripts match them), so the
// message itself is written unchanged; the sink adds only its own prefix. LogCapture collects
// lines in memory for tests and play scripts: every line of the process, or only the lines of one
// engine (those written on its thread while it is the current engine), so two engines in one
// process each see their own. A line written on another thread reaches only the process-wide
// captures (worker threads hand their results to the main thread, which logs them).
#pragma once

#include <cstdint>

#include <fmt/format.h>

#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole::engine {

class Engine;

enum class LogLevel { Info, Warning, Error, Exception };

struct LogEntry {
  LogLevel level;
  std::string message;
};

namespace log {

void Write(LogLevel level, std::string_view message);
inline void Info(std::string_view message) {
  Write(LogLevel::Info, message);
}
inline void Warning(std::string_view message) {
  Write(LogLevel::Warning, message);
}
inline void Error(std::string_view message) {
  Write(LogLevel::Error, message);
}
void Exception(const std::exception& error);

template <class... Args>
void Info(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Warning(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <class... Args>
void Error(fmt::format_string<Args...> format, Args&&... args) {
  Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

// Silences the console sink for the whole process (captures still see everything); tools use it
// to keep their output clean. An engine can also keep its own lines off the console
// (EngineConfig::logToConsole).
void SetConsoleEnabled(bool enabled);

}  // namespace log

// Collects log lines while it exists. Captures nest; each sees every line it follows.
class LogCapture {
 public:
  // Every line of the process.
  LogCapture();
  // Only the lines of `engine` (see above). The capture may outlive the engine.
  explicit LogCapture(const Engine& engine);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  std::vector<std::string> Messages() const;
  // True when some line contains `text`.
  bool Contains(std::string_view text) const;
  // Number of lines that contain `text`.
  size_t Count(std::string_view text) const;
  // Number of lines at a level.
  size_t CountLevel(LogLevel level) const;
  void Clear();

  // From now on takes only the lines of `engine`.
  void Follow(const Engine& engine);

  // Called by the log for every line.
  void Append(LogLevel level, std::string_view message);

 private:
  friend void log::Write(LogLevel level, std::string_view message);
  // The serial of the followed engine; 0 follows every line. Guarded by the log's lock.
  uint64_t engine_ = 0;
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

}  // namespace keyhole::engine
