// The settings store: typed records (settings_record.h) loaded from XML files, one file per type,
// cached for the life of the process and written back on request.
//
//   auto prefs = UserSettings::Get<UserPrefs>();   // std::shared_ptr<UserPrefs>, the cached object
//   prefs->MuteMusic = true;                        // change it in place...
//   UserSettings::Set(prefs);                       // ...and write UserPrefs.xml at once
//   auto app = ApplicationSettings::Get<AppSettings>();  // the shipped, read-only records
//
// Get hands out the cached object itself: every caller shares it, and a change through one is
// seen by all. The first Get of a type reads its working file in the persistent data directory
// (<data>/UserSettings/UserPrefs.xml); when there is none yet, the working file is first seeded
// from the shipped default (Resources/UserSettings/UserPrefs.xml). After that the working copy is
// the only source: a broken one is never replaced by the default.
//
// Failures: Get throws SettingsDataNotFound ("For type UserPrefs data not found") when the record
// can be neither read nor seeded (a parse error is logged first). Set puts the record into the
// cache, then writes its file durably (durable_file.h); a failed write throws SettingsWriteError
// and leaves the old file as it was, while the cache already holds the new record.
//
// Both facades use the current engine's stores: each engine has its own, bound to its persistent
// data directory at first use and started over (empty cache) when that directory changes.
// Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "game/settings/durable_file.h"
#include "game/settings/settings_record.h"

namespace keyhole {

// A record that could not be loaded: "For type {0} data not found" with the type's name.
class SettingsDataNotFound : public std::out_of_range {
 public:
  explicit SettingsDataNotFound(std::string_view typeName);
};

// The engine behind both facades: one folder of shipped defaults, one working folder.
class Settings {
 public:
  // Full type name -> base file name of the types this store knows by name.
  using FileNameMap = std::map<std::string, std::string, std::less<>>;
  // Loads a shipped default text by resource path ("UserSettings/UserData"); none when missing.
  using DefaultLoader = std::function<std::optional<std::string>(const std::string&)>;

  Settings(std::string defaultSettingsDirectory, std::filesystem::path currentSettingsDirectory,
           FileNameMap keyNoneFileName, DefaultLoader loadDefault);

  // The cached record of type T, loaded (and seeded) on first request. Throws
  // SettingsDataNotFound.
  template <SettingsRecordType T>
  std::shared_ptr<T> Get() {
    return std::static_pointer_cast<T>(
        GetRecord(typeid(T), T::kFullTypeName, [] { return std::make_shared<T>(); }));
  }

  // Caches `data` under its runtime type, replacing any cached object of that type, then writes
  // its working file (unless writes are held, below). Throws SettingsWriteError (the cache keeps
  // `data` all the same). A write that would change nothing is not made: when the file is still the
  // one this store last read whole or wrote durably (same inode, size and change time) and holds
  // the same bytes.
  void Set(std::shared_ptr<SettingsRecord> data);

  // The working file of a record type: the mapped base name, else the full type name, + ".xml".
  std::filesystem::path WorkingFile(std::string_view fullTypeName) const;
  std::string FileName(std::string_view fullTypeName) const;

  const std::string& defaultSettingsDirectory() const { return defaultSettingsDirectory_; }
  const std::filesystem::path& currentSettingsDirectory() const {
    return currentSettingsDirectory_;
  }

  // The system calls the store writes through (tests pass one that fails). Not owned.
  void SetFileSystemCalls(FileSystemCalls* calls);

  // While writes are held, Set keeps the record in the cache and writes no file; what was held
  // is dropped, not written later. For tools that play a level through paths no player took
  // (the level search, which sets the records back itself on every state it restores).
  void HoldWrites(bool hold) { writesHeld_ = hold; }
  bool writesHeld() const { return writesHeld_; }

 private:
  using Factory = std::function<std::shared_ptr<SettingsRecord>()>;
  std::shared_ptr<SettingsRecord> GetRecord(std::type_index type, std::string_view fullTypeName,
                                            const Factory& create);
  std::shared_ptr<SettingsRecord> Load(std::string_view fullTypeName, const Factory& create);
  bool SeedFromDefault(const std::filesystem::path& working, const Factory& create);
  // Writes `bytes` durably to `file` unless it is known to hold them already.
  void Replace(const std::filesystem::path& file, std::string bytes);

  // A working file as this store last saw it whole: what it holds and which file it was.
  struct KnownFile {
    std::string bytes;
    FileIdentity identity;
  };

  std::string defaultSettingsDirectory_;
  std::filesystem::path currentSettingsDirectory_;
  FileNameMap keyNoneFileName_;
  DefaultLoader loadDefault_;
  std::unordered_map<std::type_index, std::shared_ptr<SettingsRecord>> noneKeyDictionary_;
  std::unordered_map<std::string, KnownFile> known_;  // by path
  FileSystemCalls* calls_ = &FileSystemCalls::System();
  bool writesHeld_ = false;
};

// A record type's file name in a store's map: the mapped base name, else the full type name,
// + ".xml".
std::string RecordFileName(const Settings::FileNameMap& names, std::string_view fullTypeName);

// The records that ship with the game; the game only reads them.
class ApplicationSettings {
 public:
  // The folder of the shipped defaults (under Resources) and of the working copies (under the
  // data folder), and the file names of the types it knows by name.
  static constexpr const char* kFolder = "ApplicationSettings";
  static const Settings::FileNameMap& FileNames();
  template <SettingsRecordType T>
  static std::shared_ptr<T> Get() {
    return Store().Get<T>();
  }
  // The store bound to the running engine (tests reach the file-system seam through it).
  static Settings& Store();
};

// The records the game changes as the user plays.
class UserSettings {
 public:
  static constexpr const char* kFolder = "UserSettings";
  static const Settings::FileNameMap& FileNames();
  template <SettingsRecordType T>
  static std::shared_ptr<T> Get() {
    return Store().Get<T>();
  }
  static void Set(std::shared_ptr<SettingsRecord> data) { Store().Set(std::move(data)); }
  static Settings& Store();
};

// A shipped default as a content folder holds it, read without a running game (the content
// checker). `file` names it relative to the folder ("Resources/ApplicationSettings/
// AppSettings.xml"); `problem` is empty when the record was read, else why not (the file is
// missing, or does not parse).
struct ShippedRecord {
  std::string file;
  std::string problem;
};
ShippedRecord ReadShippedDefault(const std::filesystem::path& contentRoot,
                                 std::string_view fullTypeName, SettingsRecord& into);

// Forgets the current engine's stores and caches (the next use binds again and reads the files),
// as the next start of the game would.
void ResetSettingsStores();

}  // namespace keyhole
