// Shared by the benchmark programs: runs the registered Google Benchmarks with repetitions,
// keeps each benchmark's median, and prints the figure lines that end every program's output:
//   figure: <name> = <value> <unit> (target <= <value>)
#pragma once

#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "engine/log.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace keyhole::bench {

class MedianCollector : public benchmark::ConsoleReporter {
 public:
  // No colour codes: the figure lines that follow must start at the beginning of a line.
  MedianCollector() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Median real time per iteration of a benchmark, in the benchmark's time unit; 0 if missing.
  double Median(const std::string& name) const {
    auto it = medians_.find(name);
    return it == medians_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> medians_;
};

// Runs all registered benchmarks (with the console log silenced, so that log lines do not mix
// with the results) and fills the collector with their medians.
inline void RunAll(int argc, char** argv, MedianCollector& collector) {
  engine::log::SetConsoleEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();
}

inline void PrintFigure(const std::string& name, double value, const std::string& unit,
                        const std::string& target) {
  // Counts print whole ("20000 taps", not "2e+04"); measures keep three significant digits.
  const bool count = value == std::floor(value) && std::abs(value) < 1e15;
  std::printf(
      count ? "figure: %s = %.0f %s (target <= %s)\n" : "figure: %s = %.3g %s (target <= %s)\n",
      name.c_str(), value, unit.c_str(), target.c_str());
}

// A headless game of the demo's screen size that draws nothing, on `content`, with a data folder
// of the benchmark's own (`name`) in the temporary folder.
inline engine::EngineConfig HeadlessGameConfig(const std::string& name,
                                               std::filesystem::path content) {
  engine::EngineConfig config;
  config.backend = "headless";
  config.width = 1280;
  config.height = 720;
  config.renderFrames = false;
  config.contentDir = std::move(content);
  config.dataDir = std::filesystem::temp_directory_path() / ("keyhole-bench-" + name);
  return config;
}

}  // namespace keyhole::bench
