// Nothing is lost, in numbers: the full runs of the reliability trials whose small versions are
// in the test suite (tests/support/power_loss.h, tests/support/trials.h). Not timed: each
// figure is a count or a ratio of what was checked.
//   power-loss prefixes of a 60-save workload replayed, and the violations found;
//   I/O fault points of a save tried, and the files lost;
//   1,000 kill trials of the game alone on its folder, 200 of four instances at once, and the
//     broken records;
//   20,000 random taps and drags over the demo's two scenes, the runs that failed, and the peak
//     resident memory after the warm-up against the warm-up's.
// A number argument scales every run (`bench_reliability 0.1` runs a tenth).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/figures.h"
#include "engine/log.h"
#include "tests/support/power_loss.h"
#include "tests/support/trials.h"

namespace {

namespace fs = std::filesystem;
using namespace keyhole;

// A scratch folder under the system's temporary folder, removed at the end.
class Scratch {
 public:
  explicit Scratch(const std::string& name)
      : path_(fs::temp_directory_path() /
              ("keyhole-bench-reliability-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

size_t Scaled(double scale, size_t count) {
  return std::max<size_t>(1, static_cast<size_t>(static_cast<double>(count) * scale));
}

}  // namespace

int main(int argc, char** argv) {
  // Other arguments (those scripts/bench passes to every program) leave the full counts.
  double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  if (!(scale > 0.0)) scale = 1.0;
  engine::log::SetConsoleEnabled(false);
  int status = 0;
  auto note = [&](bool ok, const std::string& problem) {
    if (!ok) {
      std::printf("problem: %s\n", problem.c_str());
      status = 1;
    }
  };

  {
    Scratch folder("power-loss");
    testing::ReplayResult replay =
        testing::ReplayWorkload(folder.path(), static_cast<int>(Scaled(scale, 60)));
    note(replay.violations == 0, replay.firstViolation);
    bench::PrintFigure("power_loss_prefixes_checked", static_cast<double>(replay.prefixes),
                       "prefixes", "none");
    bench::PrintFigure("power_loss_images_checked", static_cast<double>(replay.images), "images",
                       "none");
    bench::PrintFigure("power_loss_violations", static_cast<double>(replay.violations), "records",
                       "0");
  }
  {
    Scratch folder("io-faults");
    testing::FaultResult faults = testing::RunFaultPoints(folder.path());
    note(faults.filesLost == 0 && faults.silentFailures == 0, faults.firstProblem);
    bench::PrintFigure("io_fault_points_checked", static_cast<double>(faults.points), "points",
                       "none");
    bench::PrintFigure("io_fault_files_lost", static_cast<double>(faults.filesLost), "files", "0");
    bench::PrintFigure("io_fault_silent_failures", static_cast<double>(faults.silentFailures),
                       "saves", "0");
  }
  size_t brokenRecords = 0;
  for (auto [instances, rounds] : {std::pair<size_t, size_t>{1, 1000}, {4, 200}}) {
    Scratch folder("kill-" + std::to_string(instances));
    testing::KillTrialResult kills = testing::RunKillTrials(
        KEYHOLE_GAME_PROGRAM, KEYHOLE_CONTENT_DIR, folder.path() / "data", Scaled(scale, rounds),
        instances, 2027 + static_cast<unsigned>(instances));
    note(kills.brokenRecords == 0, kills.firstProblem);
    brokenRecords += kills.brokenRecords;
    const std::string name = instances == 1 ? "kill_trials" : "kill_trials_four_instances";
    bench::PrintFigure(name, static_cast<double>(kills.trials), "trials", "none");
    if (instances > 1) {
      bench::PrintFigure("kill_instances_refused_by_the_lock", static_cast<double>(kills.refused),
                         "instances", "none");
    }
  }
  bench::PrintFigure("kill_broken_records", static_cast<double>(brokenRecords), "records", "0");

  size_t taps = 0, failedRuns = 0;
  double growth = 0;
  for (const char* scene : {"StartMenu", "Showcase"}) {
    Scratch work(std::string("soak-") + scene);
    testing::SoakResult soak = testing::RunSoak(KEYHOLE_GAME_PROGRAM, KEYHOLE_CONTENT_DIR, scene,
                                                Scaled(scale, 10000), 7, work.path());
    note(soak.status == 0, std::string("the soak of ") + scene + " (seed 7) ended with status " +
                               std::to_string(soak.status));
    taps += soak.taps;
    failedRuns += soak.status == 0 ? 0 : 1;
    growth = std::max(growth, soak.GrowthPercent());
  }
  bench::PrintFigure("soak_taps", static_cast<double>(taps), "taps", "none");
  bench::PrintFigure("soak_failed_runs", static_cast<double>(failedRuns), "runs", "0");
  bench::PrintFigure("soak_peak_rss_growth_after_warm_up", growth, "%", "5");
  note(growth <= 5.0, "resident memory grew after the warm-up");
  return status;
}
