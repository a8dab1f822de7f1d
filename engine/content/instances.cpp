// Template instances placed by a file: each built by a loader of its own, then reached into by
// the placing node's "overrides".
#include <algorithm>
#include <filesystem>

#include "engine/content/file_loader.h"

namespace keyhole::engine::content {

void FileLoader::ReadInstance(object entry, element templateName, Node* parent) {
  FileLoader* instance = nullptr;
  std::unique_ptr<Node> root;
  {
    PathStep step(path_, "template");
    if (!Expect(templateName, element_type::STRING, "a template path")) return;
    root = BuildInstance(std::string(templateName.get_string().value_unsafe()), instance);
  }
  if (!root) return;
  Node* node = Attach(std::move(root), parent);
  element idValue;
  if (entry["id"].get(idValue) == simdjson::SUCCESS && idValue.is_string()) {
    // The template's own ids are reachable from this file as "<instance id>/<id>".
    std::string_view id = idValue.get_string().value_unsafe();
    RegisterId(id, {node, nullptr});
    for (const auto& [local, target] : instance->ids()) {
      ownedIds_.push_back(std::string(id) + "/" + std::string(local));
      RegisterId(ownedIds_.back(), target);
    }
  }
  ReadNodeBody(entry, *node, instance);
}

// Builds the template's root with its own loader (its references resolve among its own ids),
// kept alive with its document so overrides can still name its nodes.
std::unique_ptr<Node> FileLoader::BuildInstance(const std::string& path, FileLoader*& instance) {
  auto file = TemplateFilePath(options_.contentRoot, path);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) {
    Error("missing template '" + path + "' (no file Resources/" + path + ".json)");
    return nullptr;
  }
  if (depth_ >= kMaxTemplateDepth ||
      std::find(templateStack_.begin(), templateStack_.end(), path) != templateStack_.end()) {
    Error("template '" + path + "' includes itself");
    return nullptr;
  }
  auto text = ReadPadded(*file);
  if (!text) {
    Error("template '" + path + "' cannot be read");
    return nullptr;
  }
  std::string label = "Resources/" + path + ".json";
  documents_.push_back(std::make_unique<Document>());
  if (!documents_.back()->Parse(std::move(*text), label, out_)) return nullptr;
  templateStack_.push_back(path);
  instances_.push_back(
      std::make_unique<FileLoader>(label, options_, out_, depth_ + 1, templateStack_));
  instance = instances_.back().get();
  std::unique_ptr<Node> root = instance->ReadTemplate(object(documents_.back()->root()));
  instance->Finish();
  templateStack_.pop_back();
  return root;
}

void FileLoader::ReadOverrides(element value, FileLoader& instance) {
  if (!Expect(value, element_type::OBJECT, "an object of template node ids")) return;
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
