// Child processes for the tests and benchmarks that run whole programs: a virtual X display
// (Xvfb), the game program, tools, started with fork and exec (no shell), their CPU time read
// from /proc. Header-only, so the benchmarks share it without linking the test support.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace keyhole::testing {

// The full path of a program found on PATH; empty when there is none.
inline std::filesystem::path FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

class Child {
 public:
  // Starts `program` with `arguments`, the environment changed by `environment` (NAME=value),
  // output to /dev/null, or with `readOutput` its standard output and error to a pipe that
  // WaitForOutput reads. `keepFd` stays open in the child (-1: none).
  Child(const std::filesystem::path& program, const std::vector<std::string>& arguments,
        const std::vector<std::string>& environment = {}, int keepFd = -1,
        bool readOutput = false) {
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    int out[2] = {-1, -1};
    if (readOutput && pipe(out) != 0) out[0] = out[1] = -1;
    pid_ = fork();
    if (pid_ != 0) {
      if (out[1] >= 0) close(out[1]);
      output_ = out[0];
      return;
    }
    for (const std::string& setting : environment)
      putenv(const_cast<char*>(setting.c_str()));
    int null = open("/dev/null", O_RDWR);
    dup2(out[1] >= 0 ? out[1] : null, 1);
    dup2(out[1] >= 0 ? out[1] : null, 2);
    for (int fd = 3; fd < 256; ++fd) {
      if (fd != keepFd) close(fd);
    }
    std::vector<char*> raw;
    for (std::string& a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  ~Child() {
    Stop();
    if (output_ >= 0) close(output_);
  }

  // Reads the child's output until a line holds `text`; false when the output ends first.
  bool WaitForOutput(const std::string& text) {
    std::string line;
    char c;
    while (output_ >= 0 && read(output_, &c, 1) == 1) {
      if (c != '\n') {
        line += c;
        continue;
      }
      if (line.find(text) != std::string::npos) return true;
      line.clear();
    }
    return false;
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }

  // Waits for the child to end; its exit status, or -1 when it did not exit normally.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Asks the child to end (SIGTERM), then makes it (SIGKILL) after two seconds.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  // User and system CPU seconds of the running child, all its threads (none once it ended).
  std::optional<double> CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: fields are counted after its end.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::stringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// A virtual X display of its own: Xvfb picks a free display number and reports it.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::filesystem::path& xvfb, const std::string& screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    server_.emplace(xvfb,
                    std::vector<std::string>{"-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             screen, "-nolisten", "tcp"},
                    std::vector<std::string>{}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  // ":N", empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  std::optional<Child> server_;
  std::string name_;
};

}  // namespace keyhole::testing
