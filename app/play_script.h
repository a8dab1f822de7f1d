// Play scripts: what a player does, as text, played against a running game.
//
// One step a line ('#' starts a comment):
//   tap ID                  tap the centre of the collider of the node with this id (or name);
//                           PLACED/INNER names a node inside a placed template
//   tap X Y                 tap a screen point (pixels, origin bottom left)
//   drag ID DX DY [STEPS]   press on the node, move by DX, DY pixels over STEPS frames, release
//   drag ID by DX DY [STEPS]  the same in the node's scene units, after a first move just past
//                           the drag threshold: a piece that follows the finger moves by DX, DY
//   key escape|space        press and release a key
//   wait N                  run N frames
//   screenshot FILE         write the last frame as PNG
//   expect TEXT             a log line containing TEXT must have been written by now
// A script that cannot be read is reported with its line numbers (exit status 2); a failed
// expectation ends the run with status 1. docs/play-scripts.md is the guide for level authors.
#pragma once

#include <glm/glm.hpp>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.h"

namespace keyhole::engine {
class Engine;
class LogCapture;
class Node;
}  // namespace keyhole::engine

namespace keyhole::app {

struct PlayStep {
  enum class Kind { TapNode, TapPoint, Drag, DragBy, Key, Wait, Screenshot, Expect };
  Kind kind = Kind::Wait;
  int line = 0;
  std::string text;  // node id, file name or expected text
  glm::vec2 point{0.0f};
  glm::vec2 delta{0.0f};
  int count = 0;  // frames to wait, drag steps; keys: 0 press and release, 1 press, 2 release
  engine::KeyCode key = engine::KeyCode::Escape;
};

struct PlayScript {
  std::string file;  // as named in messages
  std::vector<PlayStep> steps;
};

// Reads a script. On failure returns nullopt with one "FILE:LINE: problem" line per problem.
std::optional<PlayScript> ParsePlayScript(std::string_view text, const std::string& file,
                                          std::vector<std::string>& problems);
std::optional<PlayScript> LoadPlayScript(const std::filesystem::path& file,
                                         std::vector<std::string>& problems);

// Script text as a message shows it: valid UTF-8 as it is, control characters and bytes that are
// not UTF-8 as \xNN, cut after 60 characters ("..." follows), so a file that is not a script
// cannot reach the terminal raw.
std::string EchoScriptText(std::string_view text);

// The node ids a script can name in the engine's active scene: those of its content file and,
// through their placing node, of the templates it places ("tile1/caption"). Read once.
class SceneIds {
 public:
  explicit SceneIds(engine::Engine& engine);
  // The node `tap ID` taps: by id, else the first active node of that name; nullptr if none.
  engine::Node* Find(const std::string& id) const;
  // The ids, sorted.
  std::vector<std::string> Ids() const;

 private:
  engine::Engine& engine_;
  std::map<std::string, std::vector<std::string>> paths_;  // id -> node names from the root
};

// Exit statuses of a played script.
inline constexpr int kScriptPassed = 0;
inline constexpr int kScriptExpectationFailed = 1;
// The run itself failed (a screenshot that could not be written), as `--screenshot` does.
inline constexpr int kScriptRunFailed = 1;
inline constexpr int kScriptError = 2;

// Plays the steps against the running engine's active scene. `log` has captured every line
// since the game started. Node ids are those of the active scene's content file (read again when
// another scene becomes active), including ids inside the templates it places ("tile1/caption").
int PlayScriptSteps(engine::Engine& engine, const PlayScript& script, engine::LogCapture& log);

}  // namespace keyhole::app
