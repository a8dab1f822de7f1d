// Trials of the real game program, shared by the tests (small counts, tests/app/trials_test.cpp)
// and the reliability benchmark (bench/reliability.cpp, the full counts and their figures):
//
// - Kill trials: instances of the game started on one data folder and killed (SIGKILL) at a
//   random moment of their start, when the game writes its user records (each round starts from
//   a user record the start must write back); then every record file
//   of the folder must parse as its record, and none that existed may be gone. With several
//   instances at once the folder lock lets one of them in.
// - Soak: a seeded random play script of taps, drags, back keys and waits over one of the
//   demo's scenes, played by the program while its resident memory is sampled; the run must end
//   with status 0 (under the sanitizer preset a report ends it otherwise) and its memory must be
//   flat after the warm-up.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/json_text.h"
#include "game/settings/font_config.h"
#include "game/settings/game_packs.h"
#include "game/settings/records.h"
#include "game/settings/settings_record.h"

extern char** environ;

namespace keyhole::testing {

// A child process of the program, its output sent to /dev/null.
class Child {
 public:
  explicit Child(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // Whether it has ended (without waiting).
  bool Ended() {
    if (done_ || pid_ <= 0) return true;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) done_ = true;
    return done_;
  }
  void Kill() {
    if (!Ended()) kill(pid_, SIGKILL);
  }
  // The exit status, or -1 when it was ended by a signal.
  int Wait() {
    if (!done_ && pid_ > 0) {
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
      done_ = true;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  bool done_ = false;
};

// Resident memory of a process in bytes (0 once it is gone).
inline size_t ResidentBytesOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

inline std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Whether a record file holds a whole record of the type its name says (files of other names
// only need to be well-formed).
inline bool RecordFileIsWhole(const std::filesystem::path& file, std::string& why) {
  static const std::map<std::string, std::function<std::unique_ptr<SettingsRecord>()>> kTypes = {
      {"UserData.xml", [] { return std::make_unique<UserData>(); }},
      {"UserPrefs.xml", [] { return std::make_unique<UserPrefs>(); }},
      {"PackConfig.xml", [] { return std::make_unique<GamePacks>(); }},
      {"CollectedItems.xml", [] { return std::make_unique<ItemSettings>(); }},
      {"AppSettings.xml", [] { return std::make_unique<AppSettings>(); }},
      {"FontConfig.xml", [] { return std::make_unique<FontConfig>(); }},
  };
  std::string text = ReadWhole(file);
  auto type = kTypes.find(file.filename().string());
  try {
    if (type != kTypes.end()) {
      ParseRecord(*type->second(), text);
    } else {
      pugi::xml_document document;
      if (!document.load_string(text.c_str())) throw SettingsFormatError("not well-formed");
    }
  } catch (const std::exception& error) {
    why =
        file.filename().string() + " (" + std::to_string(text.size()) + " bytes): " + error.what();
    return false;
  }
  return true;
}

struct KillTrialResult {
  size_t trials = 0;         // rounds of instances started and killed
  size_t instances = 0;      // processes started
  size_t refused = 0;        // instances that found the folder in use and exited with 1
  size_t brokenRecords = 0;  // record files torn, unparsable or gone after a round
  std::string firstProblem;
};

// `rounds` rounds of `instances` games started at once on `data` and killed after a random
// delay within the time one clean start takes.
inline KillTrialResult RunKillTrials(const std::string& program,
                                     const std::filesystem::path& content,
                                     const std::filesystem::path& data, size_t rounds,
                                     size_t instances, unsigned seed) {
  namespace fs = std::filesystem;
  auto arguments = [&](long frames) {
    return std::vector<std::string>{program,          "--headless",          "--content",
                                    content.string(), "--data-dir",          data.string(),
                                    "--frames",       std::to_string(frames)};
  };
  // One clean start gives the window in which a kill lands among the start's writes.
  auto begin = std::chrono::steady_clock::now();
  Child(arguments(1)).Wait();
  const auto window = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - begin);

  std::mt19937 random(seed);
  std::uniform_int_distribution<long> delay(0, window.count());
  KillTrialResult result;
  std::vector<fs::path> existing;
  for (size_t round = 0; round < rounds; ++round) {
    // The start writes the user record back; it skips a save that would change nothing, so the
    // record is given other bytes of the same meaning first (a blank line at its end), which
    // keeps a save for the kill to land in.
    if (const fs::path record = data / "UserSettings" / "UserData.xml"; fs::exists(record)) {
      std::ofstream(record, std::ios::binary | std::ios::app) << "\n";
    }
    std::vector<std::unique_ptr<Child>> children;
    for (size_t i = 0; i < instances; ++i)
      children.push_back(std::make_unique<Child>(arguments(1'000'000'000)));
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    for (auto& child : children)
      child->Kill();
    for (auto& child : children) {
      if (child->Wait() == 1) ++result.refused;
    }
    ++result.trials;
    result.instances += instances;

    auto problem = [&](const std::string& text) {
      ++result.brokenRecords;
      if (result.firstProblem.empty())
        result.firstProblem = "round " + std::to_string(round) + ": " + text;
    };
    for (const fs::path& file : existing) {
      if (!fs::exists(file)) problem(file.filename().string() + " is gone");
    }
    existing.clear();
    std::error_code error;
    for (const char* folder : {"UserSettings", "ApplicationSettings"}) {
      for (const auto& entry : fs::directory_iterator(data / folder, error)) {
        if (entry.path().extension() != ".xml") continue;  // temporary files of cut saves
        std::string why;
        if (!RecordFileIsWhole(entry.path(), why)) problem(why);
        existing.push_back(entry.path());
      }
    }
  }
  return result;
}

// The ids of a scene file's nodes that have a BoxCollider: what a drag can take hold of.
inline std::vector<std::string> DraggableIds(const std::filesystem::path& sceneFile) {
  std::vector<std::string> ids;
  simdjson::dom::parser parser;
  simdjson::dom::element top;
  std::string text = engine::content::BlankComments(ReadWhole(sceneFile));
  if (parser.parse(text).get(top) != simdjson::SUCCESS) return ids;
  std::function<void(simdjson::dom::element)> visit = [&](simdjson::dom::element node) {
    std::string_view id;
    bool collider = false;
    if (simdjson::dom::array components; node["components"].get_array().get(components) == 0) {
      for (simdjson::dom::element component : components) {
        std::string_view type;
        if (component["type"].get_string().get(type) == 0 && type == "BoxCollider") collider = true;
      }
    }
    if (node["id"].get_string().get(id) == 0 && collider) ids.emplace_back(id);
    if (simdjson::dom::array children; node["children"].get_array().get(children) == 0) {
      for (simdjson::dom::element child : children)
        visit(child);
    }
  };
  if (simdjson::dom::array nodes; top["nodes"].get_array().get(nodes) == 0) {
    for (simdjson::dom::element node : nodes)
      visit(node);
  }
  return ids;
}

// A seeded random script of `taps` player actions over a screen of width x height: taps at
// random points (most), drags of the scene's draggable nodes, back keys and short waits.
inline std::string SoakScript(size_t taps, unsigned seed, const std::vector<std::string>& draggable,
                              int width, int height) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> x(0.0f, static_cast<float>(width));
  std::uniform_real_distribution<float> y(0.0f, static_cast<float>(height));
  std::uniform_int_distribution<int> kind(0, 99);
  std::uniform_real_distribution<float> delta(-0.3f * static_cast<float>(width),
                                              0.3f * static_cast<float>(width));
  std::uniform_int_distribution<int> steps(1, 8);
  std::ostringstream script;
  script << "# soak, seed " << seed << "\n";
  for (size_t i = 0; i < taps; ++i) {
    int k = kind(random);
    if (k < 70 || draggable.empty()) {
      script << "tap " << x(random) << " " << y(random) << "\n";
    } else if (k < 90) {
      std::uniform_int_distribution<size_t> pick(0, draggable.size() - 1);
      script << "drag " << draggable[pick(random)] << " " << delta(random) << " " << delta(random)
             << " " << steps(random) << "\n";
    } else if (k < 95) {
      script << "key escape\n";
    } else {
      script << "wait " << steps(random) << "\n";
    }
  }
  return script.str();
}

struct SoakResult {
  size_t taps = 0;
  int status = -1;             // the program's exit status (-1: ended by a signal)
  size_t warmUpPeakBytes = 0;  // the highest resident memory in the first fifth of the run
  size_t laterPeakBytes = 0;   // the highest after it
  double seconds = 0;
  // Growth of the peak resident memory after the warm-up over the warm-up's, in percent.
  double GrowthPercent() const {
    return warmUpPeakBytes == 0
               ? 0.0
               : 100.0 *
                     (static_cast<double>(laterPeakBytes) - static_cast<double>(warmUpPeakBytes)) /
                     static_cast<double>(warmUpPeakBytes);
  }
};

// Plays a soak script over `scene` of `content` with the program in `work` (a scratch folder),
// sampling its resident memory every few milliseconds. The screen is small: the headless
// software canvas costs about 40 ms a frame at 1280x720 and under 3 ms at 320x180, and the soak
// is about input and game logic (the interface scales to any screen).
inline SoakResult RunSoak(const std::string& program, const std::filesystem::path& content,
                          const std::string& scene, size_t taps, unsigned seed,
                          const std::filesystem::path& work) {
  namespace fs = std::filesystem;
  constexpr int kWidth = 320, kHeight = 180;
  const fs::path script = work / ("soak-" + scene + ".play");
  {
    std::ofstream out(script);
    out << SoakScript(taps, seed, DraggableIds(content / "Scenes" / (scene + ".json")), kWidth,
                      kHeight);
  }
  SoakResult result;
  result.taps = taps;
  std::vector<std::pair<double, size_t>> samples;
  auto begin = std::chrono::steady_clock::now();
  Child child({program, "--headless", "--content", content.string(), "--data-dir",
               (work / ("data-" + scene)).string(), "--scene", scene, "--screen",
               std::to_string(kWidth) + "x" + std::to_string(kHeight), "--script",
               script.string()});
  while (!child.Ended()) {
    size_t bytes = ResidentBytesOf(child.pid());
    double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (bytes > 0) samples.emplace_back(at, bytes);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  result.status = child.Wait();
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  for (const auto& [at, bytes] : samples) {
    size_t& peak = at < result.seconds / 5 ? result.warmUpPeakBytes : result.laterPeakBytes;
    peak = std::max(peak, bytes);
  }
  return result;
}

}  // namespace keyhole::testing
