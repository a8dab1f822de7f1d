/*
 * Replaces files through POSIX calls. In WriteWholeFile, `ok` turns false at the first failure,
 * which keeps that failure's message and skips the rename. The descriptor is still closed and the
 * temporary file unlinked.
 */
#include "engine/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace keyhole::engine {
namespace fs = std::filesystem;

namespace {

std::string Reason(const char* what, const fs::path& path, int number) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(number);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Going on after a write of nothing could loop forever; errno is set so that the caller has a
    // reason to report.
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const fs::path& file, std::string_view bytes, std::string& error) {
  fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::string pattern = (folder / ("." + file.filename().string() + ".XXXXXX")).string();
  // mkostemp writes the chosen name over the Xs, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason("cannot create a file in", folder, errno);
    return false;
  }
  const fs::path temporary(name.data());
  // mkstemp makes the file private (0600); a written file gets the usual permissions.
  static_cast<void>(::fchmod(fd, 0644));
  bool ok = WriteAll(fd, bytes);
  if (!ok) error = Reason("cannot write", file, errno);
  // Synced before the rename, or a crash could leave the target's name on data that never reached
  // the disk.
  if (ok && ::fsync(fd) != 0) {
    error = Reason("cannot sync", file, errno);
    ok = false;
  }
  // Close reports late write errors (on network file systems, for one), so it is checked too.
  if (::close(fd) != 0 && ok) {
    error = Reason("cannot close", file, errno);
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), file.c_str()) != 0) {
    error = Reason("cannot replace", file, errno);
    ok = false;
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

}  // namespace keyhole::engine
