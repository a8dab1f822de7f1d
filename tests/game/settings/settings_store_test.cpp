// The settings store on a real data folder: seeding from the shipped defaults, the shared cache,
// broken working files, records outside the map, and writes that fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "engine/resources.h"
#include "game/settings/font_config.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/support/harness.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TestGame;
using testing::WriteFile;

// The three bytes that mark a file as UTF-8. The tests compare working files byte for byte, so the
// mark has to be part of the expected text wherever a file is seeded or saved.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

fs::path Shipped(const std::string& relative) {
  return testing::DemoContentDir() / "Resources" / relative;
}

// A record type of the tests' own, in no store's map.
class ProbeRecord : public AttributeRecord<ProbeRecord> {
 public:
  // The map in the store has no entry for this name, so the name itself becomes the file name,
  // keyhole.testing.ProbeRecord.xml. The root name below is the XML element, so a value of 9 is
  // saved as <Probe value="9" />.
  static constexpr std::string_view kFullTypeName = "keyhole.testing.ProbeRecord";
  static constexpr std::string_view kRootName = "Probe";
  int value = 0;
  static constexpr std::array kFields{Field<ProbeRecord>{"value", &ProbeRecord::value}};
};

// Gives the typed Get of each record the same plain signature, so that a table can hold it as a
// function pointer. The returned record is dropped, because the seeding test looks at the files
// and not at the objects.
template <class T>
void Load(Settings& store) {
  store.Get<T>();
}

TEST(SettingsStore, FirstGetOfEveryRecordSeedsItsWorkingFileFromTheShippedDefault) {
  TestGame game;
  struct SeedCase {
    Settings& store;
    void (*load)(Settings&);
    const char* file;
  };
  // The stores are looked up after the game is built, because a new engine brings an empty cache
  // and its own data folder.
  Settings& user = UserSettings::Store();
  Settings& application = ApplicationSettings::Store();
  const SeedCase cases[] = {
      {user, Load<GamePacks>, "UserSettings/PackConfig.xml"},
      {user, Load<UserPrefs>, "UserSettings/UserPrefs.xml"},
      {user, Load<UserData>, "UserSettings/UserData.xml"},
      {user, Load<ItemSettings>, "UserSettings/CollectedItems.xml"},
      {application, Load<AppSettings>, "ApplicationSettings/AppSettings.xml"},
      {application, Load<RateMeSettings>, "ApplicationSettings/RateMeSettings.xml"},
      {application, Load<CustomPromotionSettings>,
       "ApplicationSettings/CustomPromotionSettings.xml"},
      {application, Load<WalkthroughLinks>, "ApplicationSettings/WalkthroughLinks.xml"},
      {application, Load<FontConfig>, "ApplicationSettings/FontConfig.xml"},
      {application, Load<BuildDate>, "ApplicationSettings/BuildDate.xml"},
      {application, Load<AdNetworkSettings>, "ApplicationSettings/keyhole.AdNetworkSettings.xml"},
  };
  // Starting the game must not create the folder. If it did, the files found later would not show
  // that Get is what seeds them.
  ASSERT_FALSE(fs::exists(game.dataDir() / "UserSettings"));
  for (const auto& seed : cases) {
    SCOPED_TRACE(seed.file);
    fs::path working = game.dataDir() / seed.file;
    // Checked right before the record's own load, so a Get that seeded other records along with
    // its own would fail at the next row of the table.
    EXPECT_FALSE(fs::exists(working));
    seed.load(seed.store);
    ASSERT_TRUE(fs::exists(working));
    std::string shipped = ReadFile(Shipped(seed.file));
    EXPECT_TRUE(shipped.starts_with(kByteOrderMark));
    // Seeding copies bytes. Parsing the default and saving the record again could change spacing
    // or attributes, and this comparison would catch that.
    EXPECT_EQ(ReadFile(working), shipped);
  }
  // Only the record files: no temporary files left behind.
  int files = 0;
  // The walk visits folders as well as files: a folder must have no extension and a file must have
  // .xml, so a leftover temporary file fails here. Adding the bool counts files as one and folders
  // as zero.
  for (const auto& entry : fs::recursive_directory_iterator(game.dataDir())) {
    files += entry.is_regular_file();
    EXPECT_EQ(entry.path().extension(), entry.is_regular_file() ? ".xml" : "") << entry.path();
  }
  // Four user records and seven application records, one file for each row of the table.
  EXPECT_EQ(files, 11);
}

TEST(SettingsStore, ShippedCatalogueHasPacksOfFourAndThreeLevels) {
  TestGame game;
  auto packs = UserSettings::Get<GamePacks>();
  ASSERT_EQ(packs->Packs.size(), 2u);
  std::vector<std::string> scenes;
  for (const auto& pack : packs->Packs) {
    for (const auto& level : pack->levelList)
      scenes.push_back(level->LevelSceneName());
  }
  // The order matters as well as the names: the first four scenes come from the first pack and the
  // last three from the second, in catalogue order.
  EXPECT_EQ(scenes, (std::vector<std::string>{"Study", "Greenhouse", "ClockRoom", "Attic",
                                              "KeepersRoom", "LampRoom", "Cellar"}));
  EXPECT_EQ(packs->Packs[0]->GetLevelsCount(), 4);
  EXPECT_EQ(packs->Packs[0]->GetLevelByIndex(0)->CurrentLevelState(), LevelState::Level_Open);
  // One walkthrough per level, and one for the secret room after them.
  EXPECT_EQ(ApplicationSettings::Get<WalkthroughLinks>()->Links.size(), scenes.size() + 1);
  EXPECT_EQ(ApplicationSettings::Get<FontConfig>()->languages.size(), 9u);
  EXPECT_GT(ApplicationSettings::Get<AppSettings>()->GetCellsInInventoryCount(), 0);
}

TEST(SettingsStore, ADefaultWithoutByteOrderMarkIsSeededWithOne) {
  testing::TempDir data;
  std::string text =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserData savedlevelindex=\"5\" />";
  // The store is built by hand with its own folder, map and source of defaults. The source is
  // asked for a path without extension, and an empty optional means that there is no such default.
  Settings store("UserSettings", data.path() / "UserSettings", {{"keyhole.UserData", "UserData"}},
                 [&](const std::string& path) -> std::optional<std::string> {
                   if (path == "UserSettings/UserData") return text;
                   return std::nullopt;
                 });
  EXPECT_EQ(store.Get<UserData>()->SavedLevelIndex, 5);
  // Apart from the added mark the text is kept as it was. It names a single attribute, so a record
  // written out from memory, with its other fields, would not match.
  EXPECT_EQ(ReadFile(data.path() / "UserSettings/UserData.xml"),
            std::string(kByteOrderMark) + text);
}

// A broken default is never copied into the data folder: once it is fixed, the next start seeds.
// Without a default the log names both files the store looked for.
TEST(SettingsStore, ABrokenOrMissingDefaultIsNamedAndNothingIsSeeded) {
  TestGame game;
  testing::TempDir data;
  std::string shipped = "<UserData savedlevelindex=\"two\" />";
  // The source captures the text by reference, so changing the string later changes what this same
  // store reads. The second Get then succeeds with 2, which shows that a failed Get leaves nothing
  // in the cache.
  Settings store("UserSettings", data.path() / "UserSettings", {{"keyhole.UserData", "UserData"}},
                 [&](const std::string& path) -> std::optional<std::string> {
                   if (path == "UserSettings/UserData") return shipped;
                   return std::nullopt;
                 });
  EXPECT_THROW(store.Get<UserData>(), SettingsDataNotFound);
  EXPECT_TRUE(game.log().Contains("the shipped default Resources/UserSettings/UserData.xml: "));
  EXPECT_FALSE(fs::exists(data.path() / "UserSettings/UserData.xml"));
  shipped = "<UserData savedlevelindex=\"2\" />";
  EXPECT_EQ(store.Get<UserData>()->SavedLevelIndex, 2);

  // This type is missing from the map given above, so both paths in the message use its full name,
  // keyhole.UserPrefs, where the mapped record used the short UserData.
  EXPECT_THROW(store.Get<UserPrefs>(), SettingsDataNotFound);
  EXPECT_TRUE(game.log().Contains("there is no " +
                                  (data.path() / "UserSettings/keyhole.UserPrefs.xml").string() +
                                  " and no shipped default "
                                  "Resources/UserSettings/keyhole.UserPrefs.xml"));
}

TEST(SettingsStore, GetHandsOutOneSharedObjectPerType) {
  TestGame game;
  auto first = UserSettings::Get<UserData>();
  first->CollectedItems = 3;
  auto second = UserSettings::Get<UserData>();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(second->CollectedItems, 3);
  // The two records have unrelated types, so their addresses are compared as void pointers.
  EXPECT_NE(static_cast<void*>(UserSettings::Get<UserPrefs>().get()),
            static_cast<void*>(first.get()));

  // A cached record is never read from disk again.
  WriteFile(game.dataDir() / "UserSettings/UserData.xml", "garbage");
  // The file now holds text that cannot be parsed, so a second read would throw instead of
  // returning the same object.
  EXPECT_EQ(UserSettings::Get<UserData>().get(), first.get());

  // Set replaces the cached object of its type.
  auto replacement = std::make_shared<UserData>();
  replacement->SavedLevelIndex = 4;
  // Set keeps the pointer it is given, not a copy, which is why the addresses can be compared
  // below. Later changes through the caller's pointer therefore show in the cache too.
  UserSettings::Set(replacement);
  EXPECT_EQ(UserSettings::Get<UserData>().get(), replacement.get());
}

TEST(SettingsStore, SetOfANeverLoadedTypeWritesWithoutSeeding) {
  TestGame game;
  auto prefs = std::make_shared<UserPrefs>();
  prefs->MuteSFX = true;
  prefs->LastRateLevel = 2;
  UserSettings::Set(prefs);
  fs::path folder = game.dataDir() / "UserSettings";
  EXPECT_EQ(
      ReadFile(folder / "UserPrefs.xml"),
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<UserPrefs mutemusic=\"false\" "
      "mutesfx=\"true\" isadenable=\"false\" wasrate=\"false\" lastratelevel=\"2\" />\n");
  // Counts the entries of the folder. A seeded neighbour or a leftover temporary file would make
  // it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(SettingsStore, TheWorkingCopyWinsOverTheShippedDefault) {
  TestGame game;
  // Written before the first Get, since a cached record would hide it. The shipped default has a
  // level index of -1, so the 2 read below can come only from this file.
  WriteFile(game.dataDir() / "UserSettings/UserData.xml",
            "<UserData savedlevelindex=\"2\" collecteditemscount=\"1\" />");
  EXPECT_EQ(UserSettings::Get<UserData>()->SavedLevelIndex, 2);
}

TEST(SettingsStore, AMalformedWorkingFileFailsEveryGetAndStaysUntouched) {
  TestGame game;
  fs::path working = game.dataDir() / "UserSettings/CollectedItems.xml";
  const std::string broken = "\xEF\xBB\xBF<Items itemsCount=\"6\"><CollectedIDs><ItemID>2</Item";
  WriteFile(working, broken);
  // The second round shows that the first failure neither cached a record nor seeded the default
  // over the broken file. The log is cleared in each round so that the count of one belongs to
  // that attempt alone.
  for (int attempt = 0; attempt < 2; ++attempt) {
    game.log().Clear();
    try {
      UserSettings::Get<ItemSettings>();
      ADD_FAILURE() << "Get did not fail";
    } catch (const SettingsDataNotFound& error) {
      EXPECT_STREQ(error.what(), "For type ItemSettings data not found");
    }
    EXPECT_EQ(game.log().CountLevel(engine::LogLevel::Exception), 1u);
    EXPECT_TRUE(game.log().Contains("CollectedItems.xml"));
    EXPECT_EQ(ReadFile(working), broken);
  }
  // Other records are not affected.
  EXPECT_NO_THROW(UserSettings::Get<UserData>());
}

TEST(SettingsStore, AnUnreadableWorkingFileIsLoggedWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* reason;
  };
  const Case cases[] = {
      {"a folder", [](const fs::path& file) { fs::create_directories(file); }, "directory"},
      {"too large",
       [](const fs::path& file) {
         // One byte over the limit is the smallest size that must be refused. The content is
         // blanks, but the reason expected in the log is the size and not a parse error.
         WriteFile(file, std::string(engine::Resources::kMaxTextBytes + 1, ' '));
       },
       "over the limit of"},
  };
  for (const auto& unreadable : cases) {
    SCOPED_TRACE(unreadable.what);
    TestGame game;
    fs::path working = game.dataDir() / "UserSettings/UserData.xml";
    unreadable.make(working);
    EXPECT_THROW(UserSettings::Get<UserData>(), SettingsDataNotFound);
    EXPECT_TRUE(game.log().Contains("UserData.xml: cannot be read: ")) << unreadable.what;
    EXPECT_TRUE(game.log().Contains(unreadable.reason)) << unreadable.what;
  }
}

TEST(SettingsStore, ATypeOutsideTheMapIsFiledUnderItsFullTypeName) {
  TestGame game;
  try {
    UserSettings::Get<ProbeRecord>();  // no working file, no shipped default
    ADD_FAILURE() << "Get did not fail";
  } catch (const SettingsDataNotFound& error) {
    EXPECT_STREQ(error.what(), "For type ProbeRecord data not found");
  }
  // Absent files are reported less severely than broken ones: a malformed working file logs one
  // entry at the Exception level, while a record with no file and no default logs none there.
  EXPECT_EQ(game.log().CountLevel(engine::LogLevel::Exception), 0u);

  auto probe = std::make_shared<ProbeRecord>();
  probe->value = 9;
  UserSettings::Set(probe);
  fs::path file = game.dataDir() / "UserSettings/keyhole.testing.ProbeRecord.xml";
  EXPECT_TRUE(ReadFile(file).ends_with("<Probe value=\"9\" />\n"));

  // The application store reads the ad-network keys the same way.
  EXPECT_EQ(ApplicationSettings::Store().FileName("keyhole.AdNetworkSettings"),
            "keyhole.AdNetworkSettings.xml");
  EXPECT_TRUE(ApplicationSettings::Get<AdNetworkSettings>()->AndroidAppKey.has_value());
}

TEST(SettingsStore, ANewEngineStartsWithAnEmptyCacheOnItsOwnFolder) {
  // Declared outside the block so that the old record outlives its engine. While it is alive no
  // new object can take its address, which makes the pointer comparison below meaningful.
  std::shared_ptr<UserData> earlier;
  {
    TestGame game;
    earlier = UserSettings::Get<UserData>();
    earlier->SavedLevelIndex = 3;
    UserSettings::Set(earlier);
  }
  TestGame game;
  EXPECT_NE(UserSettings::Get<UserData>().get(), earlier.get());
  EXPECT_EQ(UserSettings::Get<UserData>()->SavedLevelIndex, -1);  // seeded afresh
  EXPECT_EQ(UserSettings::Store().currentSettingsDirectory(), game.dataDir() / "UserSettings");
}

// Counts the temporary files a store makes: one per write.
class CountingCalls : public FileSystemCalls {
 public:
  int CreateUnique(char* pattern) override {
    ++writes;
    return FileSystemCalls::CreateUnique(pattern);
  }
  int writes = 0;
};

TEST(SettingsStore, ASetThatWouldChangeNothingWritesNothing) {
  testing::TempDir folder;
  const fs::path file = folder.path() / "UserData.xml";
  CountingCalls calls;
  // Each call makes a store with an empty cache on the same folder, without shipped defaults. All
  // of them share one counter, which is declared first because the stores keep a pointer to it.
  auto store = [&] {
    auto made = std::make_unique<Settings>("UserSettings", folder.path(),
                                           Settings::FileNameMap{{"keyhole.UserData", "UserData"}},
                                           nullptr);
    made->SetFileSystemCalls(&calls);
    return made;
  };
  auto writer = store();
  auto data = std::make_shared<UserData>();
  data->SavedLevelIndex = 2;
  writer->Set(data);
  writer->Set(data);  // the bytes it just wrote
  EXPECT_EQ(calls.writes, 1);
  data->SavedLevelIndex = 3;
  writer->Set(data);
  EXPECT_EQ(calls.writes, 2);

  // A store that read the file whole does not write it back unchanged.
  auto reader = store();
  // Get runs first and reads the file, so the store knows the bytes on disk before Set compares.
  // The count stays at 2.
  reader->Set(reader->Get<UserData>());
  EXPECT_EQ(calls.writes, 2);

  // A file replaced or removed behind the store's back is written again, even with the same bytes.
  const std::string bytes = ReadFile(file);
  WriteFile(folder.path() / "other", bytes);
  // The rename puts a different file with equal bytes at the path. Comparing contents alone would
  // skip this write, so the store must also notice that the file is no longer the one it knew.
  fs::rename(folder.path() / "other", file);
  reader->Set(reader->Get<UserData>());
  EXPECT_EQ(calls.writes, 3);
  fs::remove(file);
  reader->Set(reader->Get<UserData>());
  EXPECT_EQ(calls.writes, 4);
  EXPECT_EQ(ReadFile(file), bytes);
}

// Failing writes ---------------------------------------------------------------------------

// Writes half of what it is given, then reports a full disk; every later write fails at once.
class FullDiskCalls : public FileSystemCalls {
 public:
  // The first call is a short write, which is a success to the caller: of 100 bytes it reports 50.
  // The writer has to come back for the rest, and that second call gets the error.
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (full_) {
      errno = ENOSPC;
      return -1;
    }
    full_ = true;
    return FileSystemCalls::Write(fd, data, size / 2);
  }

 private:
  bool full_ = false;
};

// Fails one chosen call with an error number.
class FailingCalls : public FileSystemCalls {
 public:
  enum class Call { Fsync, Rename, Close };
  FailingCalls(Call call, int error) : call_(call), error_(error) {}
  int Fsync(int fd) override { return call_ == Call::Fsync ? Fail() : FileSystemCalls::Fsync(fd); }
  int Rename(const char* from, const char* to) override {
    return call_ == Call::Rename ? Fail() : FileSystemCalls::Rename(from, to);
  }
  int Close(int fd) override {
    // The descriptor is really closed before the failure is reported, so the test leaks none. The
    // error number is set afterwards, so the real close cannot overwrite it.
    int result = FileSystemCalls::Close(fd);
    return call_ == Call::Close ? Fail() : result;
  }

 private:
  int Fail() {
    errno = error_;
    return -1;
  }
  Call call_;
  int error_;
};

struct WriteFailureCase {
  const char* what;
  // A factory instead of an object, so that the full disk's memory of its first write starts fresh
  // when the case runs.
  std::function<std::unique_ptr<FileSystemCalls>()> calls;
  int error;
};

TEST(SettingsStore, AFailedWriteLeavesTheOldFileAndReachesTheCaller) {
  using Call = FailingCalls::Call;
  const WriteFailureCase cases[] = {
      {"full disk", [] { return std::make_unique<FullDiskCalls>(); }, ENOSPC},
      {"sync error", [] { return std::make_unique<FailingCalls>(Call::Fsync, EIO); }, EIO},
      {"late close error", [] { return std::make_unique<FailingCalls>(Call::Close, EDQUOT); },
       EDQUOT},
      {"rename refused", [] { return std::make_unique<FailingCalls>(Call::Rename, EXDEV); }, EXDEV},
  };
  for (const auto& failure : cases) {
    SCOPED_TRACE(failure.what);
    TestGame game;
    auto data = UserSettings::Get<UserData>();
    fs::path working = game.dataDir() / "UserSettings/UserData.xml";
    const std::string before = ReadFile(working);

    // The test owns these calls and the store only points to them. They must stay alive until the
    // store is given a null pointer below, which puts the ordinary calls back.
    auto calls = failure.calls();
    UserSettings::Store().SetFileSystemCalls(calls.get());
    auto changed = std::make_shared<UserData>();
    changed->CollectedItems = 5;
    try {
      UserSettings::Set(changed);
      ADD_FAILURE() << "Set did not fail";
    } catch (const SettingsWriteError& error) {
      EXPECT_EQ(error.code().value(), failure.error);
    }
    UserSettings::Store().SetFileSystemCalls(nullptr);

    EXPECT_EQ(ReadFile(working), before);
    for (const auto& entry : fs::directory_iterator(working.parent_path()))
      EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
    EXPECT_EQ(UserSettings::Get<UserData>().get(), changed.get());  // the cache took it
    // The cache already holds this very object, but its bytes never reached the file. If the
    // failed save were remembered as done, this Set would be skipped as unchanged and the old file
    // would stay.
    UserSettings::Set(changed);  // and the next write goes through
    EXPECT_TRUE(ReadFile(working).find("collecteditemscount=\"5\"") != std::string::npos);
  }
}

// A writer killed right after it opened its temporary file: nothing written, nothing cleaned up.
struct Killed {};
class KilledAfterOpenCalls : public FileSystemCalls {
 public:
  ssize_t Write(int, const void*, size_t) override { throw Killed{}; }
  // Reports success but removes nothing, so even cleanup that runs while the exception unwinds
  // leaves the temporary file behind, as a killed process would.
  int Unlink(const char*) override { return 0; }
};

// Another writer of the same file (a second game instance) starts between this writer's close
// and its rename, and is killed at once.
class InterleavedWriterCalls : public FileSystemCalls {
 public:
  int Rename(const char* from, const char* to) override {
    KilledAfterOpenCalls other;
    try {
      // The second writer aims at the same target while the first one's finished temporary file
      // waits to be renamed. With a shared temporary name it would empty that file, and the rename
      // below would then put the damaged file in place.
      ReplaceFileDurably(to, "other", other);
    } catch (const Killed&) {
    }
    return FileSystemCalls::Rename(from, to);
  }
};

TEST(SettingsStore, ASecondWriterOfTheSameFileNeverTouchesTheFirstOnesTemporaryFile) {
  testing::TempDir folder;
  fs::path file = folder.path() / "UserData.xml";
  InterleavedWriterCalls calls;
  ReplaceFileDurably(file, "<UserData />", calls);
  EXPECT_EQ(ReadFile(file), "<UserData />");
}

// Makes a folder read-only for real: without write permission, and for a privileged user
// (who ignores permissions) also immutable. Undone when the object ends.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    // Reading and listing still work, so the tests can compare the old file while creating or
    // renaming entries is refused.
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() == 0) immutable_ = SetImmutable(true);
  }
  ~ReadOnlyFolder() {
    // The flag has to go first, since the permissions of an immutable folder cannot be changed.
    // Both are undone so that the temporary data folder can be deleted afterwards.
    if (immutable_) SetImmutable(false);
    fs::permissions(folder_, fs::perms::owner_all);
  }
  // Whether writing into the folder is now refused.
  bool effective() const { return geteuid() != 0 || immutable_; }

 private:
  bool SetImmutable(bool on) {
    int fd = open(folder_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The current flags are read first so that only the immutable bit changes and the folder's
    // others survive. If reading fails, the write is skipped and the result is false, as on a file
    // system without such flags.
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    close(fd);
    return done;
  }
  fs::path folder_;
  bool immutable_ = false;
};

TEST(SettingsStore, AReadOnlyFolderRefusesTheWriteAndKeepsTheOldFile) {
  TestGame game;
  auto items = UserSettings::Get<ItemSettings>();
  fs::path folder = game.dataDir() / "UserSettings";
  const std::string before = ReadFile(folder / "CollectedItems.xml");
  {
    ReadOnlyFolder readOnly(folder);
    // A privileged user may still be unable to set the flag, for instance inside a container. The
    // skip leaves the test at once, and the destructor still restores the folder.
    if (!readOnly.effective()) GTEST_SKIP() << "cannot make a folder read-only here";
    items->AddID(4);
    try {
      UserSettings::Set(items);
      ADD_FAILURE() << "Set did not fail";
    } catch (const SettingsWriteError& error) {
      // Missing write permission gives EACCES and an immutable folder gives EPERM, so the number
      // depends on which user runs the test.
      EXPECT_TRUE(error.code().value() == EACCES || error.code().value() == EPERM) << error.what();
    }
    EXPECT_EQ(ReadFile(folder / "CollectedItems.xml"), before);
    EXPECT_TRUE(UserSettings::Get<ItemSettings>()->Contains(4));
  }
  // A data folder that cannot be created fails the seeding Get.
  {
    // The application store has not been used in this test, so its folder does not exist yet and
    // Get would have to create it inside the locked data folder.
    ReadOnlyFolder readOnly(game.dataDir());
    try {
      ApplicationSettings::Get<AppSettings>();
      ADD_FAILURE() << "Get did not fail";
    } catch (const SettingsDataNotFound& error) {
      EXPECT_STREQ(error.what(), "For type AppSettings data not found");
    }
  }
  EXPECT_FALSE(fs::exists(game.dataDir() / "ApplicationSettings"));
}

}  // namespace
}  // namespace keyhole
