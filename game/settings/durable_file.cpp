#include "game/settings/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

namespace keyhole {
namespace fs = std::filesystem;

int FileSystemCalls::Open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int FileSystemCalls::CreateUnique(char* pattern) {
  int fd = ::mkostemp(pattern, O_CLOEXEC);
  // mkstemp makes the file private; a settings file gets the permissions it always had.
  if (fd >= 0) static_cast<void>(::fchmod(fd, 0644));
  return fd;
}
ssize_t FileSystemCalls::Write(int fd, const void* data, size_t size) {
  return ::write(fd, data, size);
}
int FileSystemCalls::Fsync(int fd) {
  return ::fsync(fd);
}
int FileSystemCalls::Close(int fd) {
  return ::close(fd);
}
int FileSystemCalls::Rename(const char* from, const char* to) {
  return ::rename(from, to);
}
int FileSystemCalls::Unlink(const char* path) {
  return ::unlink(path);
}

// Stateless, so one object serves the whole process; the seam a test replaces is the store's
// (Settings::SetFileSystemCalls), never this one.
FileSystemCalls& FileSystemCalls::System() {
  static FileSystemCalls calls;
  return calls;
}

namespace {

[[noreturn]] void Fail(int error, const std::string& what, const fs::path& path) {
  throw SettingsWriteError(error, std::generic_category(), what + " " + path.string());
}

// Writes everything, going on after short writes and interruptions.
void WriteAll(FileSystemCalls& calls, int fd, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t written = calls.Write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno, "cannot write", path);
    }
    if (written == 0) Fail(ENOSPC, "cannot write", path);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void SyncFolder(FileSystemCalls& calls, const fs::path& folder) {
  fs::path name = folder.empty() ? fs::path(".") : folder;
  int fd = calls.Open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) Fail(errno, "cannot open folder", name);
  int result = calls.Fsync(fd);
  int error = errno;
  calls.Close(fd);
  if (result != 0) Fail(error, "cannot sync folder", name);
}

}  // namespace

FileIdentity IdentifyFile(const fs::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return {};
  return {true,
          status.st_dev,
          status.st_ino,
          status.st_size,
          static_cast<int64_t>(status.st_ctim.tv_sec),
          static_cast<int64_t>(status.st_ctim.tv_nsec)};
}

void ReplaceFileDurably(const fs::path& file, std::string_view bytes, FileSystemCalls& calls) {
  fs::path pattern = file;
  pattern += ".tmp.XXXXXX";
  std::string name = pattern.string();
  int fd = calls.CreateUnique(name.data());
  if (fd < 0) Fail(errno, "cannot create", pattern);
  const fs::path temporary = name;
  try {
    WriteAll(calls, fd, bytes, temporary);
    if (calls.Fsync(fd) != 0) Fail(errno, "cannot sync", temporary);
  } catch (...) {
    calls.Close(fd);
    calls.Unlink(temporary.c_str());
    throw;
  }
  // Close reports late write errors (on network file systems, for one), so it is checked too.
  if (calls.Close(fd) != 0) {
    int error = errno;
    calls.Unlink(temporary.c_str());
    Fail(error, "cannot close", temporary);
  }
  if (calls.Rename(temporary.c_str(), file.c_str()) != 0) {
    int error = errno;
    calls.Unlink(temporary.c_str());
    Fail(error, "cannot replace", file);
  }
  // The new file is in place now; a failing folder sync still reaches the caller, because the
  // replacement may not survive a power cut.
  SyncFolder(calls, file.parent_path());
}

size_t RemoveLeftoverTemporaryFiles(const fs::path& folder) {
  constexpr std::string_view kMarker = ".tmp.";
  constexpr size_t kUnique = 6;  // the XXXXXX that mkstemp replaces with letters and digits
  size_t removed = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    size_t marker = name.rfind(kMarker);
    if (marker == std::string::npos || marker == 0 ||
        name.size() != marker + kMarker.size() + kUnique || !entry.is_regular_file(error)) {
      continue;
    }
    bool unique =
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(name.size() - kUnique), name.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    if (unique && fs::remove(entry.path(), error)) ++removed;
  }
  return removed;
}

void CreateFolderDurably(const fs::path& folder, FileSystemCalls& calls) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return;
  std::vector<fs::path> created;
  for (fs::path missing = folder; !missing.empty() && !fs::exists(missing, error);
       missing = missing.parent_path()) {
    created.push_back(missing);
    if (missing == missing.parent_path()) break;
  }
  fs::create_directories(folder, error);
  if (error) Fail(error.value(), "cannot create folder", folder);
  for (const auto& made : created)
    SyncFolder(calls, made.parent_path());
}

}  // namespace keyhole
