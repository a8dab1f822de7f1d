// Proof that the settings store loses nothing: the tools of the power-loss replay and of the
// injected I/O errors, shared by the tests (tests/game/settings/power_loss_test.cpp) and the
// reliability benchmark (bench/reliability.cpp), which print what they checked as figures.
//
// Power loss. TracingCalls sits under a settings store and records every call that changes the
// disk (files created, written, synced, closed, renamed, unlinked; folders opened and synced)
// while forwarding it to the system. DiskModel replays a prefix of that trace into the disk
// images a power cut at that point could leave, with every byte not yet synced dropped:
//   - a file holds what it held at its last fsync (nothing, if it never had one);
//   - a folder holds its names as of its last fsync, plus any prefix of the creations, renames
//     and unlinks made in it since (the system may have written some of them out on its own).
// ReplayWorkload runs a sequence of Sets, and at every prefix checks every image: each record
// file holds exactly the bytes of its last completed Set or of the Set in progress, never torn
// and never missing.
//
// I/O errors. FaultCalls fails the k-th call of a save with ENOSPC or EIO, or cuts the k-th call
// short (a write that writes half); RunFaultPoints tries every k of one Set for each kind and
// checks that the previous file stays whole (or the new one, once the rename is done) and that
// an error reaches the caller.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace keyhole::testing {

struct TraceOp {
  enum class Kind { Create, Write, FileSync, FolderSync, Rename, Unlink };
  Kind kind;
  std::string path;  // the file (the source of a rename), or the folder synced
  std::string to;    // the target of a rename
  std::string bytes;
};

// Forwards to the system and records what changes the disk. With `skipFileSyncs` it drops the
// fsync of files (not folders): a broken writer, which the replay must catch.
class TracingCalls : public FileSystemCalls {
 public:
  explicit TracingCalls(bool skipFileSyncs = false) : skipFileSyncs_(skipFileSyncs) {}

  const std::vector<TraceOp>& trace() const { return trace_; }

  int Open(const char* path, int flags, mode_t mode) override {
    int fd = FileSystemCalls::Open(path, flags, mode);
    if (fd >= 0) paths_[fd] = {path, (flags & O_DIRECTORY) != 0};
    return fd;
  }
  int CreateUnique(char* pattern) override {
    int fd = FileSystemCalls::CreateUnique(pattern);
    if (fd >= 0) {
      paths_[fd] = {pattern, false};
      trace_.push_back({TraceOp::Kind::Create, pattern, {}, {}});
    }
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    ssize_t written = FileSystemCalls::Write(fd, data, size);
    if (written > 0) {
      trace_.push_back({TraceOp::Kind::Write,
                        paths_[fd].path,
                        {},
                        std::string(static_cast<const char*>(data), static_cast<size_t>(written))});
    }
    return written;
  }
  int Fsync(int fd) override {
    const OpenFile& open = paths_[fd];
    if (!open.folder && skipFileSyncs_) return 0;
    int result = FileSystemCalls::Fsync(fd);
    if (result == 0) {
      trace_.push_back(
          {open.folder ? TraceOp::Kind::FolderSync : TraceOp::Kind::FileSync, open.path, {}, {}});
    }
    return result;
  }
  int Close(int fd) override {
    paths_.erase(fd);
    return FileSystemCalls::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    int result = FileSystemCalls::Rename(from, to);
    if (result == 0) trace_.push_back({TraceOp::Kind::Rename, from, to, {}});
    return result;
  }
  int Unlink(const char* path) override {
    int result = FileSystemCalls::Unlink(path);
    if (result == 0) trace_.push_back({TraceOp::Kind::Unlink, path, {}, {}});
    return result;
  }

 private:
  struct OpenFile {
    std::string path;
    bool folder = false;
  };
  bool skipFileSyncs_;
  std::map<int, OpenFile> paths_;
  std::vector<TraceOp> trace_;
};

// The disk as a power cut would leave it, for the files of one folder.
class DiskModel {
 public:
  // The folder's files as they are before the trace, all of them on disk.
  explicit DiskModel(const std::filesystem::path& folder) : folder_(folder.string()) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      int inode = NewInode(bytes.str());
      inodes_[inode].synced = inodes_[inode].data;
      names_[entry.path().string()] = inode;
    }
    durable_ = names_;
  }

  void Apply(const TraceOp& op) {
    switch (op.kind) {
      case TraceOp::Kind::Create: {
        int inode = NewInode({});
        Record({Change::Kind::Link, op.path, {}, inode});
        break;
      }
      case TraceOp::Kind::Write:
        inodes_[names_.at(op.path)].data += op.bytes;
        break;
      case TraceOp::Kind::FileSync: {
        Inode& inode = inodes_[names_.at(op.path)];
        inode.synced = inode.data;
        break;
      }
      case TraceOp::Kind::FolderSync:
        if (std::filesystem::path(op.path) == std::filesystem::path(folder_)) {
          durable_ = names_;
          pending_.clear();
        }
        break;
      case TraceOp::Kind::Rename:
        Record({Change::Kind::Rename, op.path, op.to, 0});
        break;
      case TraceOp::Kind::Unlink:
        Record({Change::Kind::Unlink, op.path, {}, 0});
        break;
    }
  }

  // Every image a power cut now could leave: path -> bytes.
  std::vector<std::map<std::string, std::string>> Images() const {
    std::vector<std::map<std::string, std::string>> images;
    std::map<std::string, int> names = durable_;
    for (size_t applied = 0;; ++applied) {
      std::map<std::string, std::string> image;
      for (const auto& [path, inode] : names)
        image[path] = inodes_[inode].synced;
      images.push_back(std::move(image));
      if (applied == pending_.size()) break;
      Run(pending_[applied], names);
    }
    return images;
  }

 private:
  struct Inode {
    std::string data;
    std::string synced;
  };
  struct Change {
    enum class Kind { Link, Rename, Unlink };
    Kind kind;
    std::string path;
    std::string to;
    int inode;
  };

  int NewInode(std::string data) {
    inodes_.push_back({std::move(data), {}});
    return static_cast<int>(inodes_.size()) - 1;
  }
  static void Run(const Change& change, std::map<std::string, int>& names) {
    switch (change.kind) {
      case Change::Kind::Link:
        names[change.path] = change.inode;
        break;
      case Change::Kind::Rename: {
        auto it = names.find(change.path);
        if (it == names.end()) break;
        int inode = it->second;
        names.erase(it);
        names[change.to] = inode;
        break;
      }
      case Change::Kind::Unlink:
        names.erase(change.path);
        break;
    }
  }
  void Record(Change change) {
    Run(change, names_);
    pending_.push_back(std::move(change));
  }

  std::string folder_;
  std::vector<Inode> inodes_;
  std::map<std::string, int> names_;
  std::map<std::string, int> durable_;
  std::vector<Change> pending_;
};

// One Set of the workload: the record, and the bytes its file holds afterwards.
struct WorkloadSave {
  std::shared_ptr<SettingsRecord> record;
  std::string file;  // the base name in the folder
};

// Saves of three records whose sizes vary from save to save, so a torn file cannot pass for a
// whole one.
inline std::vector<WorkloadSave> SettingsWorkload(int saves) {
  std::vector<WorkloadSave> workload;
  for (int n = 1; n <= saves; ++n) {
    auto data = std::make_shared<UserData>();
    data->SavedLevelIndex = n;
    data->CollectedItems = n * 7;
    workload.push_back({data, "UserData.xml"});
    if (n % 2 == 0) {
      auto items = std::make_shared<ItemSettings>();
      items->itemsCount = n;
      for (int id = 0; id < n * 3; ++id)
        items->AddID(id);
      workload.push_back({items, "CollectedItems.xml"});
    }
    if (n % 3 == 0) {
      auto packs = std::make_shared<GamePacks>();
      auto pack = std::make_shared<GamePack>();
      pack->packName = "pack_" + std::to_string(n);
      for (int i = 0; i < n; ++i) {
        auto level = std::make_shared<GameLevel>();
        level->sceneName = "Level" + std::to_string(i + 1);
        pack->levelList.push_back(level);
      }
      packs->Packs.push_back(pack);
      workload.push_back({packs, "PackConfig.xml"});
    }
  }
  return workload;
}

inline Settings WorkloadStore(const std::filesystem::path& folder) {
  return Settings("UserSettings", folder,
                  {{"keyhole.GamePacks", "PackConfig"},
                   {"keyhole.UserData", "UserData"},
                   {"keyhole.ItemSettings", "CollectedItems"}},
                  nullptr);
}

struct ReplayResult {
  size_t prefixes = 0;    // trace prefixes replayed
  size_t images = 0;      // disk images checked
  size_t violations = 0;  // record files torn, missing, or neither the old nor the new version
  std::string firstViolation;
};

// Runs the workload in `folder` (which must exist and be empty) under a tracer, then checks
// every image of every prefix of its trace.
inline ReplayResult ReplayWorkload(const std::filesystem::path& folder, int saves,
                                   bool skipFileSyncs = false) {
  namespace fs = std::filesystem;
  const std::vector<WorkloadSave> workload = SettingsWorkload(saves);
  // Every record is on disk before the trace starts: the versions the first saves replace.
  std::map<std::string, std::string> start;
  {
    Settings store = WorkloadStore(folder);
    auto data = std::make_shared<UserData>();
    store.Set(data);
    store.Set(std::make_shared<ItemSettings>());
    store.Set(std::make_shared<GamePacks>());
    for (const char* file : {"UserData.xml", "CollectedItems.xml", "PackConfig.xml"}) {
      std::ifstream in(folder / file, std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      start[(folder / file).string()] = bytes.str();
    }
  }
  DiskModel model(folder);
  TracingCalls calls(skipFileSyncs);
  Settings store = WorkloadStore(folder);
  store.SetFileSystemCalls(&calls);
  // The trace position at which each save began and ended.
  std::vector<std::pair<size_t, size_t>> spans;
  for (const WorkloadSave& save : workload) {
    size_t begin = calls.trace().size();
    store.Set(save.record);
    spans.emplace_back(begin, calls.trace().size());
  }
  store.SetFileSystemCalls(nullptr);

  ReplayResult result;
  const std::vector<TraceOp>& trace = calls.trace();
  std::map<std::string, std::string> completed = start;
  size_t next = 0;  // the first save not completed at the prefix
  for (size_t prefix = 0; prefix <= trace.size(); ++prefix) {
    if (prefix > 0) model.Apply(trace[prefix - 1]);
    while (next < workload.size() && spans[next].second <= prefix) {
      completed[(folder / workload[next].file).string()] = SerializeRecord(*workload[next].record);
      ++next;
    }
    std::optional<std::pair<std::string, std::string>> inProgress;
    if (next < workload.size() && spans[next].first < prefix) {
      inProgress.emplace((folder / workload[next].file).string(),
                         SerializeRecord(*workload[next].record));
    }
    ++result.prefixes;
    for (const auto& image : model.Images()) {
      ++result.images;
      for (const auto& [file, bytes] : completed) {
        auto found = image.find(file);
        bool ok = found != image.end() &&
                  (found->second == bytes || (inProgress && inProgress->first == file &&
                                              found->second == inProgress->second));
        if (ok) continue;
        if (result.violations++ == 0) {
          result.firstViolation =
              "after " + std::to_string(prefix) + " of " + std::to_string(trace.size()) +
              " calls, " + fs::path(file).filename().string() +
              (found == image.end() ? " is missing"
                                    : " holds " + std::to_string(found->second.size()) +
                                          " bytes that no save wrote whole");
        }
      }
    }
  }
  return result;
}

// Fails one call of a save: the k-th call that a save makes (counting every call), with an
// error number, or as a short write (half of the bytes, which is no error).
class FaultCalls : public FileSystemCalls {
 public:
  enum class Fault { NoSpace, IoError, ShortWrite };
  FaultCalls(size_t at, Fault fault) : at_(at), fault_(fault) {}

  size_t calls() const { return count_; }
  bool injected() const { return injected_; }

  int Open(const char* path, int flags, mode_t mode) override {
    return Due(false) ? Fail() : FileSystemCalls::Open(path, flags, mode);
  }
  int CreateUnique(char* pattern) override {
    return Due(false) ? Fail() : FileSystemCalls::CreateUnique(pattern);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (!Due(true)) return FileSystemCalls::Write(fd, data, size);
    if (fault_ == Fault::ShortWrite) return FileSystemCalls::Write(fd, data, (size + 1) / 2);
    return Fail();
  }
  int Fsync(int fd) override { return Due(false) ? Fail() : FileSystemCalls::Fsync(fd); }
  int Close(int fd) override {
    int result = FileSystemCalls::Close(fd);  // the descriptor is gone either way
    return Due(false) ? Fail() : result;
  }
  int Rename(const char* from, const char* to) override {
    return Due(false) ? Fail() : FileSystemCalls::Rename(from, to);
  }
  int Unlink(const char* path) override {
    return Due(false) ? Fail() : FileSystemCalls::Unlink(path);
  }

 private:
  // Whether this call is the one to fail (a short write cuts only a write).
  bool Due(bool write) {
    if (count_++ != at_ || (fault_ == Fault::ShortWrite && !write)) return false;
    injected_ = true;
    return true;
  }
  int Fail() {
    errno = fault_ == Fault::NoSpace ? ENOSPC : EIO;
    return -1;
  }
  size_t at_;
  Fault fault_;
  size_t count_ = 0;
  bool injected_ = false;
};

struct FaultResult {
  size_t points = 0;          // (call, fault) pairs tried
  size_t filesLost = 0;       // the record torn, missing, or an older version than before
  size_t silentFailures = 0;  // an error injected before the rename that did not reach the caller
  std::string firstProblem;
};

// For every call k of one Set and every fault: a fresh folder with the old record, the Set with
// the fault, then the file must hold the old record whole (the new one once the rename is done)
// and a failed save must have thrown.
inline FaultResult RunFaultPoints(const std::filesystem::path& scratch) {
  namespace fs = std::filesystem;
  auto oldRecord = std::make_shared<UserData>();
  oldRecord->SavedLevelIndex = 1;
  auto newRecord = std::make_shared<UserData>();
  newRecord->SavedLevelIndex = 2;
  newRecord->CollectedItems = 123456;
  const std::string oldBytes = SerializeRecord(*oldRecord);
  const std::string newBytes = SerializeRecord(*newRecord);
  FaultResult result;
  for (FaultCalls::Fault fault :
       {FaultCalls::Fault::NoSpace, FaultCalls::Fault::IoError, FaultCalls::Fault::ShortWrite}) {
    for (size_t at = 0;; ++at) {
      fs::path folder = scratch / ("point-" + std::to_string(at));
      fs::remove_all(folder);
      fs::create_directories(folder);
      Settings store = WorkloadStore(folder);
      store.Set(oldRecord);
      FaultCalls calls(at, fault);
      store.SetFileSystemCalls(&calls);
      bool threw = false;
      try {
        store.Set(newRecord);
      } catch (const SettingsWriteError&) {
        threw = true;
      }
      store.SetFileSystemCalls(nullptr);
      if (at >= calls.calls()) {  // the save made fewer calls: every point was tried
        fs::remove_all(folder);
        break;
      }
      if (!calls.injected()) {  // a short write at a call that is not a write
        fs::remove_all(folder);
        continue;
      }
      ++result.points;
      std::ifstream in(folder / "UserData.xml", std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      const std::string held = bytes.str();
      std::string problem;
      if (held != oldBytes && held != newBytes) {
        ++result.filesLost;
        problem = "UserData.xml holds " + std::to_string(held.size()) + " bytes of neither save";
      } else if (fault != FaultCalls::Fault::ShortWrite && held == oldBytes && !threw) {
        ++result.silentFailures;
        problem = "the save failed without an error";
      } else if (fault == FaultCalls::Fault::ShortWrite && held != newBytes) {
        ++result.filesLost;
        problem = "a short write lost the save";
      }
      if (!problem.empty() && result.firstProblem.empty()) {
        const char* names[] = {"ENOSPC", "EIO", "a short write"};
        result.firstProblem = std::string(names[static_cast<int>(fault)]) + " at call " +
                              std::to_string(at) + ": " + problem;
      }
      fs::remove_all(folder);
    }
  }
  return result;
}

}  // namespace keyhole::testing
