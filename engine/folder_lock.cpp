/*
 * Keeps two instances of the game off one folder by holding an flock on the folder itself for as
 * long as the FolderLock lives.
 */
#include "engine/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace keyhole::engine {

std::optional<FolderLock> FolderLock::Take(const std::filesystem::path& folder,
                                           std::string& error) {
  std::error_code created;
  // The result is not looked at, since a folder that could not be made fails to open just below.
  std::filesystem::create_directories(folder, created);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open the folder " + folder.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    // Saved first, as close may overwrite errno.
    int number = errno;
    ::close(fd);
    error = number == EWOULDBLOCK
                ? "the folder " + folder.string() + " is in use by another instance of the game"
                : "cannot lock the folder " + folder.string() + ": " + std::strerror(number);
    return std::nullopt;
  }
  return FolderLock(fd);
}

FolderLock::~FolderLock() {
  // Closing the descriptor gives up the lock.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace keyhole::engine
