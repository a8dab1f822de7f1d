#include "game/settings/settings.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"

namespace keyhole {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Record files are a few hundred bytes; anything near this is not one of ours.
constexpr size_t kMaxRecordBytes = engine::Resources::kMaxTextBytes;

// Why a record file could not be read, for the log line.
std::string WhyUnreadable(const fs::path& file) {
  // Runs after a failed read and repeats its likely obstacles in turn: size lookup, size limit,
  // opening. If none of them fails now, the file must have differed at the time of the read.
  std::error_code error;
  uintmax_t size = fs::file_size(file, error);
  if (error) return error.message();
  if (size > kMaxRecordBytes)
    return fmt::format("{} bytes, over the limit of {} for a record file", size, kMaxRecordBytes);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::strerror(errno);
  return "the file changed while it was read";
}

}  // namespace

SettingsDataNotFound::SettingsDataNotFound(std::string_view typeName)
    : std::out_of_range(fmt::format("For type {} data not found", typeName)) {}

// Touches no disk; the working folder is created when a default is seeded or a first Set finds it
// absent.
Settings::Settings(std::string defaultSettingsDirectory, fs::path currentSettingsDirectory,
                   FileNameMap keyNoneFileName, DefaultLoader loadDefault)
    : defaultSettingsDirectory_(std::move(defaultSettingsDirectory)),
      currentSettingsDirectory_(std::move(currentSettingsDirectory)),
      keyNoneFileName_(std::move(keyNoneFileName)),
      loadDefault_(std::move(loadDefault)) {}

void Settings::SetFileSystemCalls(FileSystemCalls* calls) {
  calls_ = calls ? calls : &FileSystemCalls::System();
  known_.clear();  // what the old calls wrote may not be on disk as the new ones would have it
}

std::string RecordFileName(const Settings::FileNameMap& names, std::string_view fullTypeName) {
  auto known = names.find(fullTypeName);
  std::string base = known != names.end() ? known->second : std::string(fullTypeName);
  return base + ".xml";
}

std::string Settings::FileName(std::string_view fullTypeName) const {
  return RecordFileName(keyNoneFileName_, fullTypeName);
}

fs::path Settings::WorkingFile(std::string_view fullTypeName) const {
  return currentSettingsDirectory_ / FileName(fullTypeName);
}

std::shared_ptr<SettingsRecord> Settings::GetRecord(std::type_index type,
                                                    std::string_view fullTypeName,
                                                    const Factory& create) {
  if (auto cached = noneKeyDictionary_.find(type); cached != noneKeyDictionary_.end()) {
    return cached->second;
  }
  // Only a successful load is cached, so after a failure the next call tries the disk again.
  auto loaded = Load(fullTypeName, create);
  if (!loaded) throw SettingsDataNotFound(ShortTypeName(fullTypeName));
  noneKeyDictionary_[type] = loaded;
  return loaded;
}

std::shared_ptr<SettingsRecord> Settings::Load(std::string_view fullTypeName,
                                               const Factory& create) {
  fs::path working = WorkingFile(fullTypeName);
  std::error_code error;
  if (!fs::exists(working, error) && !SeedFromDefault(working, create)) return nullptr;

  try {
    // Looked at before it is read: a file replaced in between then differs from what is known.
    const FileIdentity identity = IdentifyFile(working);
    auto text = engine::ReadFileBounded(working, kMaxRecordBytes);
    if (!text) throw SettingsFormatError("cannot be read: " + WhyUnreadable(working));
    auto record = create();
    ParseRecord(*record, *text);
    if (identity.valid) known_[working.string()] = {std::move(*text), identity};
    return record;
  } catch (const std::exception& failure) {
    // The broken file stays as it is: it may be the player's only copy of their progress.
    engine::log::Exception(SettingsFormatError(working.string() + ": " + failure.what()));
    return nullptr;
  }
}

bool Settings::SeedFromDefault(const fs::path& working, const Factory& create) {
  const std::string shipped =
      "Resources/" + defaultSettingsDirectory_ + "/" + working.filename().string();
  std::optional<std::string> text =
      loadDefault_ ? loadDefault_(defaultSettingsDirectory_ + "/" + working.stem().string())
                   : std::nullopt;
  if (!text) {
    engine::log::Error("Settings: there is no {} and no shipped default {} to start it from",
                       working.string(), shipped);
    return false;
  }
  // A broken default is not copied: the copy would be a broken working file, which is never
  // replaced by the default again, so the game could not recover once the default is fixed.
  try {
    ParseRecord(*create(), *text);
  } catch (const std::exception& failure) {
    engine::log::Exception(
        SettingsFormatError("the shipped default " + shipped + ": " + failure.what()));
    return false;
  }
  if (!std::string_view(*text).starts_with(kByteOrderMark)) {
    text->insert(0, kByteOrderMark);
  }
  try {
    CreateFolderDurably(currentSettingsDirectory_, *calls_);
    // Seeded atomically too: a torn seed would be a broken working copy.
    ReplaceFileDurably(working, *text, *calls_);
  } catch (const SettingsWriteError& failure) {
    engine::log::Error("Settings: {} could not be started from {}: {}", working.string(), shipped,
                       failure.what());
    return false;
  }
  return true;
}

void Settings::Set(std::shared_ptr<SettingsRecord> data) {
  if (!data) throw std::invalid_argument("Settings::Set of no record");
  const SettingsRecord& record = *data;
  std::type_index type = typeid(record);
  std::string fullTypeName(record.FullTypeName());
  noneKeyDictionary_[type] = data;
  if (writesHeld_) return;

  Replace(WorkingFile(fullTypeName), SerializeRecord(record));
}

void Settings::Replace(const fs::path& file, std::string bytes) {
  // The known file was read whole or written durably by this store, and nothing has changed it
  // since: writing the same bytes again would leave the disk as it is.
  auto known = known_.find(file.string());
  if (known != known_.end()) {
    if (known->second.bytes == bytes && known->second.identity == IdentifyFile(file)) return;
    known_.erase(known);  // whatever happens below, the file is no longer the known one
  }
  try {
    ReplaceFileDurably(file, bytes, *calls_);
  } catch (const SettingsWriteError& error) {
    // The folder is created on the first write only, rather than looked up on every one.
    if (error.code() != std::errc::no_such_file_or_directory) throw;
    CreateFolderDurably(currentSettingsDirectory_, *calls_);
    ReplaceFileDurably(file, bytes, *calls_);
  }
  if (FileIdentity identity = IdentifyFile(file); identity.valid) {
    known_[file.string()] = {std::move(bytes), identity};
  }
}

// The facades ---------------------------------------------------------------------------------

namespace {

// `boundTo` has meaning only while `settings` holds a store.
struct BoundStore {
  std::optional<Settings> settings;
  fs::path boundTo;
};

// The two facades' stores of one engine: every engine starts with empty ones.
struct SettingsStores {
  BoundStore application;
  BoundStore user;
};

SettingsStores& Stores() {
  return engine::engine().State<SettingsStores>();
}

std::optional<std::string> LoadShippedDefault(const std::string& path) {
  return engine::resources().LoadText(path);
}

// The store of one facade, built on first use for the running engine's data directory.
Settings& Bind(BoundStore& store, const char* folder, const Settings::FileNameMap& fileNames) {
  const fs::path& dataPath = engine::app().persistentDataPath();
  // Compared as text: every record read comes here (a path's own comparison goes part by part).
  if (!store.settings || store.boundTo.native() != dataPath.native()) {
    store.settings.emplace(folder, dataPath / folder, fileNames, LoadShippedDefault);
    store.boundTo = dataPath;
  }
  return *store.settings;
}

constexpr const char* kApplicationFolder = ApplicationSettings::kFolder;
constexpr const char* kUserFolder = UserSettings::kFolder;

const Settings::FileNameMap& ApplicationFileNames() {
  static const Settings::FileNameMap kFileNames{
      {"keyhole.AppSettings", "AppSettings"},
      {"keyhole.RateMeSettings", "RateMeSettings"},
      {"keyhole.CustomPromotionSettings", "CustomPromotionSettings"},
      {"keyhole.WalkthroughLinks", "WalkthroughLinks"},
      {"keyhole.FontConfig", "FontConfig"},
      {"keyhole.BuildDate", "BuildDate"},
  };
  return kFileNames;
}

const Settings::FileNameMap& UserFileNames() {
  static const Settings::FileNameMap kFileNames{
      {"keyhole.GamePacks", "PackConfig"},
      {"keyhole.UserPrefs", "UserPrefs"},
      {"keyhole.UserData", "UserData"},
      {"keyhole.ItemSettings", "CollectedItems"},
  };
  return kFileNames;
}

}  // namespace

const Settings::FileNameMap& ApplicationSettings::FileNames() {
  return ApplicationFileNames();
}

const Settings::FileNameMap& UserSettings::FileNames() {
  return UserFileNames();
}

Settings& ApplicationSettings::Store() {
  return Bind(Stores().application, kApplicationFolder, ApplicationFileNames());
}

Settings& UserSettings::Store() {
  return Bind(Stores().user, kUserFolder, UserFileNames());
}

ShippedRecord ReadShippedDefault(const fs::path& contentRoot, std::string_view fullTypeName,
                                 SettingsRecord& into) {
  // The stores' own naming: a mapped base name, else the full type name; the user store's
  // defaults for the types it knows, the application store's for every other.
  const char* folder = kApplicationFolder;
  std::string baseName(fullTypeName);
  if (auto it = UserFileNames().find(fullTypeName); it != UserFileNames().end()) {
    folder = kUserFolder;
    baseName = it->second;
  } else if (auto app = ApplicationFileNames().find(fullTypeName);
             app != ApplicationFileNames().end()) {
    baseName = app->second;
  }
  const std::string relative = fmt::format("Resources/{}/{}.xml", folder, baseName);
  ShippedRecord shipped{relative, {}};
  const fs::path file = contentRoot / relative;
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    shipped.problem = "there is no such file";
    return shipped;
  }
  auto text = engine::ReadFileBounded(file, kMaxRecordBytes);
  if (!text) {
    shipped.problem = "cannot be read: " + WhyUnreadable(file);
    return shipped;
  }
  try {
    ParseRecord(into, *text);
  } catch (const std::exception& failure) {
    shipped.problem = failure.what();
  }
  return shipped;
}

// Drops the caches but no files. The next Store() call builds new stores, since Bind checks for an
// empty `settings` before it compares paths. References obtained from Store() earlier are invalid
// afterwards.
void ResetSettingsStores() {
  Stores().application.settings.reset();
  Stores().user.settings.reset();
}

}  // namespace keyhole
