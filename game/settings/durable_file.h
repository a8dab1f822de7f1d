// Durable replacement of a small file: a crash, a power cut or a full disk leaves either the old
// file or the new one, never a torn or empty one.
//
// The bytes go to a temporary file of a unique name in the same folder (mkstemp: two writers of
// one file, as two game instances, never share one, so neither can truncate what the other is
// about to rename into place), which is written, synced and closed, then renamed over the file;
// finally the folder is synced so that the rename itself is on disk. On an error before the rename
// the temporary file is removed and the old file stays as it was.
//
// FileSystemCalls is the seam for tests (a write that fails as on a full disk) and for
// measuring (calls that skip the syncs). The default forwards to the system.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace keyhole {

// A settings file that could not be written; code() holds the system's error number.
class SettingsWriteError : public std::system_error {
 public:
  using std::system_error::system_error;
};

class FileSystemCalls {
 public:
  virtual ~FileSystemCalls() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  // Creates and opens a file of a unique name from `pattern` (ending in XXXXXX, replaced in place).
  virtual int CreateUnique(char* pattern);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Fsync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);
  virtual int Unlink(const char* path);

  // The calls that reach the system.
  static FileSystemCalls& System();
};

// Which file a path names and how it was last changed: equal identities mean no one replaced or
// wrote it in between (the change time moves on every write, rename and truncation and cannot be
// set back). `valid` is false when the path could not be looked at.
struct FileIdentity {
  bool valid = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t changedSeconds = 0;
  int64_t changedNanoseconds = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity IdentifyFile(const std::filesystem::path& file);

// Replaces `file` with `bytes` as described above. Throws SettingsWriteError.
void ReplaceFileDurably(const std::filesystem::path& file, std::string_view bytes,
                        FileSystemCalls& calls = FileSystemCalls::System());

// Removes the temporary files that writers killed mid-save left in `folder`
// ("<name>.tmp.XXXXXX", the pattern ReplaceFileDurably gives mkstemp) and returns how many. Only
// for a folder no one writes to meanwhile: the game calls it while it holds its data folder's
// lock. Nothing else is touched; errors are ignored (a file that stays is harmless).
size_t RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder);

// Creates `folder` (and its parents) if needed, syncing each new folder's parent so the new
// entries survive a crash. Throws SettingsWriteError.
void CreateFolderDurably(const std::filesystem::path& folder,
                         FileSystemCalls& calls = FileSystemCalls::System());

}  // namespace keyhole
