#include "app/play_script.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "engine/camera.h"
#include "engine/content/json_text.h"
#include "engine/content/loader.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "toolkit/event_camera.h"
#include "toolkit/touch_dispatcher.h"

namespace keyhole::app {
namespace {

// Problems listed at most (the listing of a script's problems stops at the same count).
constexpr size_t kMaxProblems = 10;

// --- Node ids of the scene file -------------------------------------------------------------

// The node names from a scene root down to a node.
using NamePath = std::vector<std::string>;

// A missing member, one that is not a string and an empty string all give an empty view. The view
// points into the parser's document and must be copied if it is to outlive it.
std::string_view StringMember(simdjson::dom::element entry, const char* key) {
  std::string_view out;
  if (auto v = entry[key]; v.error() == simdjson::SUCCESS && v.is_string()) {
    out = v.get_string().value_unsafe();
  }
  return out;
}

// The first node of a file's "nodes" list (a template's root), when it is an object.
std::optional<simdjson::dom::element> FirstNode(simdjson::dom::element top) {
  simdjson::dom::array nodes;
  simdjson::dom::element first;
  if (top["nodes"].get_array().get(nodes) != simdjson::SUCCESS || nodes.size() == 0 ||
      nodes.at(0).get(first) != simdjson::SUCCESS || !first.is_object()) {
    return std::nullopt;
  }
  return first;
}

// The ids of a scene file, and inside every template it places ("tile1/caption"), each with the
// name path of its node as the loader builds it. Template files are read from the content
// folder; a template that cannot be read simply adds no ids.
class IdReader {
 public:
  explicit IdReader(std::filesystem::path contentRoot) : contentRoot_(std::move(contentRoot)) {}

  // Every string "id" and "name" of a file's objects, at any depth.
  void CollectNames(const std::filesystem::path& file, std::set<std::string, std::less<>>& names) {
    simdjson::dom::parser parser;
    simdjson::dom::element top;
    if (Parse(file, parser, top)) CollectNames(top, names, 0);
  }

  std::map<std::string, NamePath> ReadScene(const std::filesystem::path& sceneFile) {
    std::map<std::string, NamePath> ids;
    // The elements live in this parser only for the length of the call; the map holds copies of
    // ids and names, so it can be returned.
    simdjson::dom::parser parser;
    simdjson::dom::element top;
    if (!Parse(sceneFile, parser, top)) return ids;
    NamePath path;
    Nodes(top, "nodes", "", {}, path, ids);
    return ids;
  }

 private:
  static void CollectNames(simdjson::dom::element value, std::set<std::string, std::less<>>& names,
                           int depth) {
    if (depth > kMaxNesting) return;
    if (value.is_array()) {
      for (simdjson::dom::element item : value.get_array())
        CollectNames(item, names, depth + 1);
    } else if (value.is_object()) {
      for (auto [key, item] : value.get_object()) {
        if ((key == "id" || key == "name") && item.is_string()) {
          names.emplace(item.get_string().value_unsafe());
        } else {
          CollectNames(item, names, depth + 1);
        }
      }
    }
  }

  // What a placing node's "overrides" give a node inside its template, by inner id: a new name
  // and children of its own, whose ids belong to the placing file (as the loader reads them).
  struct Override {
    std::string_view name;
    std::optional<simdjson::dom::element> body;
    std::string prefix;  // the placing file's prefix, for the override's children
  };
  using Renames = std::map<std::string, Override, std::less<>>;

  static bool Parse(const std::filesystem::path& file, simdjson::dom::parser& parser,
                    simdjson::dom::element& top) {
    std::error_code error;
    if (file.empty() || std::filesystem::file_size(file, error) > kMaxContentFileBytes || error) {
      return false;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    // simdjson reads strict JSON and would reject a file with comments. The elements refer to the
    // parser's own buffers, so `text` may go away on return while `top` stays usable.
    if (engine::content::MayHaveComments(text)) text = engine::content::BlankComments(text);
    return parser.parse(text).get(top) == simdjson::SUCCESS;
  }

  // The node entries of the list `key` of `owner` ("nodes" of a file, "children" of a node).
  void Nodes(simdjson::dom::element owner, const char* key, const std::string& prefix,
             const Renames& renames, NamePath& path, std::map<std::string, NamePath>& ids) {
    simdjson::dom::array nodes;
    // A missing or mistyped list counts as empty, which is also how a node without children ends
    // the recursion.
    if (owner[key].get_array().get(nodes) != simdjson::SUCCESS) return;
    for (simdjson::dom::element entry : nodes) {
      if (entry.is_object()) Node(entry, prefix, renames, path, ids);
    }
  }

  void Node(simdjson::dom::element entry, const std::string& prefix, const Renames& renames,
            NamePath& path, std::map<std::string, NamePath>& ids) {
    std::string_view id = StringMember(entry, "id");
    std::string_view name = StringMember(entry, "name");
    const Override* override = nullptr;
    if (auto found = renames.find(id); !id.empty() && found != renames.end()) {
      override = &found->second;
      if (!override->name.empty()) name = override->name;
    }
    std::string_view templatePath = StringMember(entry, "template");
    if (!templatePath.empty()) {
      PlaceTemplate(entry, std::string(templatePath), id, name, prefix, path, ids);
      return;
    }
    if (name.empty()) name = id.empty() ? std::string_view("Node") : id;
    path.emplace_back(name);
    if (!id.empty()) ids.emplace(prefix + std::string(id), path);
    Nodes(entry, "children", prefix, renames, path, ids);
    if (override && override->body)
      Nodes(*override->body, "children", override->prefix, {}, path, ids);
    path.pop_back();
  }

  // A placed template: its root takes the placing node's name (else its own), its ids are
  // reached through the placing node's id, and the placing node's children join the root.
  void PlaceTemplate(simdjson::dom::element entry, const std::string& templatePath,
                     std::string_view id, std::string_view name, const std::string& prefix,
                     NamePath& path, std::map<std::string, NamePath>& ids) {
    simdjson::dom::parser parser;  // per file: the elements below point into it
    simdjson::dom::element top;
    auto file = engine::content::TemplateFilePath(contentRoot_, templatePath);
    bool readable = file && stack_.size() < kMaxTemplateDepth &&
                    std::find(stack_.begin(), stack_.end(), templatePath) == stack_.end() &&
                    Parse(*file, parser, top);
    std::optional<simdjson::dom::element> root = readable ? FirstNode(top) : std::nullopt;
    if (name.empty() && root) name = StringMember(*root, "name");
    if (name.empty() && root) name = StringMember(*root, "id");
    if (name.empty()) return;  // nothing to find the instance by
    path.emplace_back(name);
    if (!id.empty()) ids.emplace(prefix + std::string(id), path);
    if (root && !id.empty()) {
      Renames inner;
      if (simdjson::dom::object overrides; entry["overrides"].get_object().get(overrides) == 0) {
        for (auto [innerId, body] : overrides) {
          if (body.is_object())
            inner.emplace(innerId, Override{StringMember(body, "name"), body, prefix});
        }
      }
      std::string innerPrefix = prefix + std::string(id) + "/";
      std::string_view rootId = StringMember(*root, "id");
      if (!rootId.empty()) ids.emplace(innerPrefix + std::string(rootId), path);
      stack_.push_back(templatePath);
      Nodes(*root, "children", innerPrefix, inner, path, ids);
      stack_.pop_back();
      // Children that the overrides give the template's root itself.
      if (auto self = inner.find(rootId); !rootId.empty() && self != inner.end()) {
        Nodes(*self->second.body, "children", prefix, {}, path, ids);
      }
    }
    Nodes(entry, "children", prefix, {}, path, ids);
    path.pop_back();
  }

  static constexpr size_t kMaxTemplateDepth = 16;
  static constexpr int kMaxNesting = 256;
  static constexpr uintmax_t kMaxContentFileBytes = 64u * 1024 * 1024;
  std::filesystem::path contentRoot_;
  std::vector<std::string> stack_;
};

// --- Playing --------------------------------------------------------------------------------

class Player {
 public:
  Player(engine::Engine& engine, const PlayScript& script, engine::LogCapture& log)
      : engine_(engine), script_(script), log_(log) {}

  int Play() {
    if (int status = CheckNodesExist(); status != kScriptPassed) return status;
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
      case PlayStep::Kind::DragBy: {
        auto point = NodePoint(step);
        if (!point) return kScriptError;
        DragBy(*point, ScreenSpan(*FindNode(step.text), step.delta), step.count);
        return kScriptPassed;
      }
      case PlayStep::Kind::Key:
        if (step.count != 2) {
          Inject({engine::InputEvent::Type::KeyDown, 0, {}, step.key});
          engine_.Step();
        }
        if (step.count != 1) {
          Inject({engine::InputEvent::Type::KeyUp, 0, {}, step.key});
          engine_.Step();
        }
        return kScriptPassed;
      case PlayStep::Kind::Wait:
        for (int i = 0; i < step.count; ++i)
          engine_.Step();
        return kScriptPassed;
      case PlayStep::Kind::Screenshot:
        if (!engine_.SaveScreenshot(step.text)) {
          Fail(step, fmt::format("cannot write the screenshot '{}'", EchoScriptText(step.text)));
          return kScriptRunFailed;
        }
        engine::log::Info("Screenshot written to {}", step.text);
        return kScriptPassed;
      case PlayStep::Kind::Expect:
        if (log_.Contains(step.text)) return kScriptPassed;
        Fail(step, fmt::format("expected a log line containing '{}'; none was written",
                               EchoScriptText(step.text)));
        return kScriptExpectationFailed;
    }
    return kScriptError;
  }

  // Before the first step: every node a step names must be one that some file of the content
  // names (an id of a scene, with the ids inside the templates it places, or any node's id or
  // name in a scene or template file) or a node of the running scene. Whether it is in the scene
  // that is active when the step plays is known only then; a name no file has can never be found,
  // so those are all reported now, at most kMaxProblems of them.
  int CheckNodesExist() {
    std::set<std::string, std::less<>> known = ContentNames();
    if (engine::Scene* scene = engine_.scenes().activeScene()) {
      scene->VisitNodes(true, [&](const engine::Node& node) {
        known.insert(node.name());
        return true;
      });
    }
    size_t missing = 0;
    for (const PlayStep& step : script_.steps) {
      if (step.kind != PlayStep::Kind::TapNode && step.kind != PlayStep::Kind::Drag &&
          step.kind != PlayStep::Kind::DragBy)
        continue;
      if (known.count(step.text)) continue;
      if (++missing > kMaxProblems) continue;
      Fail(step, fmt::format("no node '{}' in any scene or template of the content (a node id of "
                             "a scene file, or a node name)",
                             EchoScriptText(step.text)));
    }
    if (missing > kMaxProblems) {
      std::string message = fmt::format("{}: {} more steps name nodes that do not exist",
                                        script_.file, missing - kMaxProblems);
      engine::log::Error(message);
      std::fprintf(stderr, "%s\n", message.c_str());
    }
    return missing == 0 ? kScriptPassed : kScriptError;
  }

  std::set<std::string, std::less<>> ContentNames() {
    std::set<std::string, std::less<>> names;
    const std::filesystem::path& root = engine_.resources().contentRoot();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->path().extension() == ".json" && it->is_regular_file(error))
        files.push_back(it->path());
    }
    IdReader reader(root);
    for (const std::filesystem::path& file : files) {
      reader.CollectNames(file, names);
      if (file.parent_path().filename() == "Scenes") {
        for (const auto& [id, path] : reader.ReadScene(file))
          names.insert(id);
      }
    }
    return names;
  }

  void Fail(const PlayStep& step, const std::string& problem) {
    std::string message = fmt::format("{}:{}: {}", script_.file, step.line, problem);
    engine::log::Error(message);
    std::fprintf(stderr, "%s\n", message.c_str());
  }

  // The ids of the active scene's file, read again whenever another scene became active (a
  // walkthrough crosses scenes; a reload of the same scene keeps its ids).
  engine::Node* FindNode(const std::string& id) {
    const std::string& name = engine_.scenes().activeSceneName();
    if (!ids_ || idsScene_ != name) {
      idsScene_ = name;
      ids_ = std::make_unique<SceneIds>(engine_);
    }
    return ids_->Find(id);
  }

  // Where a tap on the node lands (the dispatcher's rule: toolkit::ScreenPointOf).
  std::optional<glm::vec2> NodePoint(const PlayStep& step) {
    engine::Node* node = FindNode(step.text);
    if (!node) {
      Fail(step, fmt::format("no node '{}' in the scene (a node id of the scene file, or a node "
                             "name)",
                             EchoScriptText(step.text)));
      return std::nullopt;
    }
    std::optional<glm::vec2> point = toolkit::ScreenPointOf(*node);
    if (!point) {
      Fail(step, fmt::format("node '{}' is on a layer that no event camera sees",
                             EchoScriptText(step.text)));
    }
    return point;
  }

  void Inject(engine::InputEvent event) { engine_.backend().Inject(event); }

  // Down and up are injected a frame apart, so a tap takes two frames.
  void Tap(glm::vec2 point) {
    Inject({engine::InputEvent::Type::PointerDown, 0, point});
    engine_.Step();
    Inject({engine::InputEvent::Type::PointerUp, 0, point});
    engine_.Step();
  }

  // Takes steps + 2 frames: press, moves, release. From (100, 100) by (50, 0) in 5 steps the moves
  // land at x = 110, 120, 130, 140 and 150. The last factor is 1, so the pointer is at `to` before
  // the release. ParseStep ensures at least one step.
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

  // The pixels that `units` of the node's scene span on the screen, seen through the event
  // camera of its layer (NodePoint has found the node and that camera).
  static glm::vec2 ScreenSpan(const engine::Node& node, glm::vec2 units) {
    engine::Camera* camera =
        toolkit::TouchDispatcher::Get().FindCameraForLayer(node.layer())->sceneCamera();
    glm::vec3 at = node.transform().position();
    return glm::vec2(camera->WorldToScreenPoint(at + glm::vec3(units, 0.0f))) -
           glm::vec2(camera->WorldToScreenPoint(at));
  }

  // The first drag event of a press only fixes where a piece starts to follow the finger, and
  // it comes once the finger has passed the drag threshold. So the finger first moves just past
  // the threshold in the drag's direction, then `span` further: the piece follows all of `span`.
  void DragBy(glm::vec2 from, glm::vec2 span, int steps) {
    const float length = glm::length(span);
    const float threshold = toolkit::TouchDispatcher::Get().dragStartDistance;
    const glm::vec2 start = length > 0.0f ? from + span * ((threshold + 1.0f) / length) : from;
    Inject({engine::InputEvent::Type::PointerDown, 0, from});
    engine_.Step();
    Inject({engine::InputEvent::Type::PointerMove, 0, start});
    engine_.Step();
    for (int i = 1; i <= steps; ++i) {
      Inject({engine::InputEvent::Type::PointerMove, 0,
              start + span * (static_cast<float>(i) / static_cast<float>(steps))});
      engine_.Step();
    }
    Inject({engine::InputEvent::Type::PointerUp, 0, start + span});
    engine_.Step();
  }

  engine::Engine& engine_;
  const PlayScript& script_;
  engine::LogCapture& log_;
  std::string idsScene_;
  std::unique_ptr<SceneIds> ids_;
};

}  // namespace

SceneIds::SceneIds(engine::Engine& engine) : engine_(engine) {
  const std::filesystem::path& root = engine.resources().contentRoot();
  if (auto file = engine::content::SceneFilePath(root, engine.scenes().activeSceneName()))
    paths_ = IdReader(root).ReadScene(*file);
}

engine::Node* SceneIds::Find(const std::string& id) const {
  engine::Scene* scene = engine_.scenes().activeScene();
  if (auto it = paths_.find(id); it != paths_.end() && scene) {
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

std::vector<std::string> SceneIds::Ids() const {
  std::vector<std::string> ids;
  ids.reserve(paths_.size());
  for (const auto& [id, path] : paths_)
    ids.push_back(id);
  return ids;
}

int PlayScriptSteps(engine::Engine& engine, const PlayScript& script, engine::LogCapture& log) {
  return Player(engine, script, log).Play();
}

}  // namespace keyhole::app
