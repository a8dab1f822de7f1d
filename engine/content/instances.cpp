// Template instances placed by a file: each built by a loader of its own, then reached into by
// the placing node's "overrides".
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/content/file_loader.h"

namespace keyhole::engine::content {

void FileLoader::ReadInstance(object entry, element templateName, Node* parent) {
  // The instance's loader lives while this placement is read (its overrides name the template's
  // nodes), no longer: a file placing thousands of instances keeps one loader at a time.
  std::unique_ptr<FileLoader> instance;
  std::unique_ptr<Node> root;
  {
    PathStep step(path_, "template");
    if (!Expect(templateName, element_type::STRING, "a template path")) return;
    root = BuildInstance(std::string(templateName.get_string().value_unsafe()), instance);
  }
  if (!root) return;
  Node* node = Attach(std::move(root), parent);
  element idValue;
  if (entry["id"].get(idValue) == simdjson::SUCCESS && idValue.is_string() &&
      !idValue.get_string().value_unsafe().empty()) {
    // The template's own ids are reachable from this file as "<instance id>/<id>".
    std::string_view id = idValue.get_string().value_unsafe();
    RegisterId(id, {node, nullptr});
    for (const auto& [local, target] : instance->ids()) {
      ownedIds_.push_back(std::string(id) + "/" + std::string(local));
      RegisterId(ownedIds_.back(), target);
    }
  }
  ReadNodeBody(entry, *node, instance.get());
}

namespace {

size_t CountNodes(const Node& root) {
  size_t count = 1;
  for (const auto& child : root.children())
    count += CountNodes(*child);
  return count;
}

}  // namespace

// Builds the template's root with its own loader (its references resolve among its own ids).
// The template's document is parsed on its first placement and shared by every later one.
std::unique_ptr<Node> FileLoader::BuildInstance(const std::string& path,
                                                std::unique_ptr<FileLoader>& instance) {
  if (load_.overLimit) return nullptr;
  const auto& stack = load_.templateStack;
  if (std::find(stack.begin(), stack.end(), path) != stack.end()) {
    Error("template '" + path + "' includes itself (template chain " + TemplateChain(path) + ")");
    return nullptr;
  }
  if (depth_ >= kMaxTemplateDepth) {
    Error("templates nest more than " + std::to_string(kMaxTemplateDepth) +
          " deep (template chain " + TemplateChain(path) + ")");
    return nullptr;
  }
  LoadContext::TemplateFile* file = TemplateDocument(path);
  if (!file || !file->document) return nullptr;
  if (file->nodes > 0 && load_.nodes + file->nodes > options_.maxNodes) {
    OverNodeLimit(path);
    return nullptr;
  }
  const size_t before = load_.nodes;
  load_.templateStack.push_back(path);
  instance = std::make_unique<FileLoader>("Resources/" + path + ".json", options_, out_, depth_ + 1,
                                          load_);
  std::unique_ptr<Node> root = instance->ReadTemplate(object(file->document->root()));
  instance->Finish();
  load_.templateStack.pop_back();
  if (!root || load_.overLimit) return nullptr;
  // Every instance of a file has the same nodes: counted on the first, known for the rest.
  if (file->nodes == 0) file->nodes = CountNodes(*root);
  load_.nodes = before + file->nodes;
  if (load_.nodes > options_.maxNodes) {
    OverNodeLimit(path);
    return nullptr;
  }
  return root;
}

// The parsed template file, read and parsed on first use; null (reported) when it is missing or
// cannot be read. A file that does not parse is reported once and stays refused for the load.
LoadContext::TemplateFile* FileLoader::TemplateDocument(const std::string& path) {
  auto cached = load_.templates.find(path);
  if (cached != load_.templates.end()) return &cached->second;
  auto file = TemplateFilePath(options_.contentRoot, path);
  std::optional<simdjson::padded_string> text;
  if (file) text = ReadPadded(*file);  // why it failed is asked only when it did
  std::error_code ec;
  if (!file || (!text && !std::filesystem::is_regular_file(*file, ec))) {
    Error("missing template '" + path + "' (no file Resources/" + path + ".json)");
    return nullptr;
  }
  if (!text) {
    Error("template '" + path + "': " + WhyUnreadable(*file));
    return nullptr;
  }
  LoadContext::TemplateFile& entry = load_.templates[path];
  entry.document = std::make_unique<Document>();
  if (!entry.document->Parse(std::move(*text), "Resources/" + path + ".json", out_))
    entry.document.reset();
  return &entry;
}

// "A -> B -> C": the templates being built, outermost first, ending with `path`.
std::string FileLoader::TemplateChain(const std::string& path) const {
  std::string chain;
  for (const std::string& outer : load_.templateStack)
    chain += outer + " -> ";
  return chain + path;
}

void FileLoader::OverNodeLimit(const std::string& path) {
  load_.overLimit = true;
  Error("the templates placed by this file would build more than " +
        std::to_string(options_.maxNodes) + " nodes (template chain " + TemplateChain(path) + ")");
}

void FileLoader::ReadOverrides(element value, FileLoader& instance) {
  if (!Expect(value, element_type::OBJECT, "an object of template node ids")) return;
  CheckKeysOnce(object(value));
  for (auto [localId, body] : object(value)) {
    PathStep step(path_, localId);
    const Target* found = instance.ids().find(localId);
    if (!found || !found->node) {
      std::vector<std::string> known;
      for (const auto& [id, target] : instance.ids()) {
        if (target.node) known.push_back(std::string(id));
      }
      Error("the template has no node with id '" + std::string(localId) + "'" +
            Suggest(localId, known));
      continue;
    }
    if (!Expect(body, element_type::OBJECT, "a node object")) continue;
    ReadNodeBody(object(body), *found->node, &instance);
  }
}

}  // namespace keyhole::engine::content
