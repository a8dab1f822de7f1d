/*
 * Sends each log line to the console and to the captures that follow its engine. Write picks the
 * current engine, which decides both whether the console prints the line and which captures
 * receive it. One process-wide lock guards the capture list and the engine each follows, while a
 * second lock in each capture guards its lines; Write takes them in that order.
 */
#include "engine/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>

#include "engine/engine.h"

namespace keyhole::engine {
namespace {

// Process-wide by nature: the console is the process's, and the captures are observers that
// each pick the lines of their own engine.
struct LogState {
  std::mutex mutex;
  std::vector<LogCapture*> captures;
  std::shared_ptr<spdlog::logger> console;
  // Atomic because Write reads it before taking the mutex.
  std::atomic<bool> consoleEnabled{true};

  LogState() {
    console = spdlog::stderr_color_mt("keyhole");
    console->set_pattern("%^[%l]%$ %v");
    console->set_level(spdlog::level::info);
  }
};

// Built on first use. Since a capture's constructor calls this, the state outlives even captures
// with static lifetime.
LogState& State() {
  static LogState state;
  return state;
}

spdlog::level::level_enum ToSpd(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return spdlog::level::info;
    case LogLevel::Warning:
      return spdlog::level::warn;
    case LogLevel::Error:
      return spdlog::level::err;
    case LogLevel::Exception:
      return spdlog::level::critical;
  }
  return spdlog::level::info;
}

}  // namespace

namespace log {

void Write(LogLevel level, std::string_view message) {
  LogState& state = State();
  const Engine* engine = Engine::TryGet();
  if (state.consoleEnabled && (!engine || engine->config().logToConsole)) {
    // The message goes in as an argument, not as the format, so braces in it are printed as they
    // are.
    state.console->log(ToSpd(level), "{}", message);
  }
  const uint64_t serial = engine ? engine->serial() : 0;
  // Held while appending, so no capture can be destroyed midway, as its destructor needs the same
  // lock. Logging from inside Append would deadlock.
  std::lock_guard lock(state.mutex);
  for (LogCapture* capture : state.captures) {
    if (capture->engine_ == 0 || capture->engine_ == serial) capture->Append(level, message);
  }
}

void Exception(const std::exception& error) {
  Write(LogLevel::Exception, error.what());
}

void SetConsoleEnabled(bool enabled) {
  State().consoleEnabled = enabled;
}

}  // namespace log

LogCapture::LogCapture() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  state.captures.push_back(this);
}

LogCapture::LogCapture(const Engine& engine) : LogCapture() {
  Follow(engine);
}

void LogCapture::Follow(const Engine& engine) {
  // Write compares engine_ under this lock, so it must be changed under it too. Lines collected
  // earlier stay.
  std::lock_guard lock(State().mutex);
  engine_ = engine.serial();
}

LogCapture::~LogCapture() {
  LogState& state = State();
  std::lock_guard lock(state.mutex);
  std::erase(state.captures, this);
}

void LogCapture::Append(LogLevel level, std::string_view message) {
  // The log's lock is not enough here: the reading methods take only mutex_.
  std::lock_guard lock(mutex_);
  entries_.push_back({level, std::string(message)});
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mutex_);
  // Returns a copy, so the caller can walk it while other threads keep logging.
  return entries_;
}

std::vector<std::string> LogCapture::Messages() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& entry : entries_)
    out.push_back(entry.message);
  return out;
}

bool LogCapture::Contains(std::string_view text) const {
  return Count(text) > 0;
}

size_t LogCapture::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  // Counts lines, not occurrences: a line containing the text twice counts once, and an empty text
  // matches every line.
  return std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& entry) {
    return entry.message.find(text) != std::string::npos;
  });
}

size_t LogCapture::CountLevel(LogLevel level) const {
  std::lock_guard lock(mutex_);
  return std::count_if(entries_.begin(), entries_.end(),
                       [&](const LogEntry& entry) { return entry.level == level; });
}

void LogCapture::Clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace keyhole::engine
