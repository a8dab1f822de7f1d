// The loader's entry points: scenes and templates from text or files, instances at run time,
// content paths, and the scene provider every Engine gets.
#include "engine/content/loader.h"

#include <new>
#include <optional>

#include "engine/content/document.h"
#include "engine/content/file_loader.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/plugin.h"

namespace keyhole::engine::content {

// A line of 0 means the position is unknown and leaves it out, as an empty path leaves out the
// path. With all set it reads like a.json:3:5: nodes: message.
std::string Diagnostic::ToString() const {
  std::string out = file;
  if (line > 0) out += ":" + std::to_string(line) + ":" + std::to_string(column);
  if (!path.empty()) out += ": " + path;
  return out + ": " + message;
}

std::string Diagnostics::Summary(size_t limit) const {
  std::string out;
  for (size_t i = 0; i < items.size() && i < limit; ++i) {
    if (i) out += "\n";
    out += items[i].ToString();
  }
  // With five problems and a limit of 3, three lines are followed by (2 more).
  if (items.size() > limit) out += "\n(" + std::to_string(items.size() - limit) + " more)";
  return out;
}

Object* TemplateAssets::Add(std::unique_ptr<Object> asset) {
  assets_.push_back(std::move(asset));
  // The returned pointer stays valid as more assets are added: growth moves the owning pointers,
  // not the objects. It lasts as long as assets_ holds the asset.
  return assets_.back().get();
}

namespace {

// The options of one load with every default filled in. Without an Engine and without layers
// of the caller's, the file's layer names live as long as the load.
struct ResolvedOptions {
  LoadOptions options;
  std::optional<Layers> ownLayers;

  explicit ResolvedOptions(const LoadOptions& given) : options(given) {
    Engine* engine = Engine::TryGet();
    if (options.contentRoot.empty() && engine)
      options.contentRoot = engine->resources().contentRoot();
    if (!options.layers)
      options.layers = engine ? &engine->physics().layers() : &ownLayers.emplace();
  }
  // options.layers may point at ownLayers in this same object, and a copy would keep pointing at
  // the original's.
  ResolvedOptions(const ResolvedOptions&) = delete;
  ResolvedOptions& operator=(const ResolvedOptions&) = delete;
};

// Memory running out part way through a large load fails the load, never the program: what was
// built is let go as the exception unwinds, and the caller sees a problem like any other.
void OutOfMemory(const std::string& file, Diagnostics& out) {
  out.items.push_back({file, 0, 0, "", "out of memory while loading the file"});
}

bool LoadScenePaddedOrThrow(simdjson::padded_string text, const std::string& file, Scene& scene,
                            Diagnostics& out, const LoadOptions& options) {
  // out may already hold problems from earlier loads, so success means that this load added none.
  size_t before = out.items.size();
  // Declared before the loader and so destroyed after it: the ids the loader keeps are views into
  // this document.
  Document document;
  if (!document.Parse(std::move(text), file, out)) return false;
  ResolvedOptions resolved(options);
  LoadContext load;
  FileLoader loader(file, resolved.options, out, 0, load);
  loader.ExpectBytes(document.size());
  loader.ReadScene(object(document.root()), scene);
  loader.Finish();
  // Problems added by Finish would count too. A false result does not empty the scene: nothing
  // here undoes what ReadScene put there.
  return out.items.size() == before;
}

bool LoadScenePadded(simdjson::padded_string text, const std::string& file, Scene& scene,
                     Diagnostics& out, const LoadOptions& options) {
  // Only running out of memory is turned into a problem here; other exceptions pass through to the
  // caller.
  try {
    return LoadScenePaddedOrThrow(std::move(text), file, scene, out, options);
  } catch (const std::bad_alloc&) {
    OutOfMemory(file, out);
    return false;
  }
}

std::unique_ptr<Node> BuildTemplatePaddedOrThrow(simdjson::padded_string text,
                                                 const std::string& file,
                                                 const std::string& templatePath, Diagnostics& out,
                                                 const LoadOptions& options) {
  size_t before = out.items.size();
  Document document;
  if (!document.Parse(std::move(text), file, out)) return nullptr;
  ResolvedOptions resolved(options);
  LoadContext load;
  // The outermost template joins the stack too, so that a template placing itself is caught at its
  // first nested placement. If A places B and B places A, the stack holds A, B when A comes up
  // again. Text without a path has no name to match.
  if (!templatePath.empty()) load.templateStack.push_back(templatePath);
  FileLoader loader(file, resolved.options, out, 0, load);
  std::unique_ptr<Node> root = loader.ReadTemplate(object(document.root()));
  loader.Finish();
  // Any problem discards the whole tree, unlike a scene load; root frees it on return.
  if (out.items.size() != before) return nullptr;
  return root;
}

std::unique_ptr<Node> BuildTemplatePadded(simdjson::padded_string text, const std::string& file,
                                          const std::string& templatePath, Diagnostics& out,
                                          const LoadOptions& options) {
  try {
    return BuildTemplatePaddedOrThrow(std::move(text), file, templatePath, out, options);
  } catch (const std::bad_alloc&) {
    OutOfMemory(file, out);
    return nullptr;
  }
}

// Gives the same root as ResolvedOptions, for callers that need it before the text is read. With
// neither an option nor an engine it is empty, so paths built on it are relative to the working
// directory.
std::filesystem::path ContentRoot(const LoadOptions& options) {
  if (!options.contentRoot.empty()) return options.contentRoot;
  Engine* engine = Engine::TryGet();
  return engine ? engine->resources().contentRoot() : std::filesystem::path();
}

}  // namespace

bool LoadSceneText(std::string_view text, const std::string& file, Scene& scene, Diagnostics& out,
                   const LoadOptions& options) {
  // padded_string copies the text and adds the spare bytes simdjson may read past the end.
  return LoadScenePadded(simdjson::padded_string(text), file, scene, out, options);
}

bool LoadSceneFile(const std::filesystem::path& file, Scene& scene, Diagnostics& out,
                   const LoadOptions& options) {
  // The label is the path below the content root with forward slashes: content/Scenes/a.json under
  // content becomes Scenes/a.json. The paths are compared as text, without touching the disk.
  std::string label = file.lexically_proximate(ContentRoot(options)).generic_string();
  auto text = ReadPadded(file);
  if (!text) {
    out.items.push_back({label, 0, 0, "", WhyUnreadable(file)});
    return false;
  }
  return LoadScenePadded(std::move(*text), label, scene, out, options);
}

std::unique_ptr<Node> BuildTemplate(const std::string& templatePath, Diagnostics& out,
                                    const LoadOptions& options) {
  std::string label = "Resources/" + templatePath + ".json";
  auto file = TemplateFilePath(ContentRoot(options), templatePath);
  std::optional<simdjson::padded_string> text;
  if (file) text = ReadPadded(*file);
  if (!text) {
    out.items.push_back({label, 0, 0, "", "missing template '" + templatePath + "'"});
    return nullptr;
  }
  return BuildTemplatePadded(std::move(*text), label, templatePath, out, options);
}

std::unique_ptr<Node> BuildTemplateText(std::string_view text, const std::string& file,
                                        Diagnostics& out, const LoadOptions& options) {
  return BuildTemplatePadded(simdjson::padded_string(text), file, "", out, options);
}

Node* Instantiate(const std::string& templatePath, Node* parent) {
  Diagnostics problems;
  std::unique_ptr<Node> root = BuildTemplate(templatePath, problems);
  if (!root) {
    log::Error("Template {} could not be instantiated: {}", templatePath, problems.Summary());
    return nullptr;
  }
  // Taken before the move empties root. The caller gets a plain pointer; ownership goes to the
  // parent or the active scene.
  Node* raw = root.get();
  if (parent) {
    parent->AdoptChild(std::move(root));
  } else {
    scenes().activeScene()->AdoptRoot(std::move(root));
  }
  return raw;
}

std::optional<std::filesystem::path> SceneFilePath(const std::filesystem::path& contentRoot,
                                                   const std::string& sceneName) {
  // A scene name is a single file name, so levels/one is refused here, while a template path may
  // hold folders.
  if (!IsSafeRelativePath(sceneName) || sceneName.find('/') != std::string::npos)
    return std::nullopt;
  return contentRoot / "Scenes" / (sceneName + ".json");
}

std::optional<std::filesystem::path> TemplateFilePath(const std::filesystem::path& contentRoot,
                                                      const std::string& templatePath) {
  if (!IsSafeRelativePath(templatePath)) return std::nullopt;
  return contentRoot / "Resources" / (templatePath + ".json");
}

namespace {

// The scene file for a name in the current engine's content folder, when it exists.
std::optional<std::filesystem::path> ExistingSceneFile(const std::string& name) {
  Engine* current = Engine::TryGet();
  if (!current) return std::nullopt;
  auto file = SceneFilePath(current->resources().contentRoot(), name);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  return file;
}

// Scene files load by name through every Engine's scene manager.
const bool kSceneProviderRegistered = RegisterPlugin(
    {"content.scenes",
     10,
     [](Engine& engine) {
       engine.scenes().AddProvider(
           [](const std::string& name, Scene& scene) -> std::optional<std::string> {
             // The file is looked up at call time under the engine current then, not the one given
             // at registration.
             auto file = ExistingSceneFile(name);
             if (!file) return std::nullopt;
             Diagnostics problems;
             // Three outcomes: nullopt when the name has no file here, an empty string when the
             // scene loaded, and the problems as text when it failed.
             if (LoadSceneFile(*file, scene, problems)) return std::string();
             return problems.Summary();
           },
           [](const std::string& name) { return ExistingSceneFile(name).has_value(); });
     },
     {}});

}  // namespace

}  // namespace keyhole::engine::content
