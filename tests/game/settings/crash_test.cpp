// Killing the game while it saves must never leave a torn record. The test runs this program
// again as a child that saves three records in a loop, kills it with SIGKILL at a random moment,
// and checks that every record file still parses and holds exactly what one of the child's
// saves wrote, no older than what the previous round left.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/log.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"
#include "tests/support/harness.h"

extern char** environ;

namespace keyhole {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderVariable = "KEYHOLE_SETTINGS_CRASH_DIR";
constexpr const char* kReadyVariable = "KEYHOLE_SETTINGS_CRASH_READY_FD";

// The records of save number `n`. Their sizes vary with n, so a torn file cannot pass as a
// whole one.
std::shared_ptr<UserData> UserDataFor(int n) {
  auto data = std::make_shared<UserData>();
  data->SavedLevelIndex = n;
  data->CollectedItems = n;
  return data;
}

std::shared_ptr<ItemSettings> ItemsFor(int n) {
  auto items = std::make_shared<ItemSettings>();
  items->itemsCount = n;
  for (int id = 0; id < n % 40; ++id)
    items->AddID(id);
  return items;
}

std::shared_ptr<GamePacks> PacksFor(int n) {
  auto packs = std::make_shared<GamePacks>();
  auto pack = std::make_shared<GamePack>();
  pack->packName = "pack_" + std::to_string(n);
  for (int i = 0; i <= n % 25; ++i) {
    auto level = std::make_shared<GameLevel>();
    level->sceneName = "Level" + std::to_string(i + 1);
    level->currentLevelState = LevelState::Level_Open;
    pack->levelList.push_back(level);
  }
  packs->Packs.push_back(pack);
  return packs;
}

Settings StoreIn(const fs::path& folder) {
  return Settings("UserSettings", folder,
                  {{"keyhole.GamePacks", "PackConfig"},
                   {"keyhole.UserData", "UserData"},
                   {"keyhole.ItemSettings", "CollectedItems"}},
                  nullptr);
}

void SaveAll(Settings& store, int n) {
  store.Set(UserDataFor(n));
  store.Set(ItemsFor(n));
  store.Set(PacksFor(n));
}

// The save number a file holds; fails the test unless the file is exactly that save's bytes.
template <class T>
int SaveNumberIn(const fs::path& file, std::shared_ptr<T> (*recordFor)(int),
                 int (*numberOf)(const T&)) {
  std::string text = testing::ReadFile(file);
  T record;
  EXPECT_NO_THROW(ParseRecord(record, text)) << file << ":\n" << text;
  int n = numberOf(record);
  EXPECT_EQ(text, SerializeRecord(*recordFor(n))) << file;
  return n;
}

TEST(SettingsCrash, KilledWhileSavingLeavesEveryRecordWhole) {
  engine::LogCapture quiet;  // the records' trace lines
  engine::log::SetConsoleEnabled(false);
  testing::TempDir data;
  Settings parentStore = StoreIn(data.path());
  SaveAll(parentStore, 0);

  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> killDelayMicros(0, 15000);
  int lastSeen = 0;
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string folderSetting = std::string(kFolderVariable) + "=" + data.path().string();
    std::string readySetting = std::string(kReadyVariable) + "=" + std::to_string(ready[1]);
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
      environment.push_back(*entry);
    environment.push_back(folderSetting.data());
    environment.push_back(readySetting.data());
    environment.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=SettingsCrashChild.SavesInALoop";
    char* arguments[] = {program.data(), filter.data(), nullptr};

    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()),
              0);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the child did not start saving";
    close(ready[0]);
    std::this_thread::sleep_for(std::chrono::microseconds(killDelayMicros(random)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    SCOPED_TRACE("round " + std::to_string(round));
    int userData = SaveNumberIn<UserData>(data.path() / "UserData.xml", UserDataFor,
                                          [](const UserData& d) { return d.CollectedItems; });
    int items = SaveNumberIn<ItemSettings>(data.path() / "CollectedItems.xml", ItemsFor,
                                           [](const ItemSettings& d) { return d.itemsCount; });
    int packs = SaveNumberIn<GamePacks>(
        data.path() / "PackConfig.xml", PacksFor,
        [](const GamePacks& d) { return std::stoi(d.Packs.at(0)->packName.substr(5)); });
    // The records are saved in this order, so each lags the one before by at most one save.
    // The child saved a whole round past what it read before it was killed, and that stays.
    EXPECT_GT(userData, lastSeen);
    EXPECT_TRUE(items == userData || items == userData - 1) << items << " " << userData;
    EXPECT_TRUE(packs == items || packs == items - 1) << packs << " " << items;
    lastSeen = packs;
  }
  EXPECT_GT(lastSeen, 0) << "no save completed in any round";
}

// The child side: saves until killed (or for ten seconds at most, should the parent be gone).
TEST(SettingsCrashChild, SavesInALoop) {
  const char* folder = std::getenv(kFolderVariable);
  const char* readyFd = std::getenv(kReadyVariable);
  if (!folder || !readyFd) GTEST_SKIP() << "runs only as the child of SettingsCrash";
  engine::log::SetConsoleEnabled(false);
  Settings store = StoreIn(folder);
  int n = store.Get<GamePacks>()->Packs.at(0)->packName.size() > 5
              ? std::stoi(store.Get<GamePacks>()->Packs.at(0)->packName.substr(5))
              : 0;
  // Ready once a first whole save is on disk: the parent's kill then lands among later saves,
  // and every round has moved the records on however slow the disk's syncs are.
  SaveAll(store, ++n);
  int ready = std::atoi(readyFd);
  char byte = 1;
  ASSERT_EQ(write(ready, &byte, 1), 1);
  close(ready);
  auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < stop)
    SaveAll(store, ++n);
}

}  // namespace
}  // namespace keyhole
