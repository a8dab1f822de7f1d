// An advisory lock on a folder for as long as the object lives: the game holds one on its data
// folder, so a second instance on the same folder stops at start instead of writing the same
// records at the same time. flock on the folder itself, so no lock file is left behind; the
// system drops the lock when the process ends, however it ends. Tools that only read take none.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace keyhole::engine {

class FolderLock {
 public:
  // Creates `folder` if needed and locks it. None, with `error` saying why, when another process
  // holds the lock or the folder cannot be opened.
  static std::optional<FolderLock> Take(const std::filesystem::path& folder, std::string& error);

  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace keyhole::engine
