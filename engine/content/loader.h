// The content loader: scenes and object templates from JSON files.
//
// Scenes are <content>/Scenes/<Name>.json and load by name through the scene manager (the loader
// installs itself as a scene provider in every Engine). Object templates are
// <content>/Resources/<path>.json; Instantiate() builds one at run time under a parent, and a
// scene file places one with "template" plus overrides. Every instance gets its own copies of
// the template's data assets (held by the instance's root node), so two instances never share
// state.
//
// A file is read in three passes: every node, component and asset is created and its fields set
// (references are noted), then references resolve by id (so they may point forward), then
// registered checks run (conflicting components, required fields, type validators). Nodes are
// built outside any live scene, so no component sees Awake before the whole file is in place.
//
// Errors never throw: they are collected as diagnostics naming the file, the JSON path and the
// problem, with the nearest known name where one is likely meant. The format is described for
// authors in docs/content-format.md.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/content/reflect.h"
#include "engine/scene.h"

namespace keyhole::engine {
class Layers;
}

namespace keyhole::engine::content {

struct Diagnostic {
  std::string file;  // relative to the content folder where possible
  int line = 0;      // syntax errors only (1-based), else 0
  int column = 0;
  std::string path;  // JSON path, such as nodes[0].components[1].fields.dragCoef
  std::string message;

  // "Scenes/Room.json: nodes[0].name: expected a string, found a number"
  // "Scenes/Room.json:3:17: syntax error: ..."
  std::string ToString() const;
};

struct Diagnostics {
  std::vector<Diagnostic> items;
  bool empty() const { return items.empty(); }
  // Up to `limit` diagnostics, one a line.
  std::string Summary(size_t limit = 20) const;
};

// A string field that names something in the content folder (see Names in reflect.h).
struct NamedReference {
  Names kind;
  std::string value;
  std::string file;
  std::string path;
};

// The most nodes the templates placed by one file may build, however deeply they nest: a few
// small files placing each other ten times over would otherwise make millions.
inline constexpr size_t kMaxTemplateNodes = 1'000'000;

struct LoadOptions {
  // The content folder (templates are found under <root>/Resources). Empty: the current
  // Engine's content root.
  std::filesystem::path contentRoot;
  // Layer names of the file's "layers" map go here. Null: the current Engine's physics layers;
  // without an Engine, names the load's own (they end with the load).
  Layers* layers = nullptr;
  // Called for every non-empty string of a field that names a sprite, sound, template, scene or
  // localisation key (the content checker looks them up).
  std::function<void(const NamedReference&)> onNamed;
  // The limit on nodes built by placed templates (tests lower it).
  size_t maxNodes = kMaxTemplateNodes;
};

// Holds the data assets of a template instance, so they live and end with the instance.
class TemplateAssets final : public Component {
 public:
  Object* Add(std::unique_ptr<Object> asset);
  const std::vector<std::unique_ptr<Object>>& assets() const { return assets_; }
  const char* TypeName() const override { return "TemplateAssets"; }

 private:
  std::vector<std::unique_ptr<Object>> assets_;
};

// Fills a scene that is not yet live from a scene file's text. `file` names the file in messages.
// Returns false (the scene may then hold part of the file) with the problems in `out`.
bool LoadSceneText(std::string_view text, const std::string& file, Scene& scene, Diagnostics& out,
                   const LoadOptions& options = {});
bool LoadSceneFile(const std::filesystem::path& file, Scene& scene, Diagnostics& out,
                   const LoadOptions& options = {});

// Builds a detached template instance from <content>/Resources/<templatePath>.json.
std::unique_ptr<Node> BuildTemplate(const std::string& templatePath, Diagnostics& out,
                                    const LoadOptions& options = {});
// Builds a template instance from a template file's text (tools and tests).
std::unique_ptr<Node> BuildTemplateText(std::string_view text, const std::string& file,
                                        Diagnostics& out, const LoadOptions& options = {});

// Instantiates a template under `parent` (nullptr: as a root of the active scene). On failure
// logs the problems and returns nullptr.
Node* Instantiate(const std::string& templatePath, Node* parent = nullptr);

// The file of a scene or template (nullopt for names that could leave the content folder).
std::optional<std::filesystem::path> SceneFilePath(const std::filesystem::path& contentRoot,
                                                   const std::string& sceneName);
std::optional<std::filesystem::path> TemplateFilePath(const std::filesystem::path& contentRoot,
                                                      const std::string& templatePath);

// Writes a scene's nodes and assets back as a content file (ids are generated). Template
// instances are written out in full.
std::string WriteScene(const Scene& scene);

}  // namespace keyhole::engine::content
