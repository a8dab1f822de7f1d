// `keyhole art DIR`: builds a content folder's sprites from its SVG sources. Every
// DIR/Art/<name>.svg becomes DIR/Resources/Sprites/<name>.png at the size the SVG declares, so the
// folder carries the PNGs the game reads and can be copied anywhere. The SVG is rendered by
// rsvg-convert (librsvg2-bin), run without a shell with the file's absolute path; its PNG must
// decode under the game's image limits before it replaces the old sprite, which is written whole
// or not at all. Exit status: 0 every sprite built, 1 some failed, 2 usage errors.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/tool.h"
#include "engine/file_write.h"
#include "engine/image.h"
#include "engine/resources.h"

extern char** environ;

namespace keyhole::app {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRenderer = "rsvg-convert";

// The PNG that rsvg-convert writes for `svg`, or none with `error` set.
std::optional<std::string> RenderSvg(const fs::path& svg, std::string& error) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  std::string file = fs::absolute(svg).string();  // absolute, so never read as an option
  std::string program = kRenderer;
  std::string format = "--format=png";
  std::vector<char*> argv = {program.data(), format.data(), file.data(), nullptr};
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, kRenderer, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    error = std::string("cannot run ") + kRenderer +
            " (package librsvg2-bin): " + std::strerror(spawned);
    return std::nullopt;
  }
  std::string png;
  bool tooLarge = false;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (png.size() + static_cast<size_t>(n) > engine::Image::kMaxEncodedBytes) {
      tooLarge = true;
      ::kill(pid, SIGKILL);
      break;
    }
    png.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (tooLarge) {
    error = "the rendered sprite is over " +
            std::to_string(engine::Image::kMaxEncodedBytes / (1024 * 1024)) + " MiB";
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = std::string(kRenderer) + " could not render it" +
            (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                               : std::string(" (it was stopped by a signal)"));
    return std::nullopt;
  }
  return png;
}

std::vector<fs::path> SvgSources(const fs::path& art) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(art, ec)) return files;
  for (const auto& entry : fs::directory_iterator(art, ec)) {
    if (entry.is_regular_file(ec) && entry.path().extension() == ".svg")
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string artFolder;

int RunArt() {
  std::error_code ec;
  const fs::path root = artFolder;
  if (!fs::is_directory(root, ec)) {
    std::fprintf(stderr, "art: '%s' is not a folder\n", artFolder.c_str());
    return 2;
  }
  const fs::path sprites = root / "Resources" / "Sprites";
  int built = 0;
  int failed = 0;
  for (const fs::path& svg : SvgSources(root / "Art")) {
    const std::string name = svg.stem().string();
    const std::string label = "Art/" + svg.filename().string();
    auto fail = [&](const std::string& why) {
      std::printf("%s: %s\n", label.c_str(), why.c_str());
      ++failed;
    };
    // The sprite's name is what content writes, so it must be a plain one.
    if (!engine::IsSafeRelativePath(name) || name.find('/') != std::string::npos) {
      fail("the file name cannot name a sprite");
      continue;
    }
    std::string error;
    std::optional<std::string> png = RenderSvg(svg, error);
    if (!png) {
      fail(error);
      continue;
    }
    const std::string& bytes = *png;
    std::optional<engine::Image> image = engine::Image::Decode(bytes.data(), bytes.size(), label);
    if (!image) {
      fail("the rendered sprite is not an image the game accepts (at most " +
           std::to_string(engine::Image::kMaxSide) + " pixels a side)");
      continue;
    }
    fs::create_directories(sprites, ec);
    if (!engine::WriteWholeFile(sprites / (name + ".png"), bytes, error)) {
      fail(error);
      continue;
    }
    std::printf("%s -> Resources/Sprites/%s.png (%dx%d)\n", label.c_str(), name.c_str(),
                image->width(), image->height());
    ++built;
  }
  std::printf("%d sprite%s built, %d failed\n", built, built == 1 ? "" : "s", failed);
  return failed == 0 ? 0 : 1;
}

const bool kRegistered = RegisterTool(
    {"art", "Build a content folder's sprites: Art/*.svg to Resources/Sprites/*.png",
     [](CLI::App& sub) {
       sub.add_option("dir", artFolder, "The content folder (with Art/ and Resources/)")
           ->required();
     },
     [] { return RunArt(); }});

}  // namespace
}  // namespace keyhole::app
