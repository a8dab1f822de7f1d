#include "app/play_script.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/camera.h"
#include "engine/content/json_text.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "toolkit/event_camera.h"

namespace keyhole::app {
namespace {

constexpr size_t kMaxScriptBytes = 1024 * 1024;
constexpr int kMaxFrames = 1000000;

std::string_view Trim(std::string_view s) {
  size_t begin = s.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  size_t end = s.find_last_not_of(" \t\r");
  return s.substr(begin, end - begin + 1);
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < s.size()) {
    size_t begin = s.find_first_not_of(" \t\r", i);
    if (begin == std::string_view::npos) break;
    size_t end = s.find_first_of(" \t\r", begin);
    if (end == std::string_view::npos) end = s.size();
    words.push_back(s.substr(begin, end - begin));
    i = end;
  }
  return words;
}

// A trailing comment starts at a '#' that follows a blank.
std::string_view StripTrailingComment(std::string_view s) {
  for (size_t i = 1; i < s.size(); ++i) {
    if (s[i] == '#' && (s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
  }
  return s;
}

bool ParseFloat(std::string_view word, float& out) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(out);
}

bool ParseInt(std::string_view word, int& out, int min, int max) {
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size() && out >= min && out <= max;
}

// Reads one step; returns the problem, or an empty string.
std::string ParseStep(std::string_view line, PlayStep& step) {
  std::string_view body = Trim(line);
  size_t space = body.find_first_of(" \t");
  std::string_view verb = body.substr(0, space);
  std::string_view rest = space == std::string_view::npos ? "" : Trim(body.substr(space));

  if (verb == "expect") {
    if (rest.empty()) return "expect needs the text of a log line";
    step.kind = PlayStep::Kind::Expect;
    step.text = std::string(rest);
    return {};
  }
  std::vector<std::string_view> args = Words(StripTrailingComment(rest));
  if (verb == "tap") {
    if (args.size() == 1) {
      step.kind = PlayStep::Kind::TapNode;
      step.text = std::string(args[0]);
      return {};
    }
    if (args.size() == 2 && ParseFloat(args[0], step.point.x) &&
        ParseFloat(args[1], step.point.y)) {
      step.kind = PlayStep::Kind::TapPoint;
      return {};
    }
    return "tap takes a node id, or a screen point X Y";
  }
  if (verb == "drag") {
    step.kind = PlayStep::Kind::Drag;
    step.count = 5;
    if ((args.size() == 3 || args.size() == 4) && ParseFloat(args[1], step.delta.x) &&
        ParseFloat(args[2], step.delta.y) &&
        (args.size() == 3 || ParseInt(args[3], step.count, 1, 10000))) {
      step.text = std::string(args[0]);
      return {};
    }
    return "drag takes a node id, DX DY in pixels and optionally STEPS (1 to 10000)";
  }
  if (verb == "key") {
    step.kind = PlayStep::Kind::Key;
    if (args.size() == 1 && args[0] == "escape") {
      step.key = engine::KeyCode::Escape;
      return {};
    }
    if (args.size() == 1 && args[0] == "space") {
      step.key = engine::KeyCode::Space;
      return {};
    }
    return "key takes escape or space";
  }
  if (verb == "wait") {
    step.kind = PlayStep::Kind::Wait;
    if (args.size() == 1 && ParseInt(args[0], step.count, 0, kMaxFrames)) return {};
    return fmt::format("wait takes a number of frames (0 to {})", kMaxFrames);
  }
  if (verb == "screenshot") {
    step.kind = PlayStep::Kind::Screenshot;
    if (args.size() == 1) {
      step.text = std::string(args[0]);
      return {};
    }
    return "screenshot takes one file name";
  }
  return fmt::format("unknown step '{}' (steps: tap, drag, key, wait, screenshot, expect)", verb);
}

// --- Node ids of the scene file -------------------------------------------------------------

using NamePath = std::vector<std::string>;

void CollectIds(simdjson::dom::array nodes, NamePath& path, std::map<std::string, NamePath>& ids) {
  for (simdjson::dom::element entry : nodes) {
    if (!entry.is_object()) continue;
    std::string_view id, name;
    if (auto v = entry["id"]; v.error() == simdjson::SUCCESS && v.is_string()) {
      id = v.get_string().value_unsafe();
    }
    if (auto v = entry["name"]; v.error() == simdjson::SUCCESS && v.is_string()) {
      name = v.get_string().value_unsafe();
    } else if (entry["template"].error() != simdjson::SUCCESS) {
      name = id.empty() ? std::string_view("Node") : id;
    }
    // A template instance without its own name takes the template's: known only once loaded.
    if (name.empty()) continue;
    path.emplace_back(name);
    if (!id.empty()) ids.emplace(std::string(id), path);
    if (auto children = entry["children"];
        children.error() == simdjson::SUCCESS && children.is_array()) {
      CollectIds(children.get_array().value_unsafe(), path, ids);
    }
    path.pop_back();
  }
}

std::map<std::string, NamePath> ReadSceneIds(const std::filesystem::path& sceneFile) {
  std::map<std::string, NamePath> ids;
  if (sceneFile.empty()) return ids;
  std::ifstream in(sceneFile, std::ios::binary);
  if (!in) return ids;
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::string text = buffer.str();
  if (engine::content::MayHaveComments(text)) text = engine::content::BlankComments(text);
  simdjson::dom::parser parser;
  simdjson::dom::element top;
  if (parser.parse(text).get(top) != simdjson::SUCCESS) return ids;
  simdjson::dom::array nodes;
  if (top["nodes"].get_array().get(nodes) != simdjson::SUCCESS) return ids;
  NamePath path;
  CollectIds(nodes, path, ids);
  return ids;
}

// --- Playing --------------------------------------------------------------------------------

class Player {
 public:
  Player(engine::Engine& engine, const PlayScript& script, engine::LogCapture& log,
         const std::filesystem::path& sceneFile)
      : engine_(engine), script_(script), log_(log), ids_(ReadSceneIds(sceneFile)) {}

  int Play() {
    for (const PlayStep& step : script_.steps) {
      int status = PlayOne(step);
      if (status != kScriptPassed) return status;
    }
    return kScriptPassed;
  }

 private:
  int PlayOne(const PlayStep& step) {
    switch (step.kind) {
      case PlayStep::Kind::TapPoint:
        Tap(step.point);
        return kScriptPassed;
      case PlayStep::Kind::TapNode: {
        auto point = NodePoint(step);
        if (!point) return kScriptError;
        Tap(*point);
        return kScriptPassed;
      }
      case PlayStep::Kind::Drag: {
        auto point = NodePoint(step);
        if (!point) return kScriptError;
        Drag(*point, *point + step.delta, step.count);
        return kScriptPassed;
      }
      case PlayStep::Kind::Key:
        Inject({engine::InputEvent::Type::KeyDown, 0, {}, step.key});
        engine_.Step();
        Inject({engine::InputEvent::Type::KeyUp, 0, {}, step.key});
        engine_.Step();
        return kScriptPassed;
      case PlayStep::Kind::Wait:
        for (int i = 0; i < step.count; ++i)
          engine_.Step();
        return kScriptPassed;
      case PlayStep::Kind::Screenshot:
        if (!engine_.SaveScreenshot(step.text)) {
          Fail(step, fmt::format("cannot write the screenshot '{}'", step.text));
          return kScriptError;
        }
        engine::log::Info("Screenshot written to {}", step.text);
        return kScriptPassed;
      case PlayStep::Kind::Expect:
        if (log_.Contains(step.text)) return kScriptPassed;
        Fail(step, fmt::format("expected a log line containing '{}'; none was written", step.text));
        return kScriptExpectationFailed;
    }
    return kScriptError;
  }

  void Fail(const PlayStep& step, const std::string& problem) {
    std::string message = fmt::format("{}:{}: {}", script_.file, step.line, problem);
    engine::log::Error(message);
    std::fprintf(stderr, "%s\n", message.c_str());
  }

  engine::Node* FindNode(const std::string& id) const {
    engine::Scene* scene = engine_.scenes().activeScene();
    if (auto it = ids_.find(id); it != ids_.end() && scene) {
      const NamePath& path = it->second;
      for (const auto& root : scene->roots()) {
        if (root->name() != path[0]) continue;
        engine::Node* node = root.get();
        for (size_t i = 1; node && i < path.size(); ++i)
          node = node->Find(path[i]);
        if (node) return node;
      }
    }
    return engine_.scenes().FindNode(id);
  }

  // The screen point of the centre of the node's collider (or widget), through the event camera
  // that sees its layer.
  std::optional<glm::vec2> NodePoint(const PlayStep& step) {
    engine::Node* node = FindNode(step.text);
    if (!node) {
      Fail(step, fmt::format("no node '{}' in the scene (a node id of the scene file, or a node "
                             "name)",
                             step.text));
      return std::nullopt;
    }
    toolkit::EventCamera* camera = toolkit::EventCamera::FindCameraForLayer(node->layer());
    if (!camera || !camera->sceneCamera()) {
      Fail(step, fmt::format("node '{}' is on a layer that no event camera sees", step.text));
      return std::nullopt;
    }
    if (auto* box = node->GetComponent<engine::BoxCollider>()) {
      glm::vec3 world = node->transform().TransformPoint(box->center());
      return glm::vec2(camera->sceneCamera()->WorldToScreenPoint(world));
    }
    return toolkit::EventCamera::ScreenPointOf(*node);
  }

  void Inject(engine::InputEvent event) { engine_.backend().Inject(event); }

  void Tap(glm::vec2 point) {
    Inject({engine::InputEvent::Type::PointerDown, 0, point});
    engine_.Step();
    Inject({engine::InputEvent::Type::PointerUp, 0, point});
    engine_.Step();
  }

  void Drag(glm::vec2 from, glm::vec2 to, int steps) {
    Inject({engine::InputEvent::Type::PointerDown, 0, from});
    engine_.Step();
    for (int i = 1; i <= steps; ++i) {
      Inject({engine::InputEvent::Type::PointerMove, 0,
              from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps))});
      engine_.Step();
    }
    Inject({engine::InputEvent::Type::PointerUp, 0, to});
    engine_.Step();
  }

  engine::Engine& engine_;
  const PlayScript& script_;
  engine::LogCapture& log_;
  std::map<std::string, NamePath> ids_;
};

}  // namespace

std::optional<PlayScript> ParsePlayScript(std::string_view text, const std::string& file,
                                          std::vector<std::string>& problems) {
  PlayScript script;
  script.file = file;
  size_t before = problems.size();
  int number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    ++number;
    std::string_view body = Trim(line);
    if (body.empty() || body[0] == '#') {
      if (end == text.size()) break;
      continue;
    }
    PlayStep step;
    step.line = number;
    std::string problem = ParseStep(body, step);
    if (!problem.empty()) {
      problems.push_back(fmt::format("{}:{}: {}", file, number, problem));
    } else {
      script.steps.push_back(std::move(step));
    }
    if (end == text.size()) break;
  }
  if (problems.size() != before) return std::nullopt;
  return script;
}

std::optional<PlayScript> LoadPlayScript(const std::filesystem::path& file,
                                         std::vector<std::string>& problems) {
  std::error_code error;
  auto size = std::filesystem::file_size(file, error);
  if (error) {
    problems.push_back(
        fmt::format("{}: cannot read the script: {}", file.string(), error.message()));
    return std::nullopt;
  }
  if (size > kMaxScriptBytes) {
    problems.push_back(
        fmt::format("{}: the script is larger than {} bytes", file.string(), kMaxScriptBytes));
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return ParsePlayScript(buffer.str(), file.string(), problems);
}

int PlayScriptSteps(engine::Engine& engine, const PlayScript& script, engine::LogCapture& log,
                    const std::filesystem::path& sceneFile) {
  return Player(engine, script, log, sceneFile).Play();
}

}  // namespace keyhole::app
