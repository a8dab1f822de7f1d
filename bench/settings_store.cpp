// The cost of one durable Set of UserData (serialise, write a temporary file, sync it, rename it
// over the old one, sync the folder), next to the same durable replace of the same bytes made
// with bare system calls (the floor), and next to the same Set without the two syncs (what
// durability costs). Repetitions of the three are interleaved at random, so that slow and fast
// phases of the disk fall on all of them alike.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/figures.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "game/settings/records.h"
#include "game/settings/settings.h"

namespace {

namespace fs = std::filesystem;
using namespace keyhole;

// A fresh data folder under the system's temporary folder, removed at the end.
class BenchFolder {
 public:
  BenchFolder() {
    path_ = fs::temp_directory_path() / ("keyhole-bench-settings-" + std::to_string(getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~BenchFolder() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

engine::EngineConfig BenchConfig(const fs::path& dataDir) {
  engine::EngineConfig config;
  config.backend = "headless";
  config.width = 320;
  config.height = 240;
  config.renderFrames = false;
  config.installPlugins = false;
  config.contentDir = KEYHOLE_CONTENT_DIR;
  config.dataDir = dataDir;
  return config;
}

// The same calls as the system's, without the syncs.
class NoSyncCalls : public FileSystemCalls {
 public:
  int Fsync(int) override { return 0; }
};

void SetUserData(benchmark::State& state, FileSystemCalls* calls) {
  BenchFolder folder;
  engine::Engine engine(BenchConfig(folder.path()));
  UserSettings::Store().SetFileSystemCalls(calls);
  auto data = UserSettings::Get<UserData>();
  for (auto _ : state) {
    data->SavedLevelIndex ^= 1;  // a real change each time, as the game writes only on changes
    UserSettings::Set(data);
  }
  UserSettings::Store().SetFileSystemCalls(nullptr);
}

void BM_SetUserData(benchmark::State& state) {
  SetUserData(state, nullptr);
}

void BM_SetUserDataWithoutSync(benchmark::State& state) {
  NoSyncCalls calls;
  SetUserData(state, &calls);
}

void Check(bool ok, benchmark::State& state, const char* what) {
  if (!ok) state.SkipWithError(what);
}

// The floor: the bytes Set writes, replaced durably with nothing but the system calls.
void BM_DurableReplaceFloor(benchmark::State& state) {
  BenchFolder folder;
  UserData data;
  std::vector<std::string> bytes;
  for (int flip = 0; flip < 2; ++flip) {
    data.SavedLevelIndex = flip;
    bytes.push_back(SerializeRecord(data));
  }
  fs::path file = folder.path() / "UserData.xml";
  size_t round = 0;
  for (auto _ : state) {
    const std::string& text = bytes[round++ & 1];
    std::string temporary = (folder.path() / "UserData.xml.tmp.XXXXXX").string();
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    Check(fd >= 0, state, "mkostemp");
    Check(write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()), state, "write");
    Check(fsync(fd) == 0, state, "fsync");
    Check(close(fd) == 0, state, "close");
    Check(rename(temporary.c_str(), file.c_str()) == 0, state, "rename");
    int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dir >= 0 && fsync(dir) == 0, state, "folder fsync");
    close(dir);
  }
}

BENCHMARK(BM_SetUserData)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_DurableReplaceFloor)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SetUserDataWithoutSync)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string minTime = "--benchmark_min_time=0.2";
  arguments.push_back(interleave.data());
  arguments.push_back(minTime.data());
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);

  bench::MedianCollector collector;
  bench::RunAll(count, arguments.data(), collector);
  double set = collector.Median("BM_SetUserData");
  double floor = collector.Median("BM_DurableReplaceFloor");
  double unsynced = collector.Median("BM_SetUserDataWithoutSync");
  bench::PrintFigure("settings_set_userdata", set, "us", "none");
  bench::PrintFigure("settings_durable_replace_floor", floor, "us", "none");
  bench::PrintFigure("settings_set_without_sync", unsynced, "us", "none");
  bench::PrintFigure("settings_set_vs_floor", floor > 0 ? set / floor : 0, "ratio", "1.2");
  bench::PrintFigure("settings_durability_cost", unsynced > 0 ? set / unsynced : 0, "ratio",
                     "none");
  return 0;
}
