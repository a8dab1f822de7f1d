// The debug log: information, warning, error and exception lines through spdlog.
//
// Message texts are part of the system's behaviour (tests and play scripts match them), so the
// message itself is written unchanged; the sink adds only its own prefix. LogCapture collects
// every line in memory for tests.
#pragma once

#include <fmt/format.h>

#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole::engine {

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

// Silences the console sink (captures still see everything). Tests use it to keep output clean.
void SetConsoleEnabled(bool enabled);

}  // namespace log

// Collects every log line written while it exists. Captures nest; each sees all lines.
class LogCapture {
 public:
  LogCapture();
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

  // Called by the log for every line.
  void Append(LogLevel level, std::string_view message);

 private:
  mutable std::mutex mutex_;
  std::vector<LogEntry> entries_;
};

}  // namespace keyhole::engine
