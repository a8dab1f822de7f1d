// The file's top level, its nodes and components.
#include "engine/content/file_loader.h"

#include <algorithm>

#include "engine/assert.h"
#include "engine/physics.h"

namespace keyhole::engine::content {

namespace {

// These lists feed the "did you mean" hints. The readers below compare keys on their own, so a new
// key has to be added both here and in its reader.
const std::vector<std::string> kTopKeys = {"nodes", "assets", "layers"};
const std::vector<std::string> kNodeKeys = {"id",       "name",      "tag",        "layer",
                                            "active",   "transform", "components", "children",
                                            "template", "overrides"};
const std::vector<std::string> kComponentKeys = {"type", "fields"};
const std::vector<std::string> kAssetKeys = {"id", "type", "name", "fields"};

// Leaves out types that cannot be created, so a hint does not send the author from an unknown name
// to a base type. The list is built anew per call, which happens on error paths.
std::vector<std::string> Instantiable(TypeCategory category) {
  std::vector<std::string> names;
  for (const TypeInfo* info : Registry::Get().Types()) {
    if (info->category == category && info->instantiable) names.push_back(info->name);
  }
  return names;
}

}  // namespace

// Integers and doubles get different words, so a message about 2.5 where an integer was wanted can
// read "found a number" rather than repeat the expected kind.
const char* Found(element value) {
  switch (value.type()) {
    case element_type::ARRAY:
      return "an array";
    case element_type::OBJECT:
      return "an object";
    case element_type::INT64:
    case element_type::UINT64:
      return "an integer";
    case element_type::DOUBLE:
      return "a number";
    case element_type::STRING:
      return "a string";
    case element_type::BOOL:
      return "a boolean";
    case element_type::NULL_VALUE:
      return "null";
  }
  return "a value";
}

// The text starts with its own "; " so callers append it straight to a message; without a near
// name it adds nothing.
std::string Suggest(std::string_view name, const std::vector<std::string>& candidates) {
  std::string nearest = NearestName(name, candidates);
  return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

// Indexes are stored one higher than they are, so that 0 can mark a key. The segments "nodes",
// index 3, "transform" give "nodes[2].transform".
std::string JsonPath::Format(const Segment* segments, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) {
    const Segment& s = segments[i];
    if (s.index) {
      out += "[" + std::to_string(s.index - 1) + "]";
    } else {
      // The dot goes between parts, so a path that starts with a key has none in front.
      if (!out.empty()) out += ".";
      out += s.key;
    }
  }
  return out;
}

// The options, diagnostics and load context are kept as references and must outlive the loader;
// the file name is its own copy.
FileLoader::FileLoader(std::string file, const LoadOptions& options, Diagnostics& out, int depth,
                       LoadContext& load)
    : file_(std::move(file)), options_(options), out_(out), depth_(depth), load_(load) {}

FileLoader::~FileLoader() = default;

void FileLoader::ReadScene(object top, Scene& scene) {
  scene_ = &scene;
  // Layers and assets are read before the nodes, wherever they stand in the file, so a node in the
  // scene can use a layer name that the same file declares further down.
  ReadTop(top, [&](std::unique_ptr<Object> asset) { return scene.AddAsset(std::move(asset)); });
  element nodes;
  if (top["nodes"].get(nodes) == simdjson::SUCCESS) {
    PathStep step(path_, "nodes");
    if (!Expect(nodes, element_type::ARRAY, "an array of nodes")) return;
    size_t i = 0;
    for (element node : array(nodes)) {
      PathStep at(path_, i++);
      ReadNode(node, nullptr);
    }
  }
}

// The reverse order of ReadScene: the root node is built first, because the template's assets are
// stored in a component on that root. Returns null when the root could not be built.
std::unique_ptr<Node> FileLoader::ReadTemplate(object top) {
  element nodes;
  array list;
  // The get calls return an error code, so a non-zero result means failure. A missing "nodes", one
  // that is not an array, an empty one and one with two entries are all refused with the same
  // message.
  if (top["nodes"].get(nodes) != simdjson::SUCCESS || nodes.get_array().get(list) ||
      list.size() != 1) {
    Error("a template holds exactly one root node in \"nodes\"");
    return nullptr;
  }
  {
    PathStep step(path_, "nodes");
    PathStep at(path_, size_t{0});
    ReadNode(list.at(0).value_unsafe(), nullptr);
  }
  // ReadNode reports its own errors and may leave no root, for example when the entry is not an
  // object. The assets would then have no holder.
  if (!templateRoot_) return nullptr;
  ReadTop(top, [&](std::unique_ptr<Object> asset) {
    // The holder is added with the first asset, so a template without assets carries no extra
    // component.
    auto* holder = templateRoot_->GetComponent<TemplateAssets>();
    if (!holder) holder = templateRoot_->AddComponent<TemplateAssets>();
    return holder->Add(std::move(asset));
  });
  return std::move(templateRoot_);
}

// References come first so that the validators look at objects whose reference fields have already
// been through resolution.
void FileLoader::Finish() {
  ResolveReferences();
  RunValidators();
}

// Diagnostics --------------------------------------------------------------------------------

void FileLoader::Error(std::string message) {
  // The path is formatted at this moment, so the caller's PathStep for the faulty key or index
  // must still be alive.
  ErrorAt(path_.ToString(), std::move(message));
}

// The limit counts the whole diagnostics list, including entries already there from other sources;
// later messages are dropped silently. Line and column stay 0 because the JSON path gives the
// place.
void FileLoader::ErrorAt(std::string path, std::string message) {
  if (out_.items.size() >= kMaxDiagnostics) return;
  out_.items.push_back({file_, 0, 0, std::move(path), std::move(message)});
}

// The constant false lets Expect, and readers that return bool, report and fail in one statement.
bool FileLoader::WrongType(element value, const char* expected) {
  Error(std::string("expected ") + expected + ", found " + Found(value));
  return false;
}

bool FileLoader::Mismatch(element value, const std::string& expected) {
  Error("expected " + expected + ", found " + Found(value));
  return false;
}

void FileLoader::CheckKeysOnce(object value) {
  // Most objects hold a few keys: compared pairwise on the stack; larger ones sorted.
  constexpr size_t kFew = 16;
  const size_t count = value.size();
  if (count < 2) return;
  // The size test also guards the stack array: n goes up once per key, so it cannot pass kFew.
  if (count <= kFew) {
    std::string_view seen[kFew];
    size_t n = 0;
    for (auto [key, v] : value) {
      for (size_t i = 0; i < n; ++i) {
        if (seen[i] == key) {
          PathStep step(path_, key);
          RepeatedKey(key);
          // Stopping at the first match gives one report per later occurrence: a key given three
          // times is reported twice, at the second and the third.
          break;
        }
      }
      seen[n++] = key;
    }
    return;
  }
  std::vector<std::string_view> keys;
  keys.reserve(count);
  for (auto [key, v] : value)
    keys.push_back(key);
  // Sorting brings equal keys together, so comparing neighbours is enough. Reports then come in
  // key order, not file order.
  std::sort(keys.begin(), keys.end());
  for (size_t i = 1; i < keys.size(); ++i) {
    // The look two places back keeps a run of equal keys to one report: for a, a, a it fires at i
    // = 1 and stays quiet at i = 2.
    if (keys[i] == keys[i - 1] && (i < 2 || keys[i - 2] != keys[i])) {
      PathStep step(path_, keys[i]);
      RepeatedKey(keys[i]);
    }
  }
}

bool FileLoader::KeyAmongFirst(object value, std::string_view key, size_t count) {
  for (auto [earlier, v] : value) {
    // The count is tested before the comparison, so a count of 3 compares three keys and stops at
    // the fourth, and a count of 0 finds nothing.
    if (count-- == 0) return false;
    if (earlier == key) return true;
  }
  return false;
}

void FileLoader::RepeatedKey(std::string_view key) {
  Error("the key '" + std::string(key) +
        "' is given twice in one object; only one would be read, so give it once");
}

void FileLoader::UnknownKey(std::string_view key, const char* where,
                            const std::vector<std::string>& known) {
  Error("unknown key '" + std::string(key) + "' in " + where + Suggest(key, known));
}

// Copies the current segments to the end of the shared pool and returns their offset, not a
// pointer, since the pool may move as it grows. With 12 segments stored and a path 5 deep the
// result is {12, 5}. The keys are still views, so the document must live until PathOf is called.
FileLoader::SavedPath FileLoader::SavePath() {
  SavedPath saved{static_cast<uint32_t>(pathPool_.size()), static_cast<uint32_t>(path_.Depth())};
  pathPool_.insert(pathPool_.end(), path_.segments(), path_.segments() + path_.Depth());
  return saved;
}

// The offset has a meaning only in the pool of the loader that made it, so a SavedPath must not be
// passed to another loader.
std::string FileLoader::PathOf(SavedPath saved) const {
  return JsonPath::Format(pathPool_.data() + saved.begin, saved.count);
}

// Top level: layers and assets ---------------------------------------------------------------

template <class Sink>
void FileLoader::ReadTop(object top, Sink&& sink) {
  // The numbers given to Repeat are local to this function; they need to differ from each other
  // and stay below SeenKeys::kMax.
  SeenKeys seen;
  for (auto [key, value] : top) {
    if (KeyIs(key, "layers")) {
      PathStep step(path_, key);
      if (seen.Repeat(0)) RepeatedKey(key);
      ReadLayers(value);
    } else if (KeyIs(key, "assets")) {
      PathStep step(path_, key);
      if (seen.Repeat(1)) RepeatedKey(key);
      if (!Expect(value, element_type::ARRAY, "an array of assets")) continue;
      size_t i = 0;
      for (element asset : array(value)) {
        PathStep at(path_, i++);
        ReadAsset(asset, sink);
      }
    } else if (KeyIs(key, "nodes")) {
      PathStep step(path_, key);
      // Nodes are read by ReadScene and ReadTemplate, which need them at different times. The key
      // is handled here so that it is not reported as unknown and a repeat is noticed.
      if (seen.Repeat(2)) RepeatedKey(key);
    } else {
      UnknownKey(key, "the file", kTopKeys);
    }
  }
}

// The entry points always name the layers: the Engine's, or the load's own without one.
Layers& FileLoader::layers() {
  return *options_.layers;
}

void FileLoader::ReadLayers(element value) {
  if (!Expect(value, element_type::OBJECT, "an object of layer names and numbers")) return;
  CheckKeysOnce(object(value));
  for (auto [name, number] : object(value)) {
    PathStep step(path_, name);
    int64_t layer;
    // The conversion is tested first, so `layer` is not looked at when the value is no integer.
    if (number.get_int64().get(layer) || layer < 0 || layer >= Layers::kCount) {
      Error("expected a layer number from 0 to 31");
      continue;
    }
    // The two checks keep names and numbers one to one. With "enemy" on layer 8, both "enemy": 9
    // and "boss": 8 are refused, while "enemy": 8 passes again, so several files may declare the
    // same layer.
    int existing = layers().NameToLayer(name);
    if (existing >= 0 && existing != layer) {
      Error("layer '" + std::string(name) + "' is already layer " + std::to_string(existing));
      continue;
    }
    const std::string& current = layers().LayerToName(static_cast<int>(layer));
    if (!current.empty() && current != name) {
      Error("layer " + std::to_string(layer) + " is already named '" + current + "'");
      continue;
    }
    layers().SetName(static_cast<int>(layer), std::string(name));
  }
}

template <class Sink>
void FileLoader::ReadAsset(element value, Sink& sink) {
  // Keys may come in any order, so they are gathered first and the asset is created once its type
  // is known.
  if (!Expect(value, element_type::OBJECT, "an asset object")) return;
  object entry(value);
  std::string_view id, typeName, name;
  element fields;
  bool hasFields = false;
  SeenKeys seen;
  for (auto [key, v] : entry) {
    PathStep step(path_, key);
    if (KeyIs(key, "id")) {
      if (seen.Repeat(0)) RepeatedKey(key);
      if (Expect(v, element_type::STRING, "a string")) id = v.get_string().value_unsafe();
    } else if (KeyIs(key, "type")) {
      if (seen.Repeat(1)) RepeatedKey(key);
      if (Expect(v, element_type::STRING, "a type name")) typeName = v.get_string().value_unsafe();
    } else if (KeyIs(key, "name")) {
      if (seen.Repeat(2)) RepeatedKey(key);
      if (Expect(v, element_type::STRING, "a string")) name = v.get_string().value_unsafe();
    } else if (KeyIs(key, "fields")) {
      if (seen.Repeat(3)) RepeatedKey(key);
      // A "fields" of the wrong type is reported here and then treated as absent; the flag must be
      // checked before `fields` is converted to an object.
      hasFields = Expect(v, element_type::OBJECT, "an object of fields");
      fields = v;
    } else {
      UnknownKey(key, "an asset", kAssetKeys);
    }
  }
  // A missing id does not stop the read: the asset is still built, so errors in its fields show up
  // in the same run. Without a type there is nothing to create.
  if (id.empty()) Error("an asset needs an \"id\"");
  if (typeName.empty()) {
    Error("an asset needs a \"type\"");
    return;
  }
  const TypeInfo* type = Registry::Get().Find(typeName);
  // Find covers component types too, so the category is checked here, and a base type is refused
  // before createAsset is used.
  if (!type || type->category != TypeCategory::Asset || !type->instantiable) {
    Error("unknown asset type '" + std::string(typeName) + "'" +
          Suggest(typeName, Instantiable(TypeCategory::Asset)));
    return;
  }
  std::unique_ptr<Object> asset = type->createAsset();
  asset->SetName(std::string(name.empty() ? id : name));
  void* self = type->fromObject(asset.get());
  {
    PathStep step(path_, "fields");
    // Called even without "fields", with an empty object and the flag false, so that the reader
    // can tell an absent object from an empty one.
    ReadFields(hasFields ? object(fields) : object(), hasFields, *type, self);
  }
  // The sink takes ownership and returns the pointer to register; the local unique_ptr is empty
  // from here on.
  Object* raw = sink(std::move(asset));
  if (!id.empty()) RegisterId(id, {nullptr, raw});
}

// Nodes and assets share one table, so a node and an asset in the same file cannot have the same
// id either.
void FileLoader::RegisterId(std::string_view id, Target target) {
  if (!ids_.emplace(id, target)) {
    Error("duplicate id '" + std::string(id) + "'; ids must be unique within a file");
  }
}

// Nodes ------------------------------------------------------------------------------------------

// Reads a node under `parent` (nullptr: a root of the scene, or the template's root).
void FileLoader::ReadNode(element value, Node* parent) {
  if (!Expect(value, element_type::OBJECT, "a node object")) return;
  // A first pass over the keys, since the name is needed to create the node and "template" changes
  // how the entry is built. An id or name that is not a string is passed over here; ReadNodeBody
  // reports it.
  object entry(value);
  std::string_view name, id;
  bool named = false;
  element templateName;
  bool placed = false;
  for (auto [key, v] : entry) {
    if (KeyIs(key, "template")) {
      templateName = v;
      placed = true;
    } else if (KeyIs(key, "id") && v.is_string()) {
      id = v.get_string().value_unsafe();
      if (id.empty()) {
        PathStep step(path_, key);
        Error("an empty id: give the node one, or leave \"id\" out");
      }
    } else if (KeyIs(key, "name") && v.is_string()) {
      name = v.get_string().value_unsafe();
      named = true;
    }
  }
  // The whole entry goes to ReadInstance, which handles its name, id and other keys.
  if (placed) {
    ReadInstance(entry, templateName, parent);
    return;
  }
  // The name falls back to the id and then to "Node". A name given as an empty string counts as
  // given and is kept.
  if (!named) name = id.empty() ? std::string_view("Node") : id;
  Node* node = Attach(Node::CreateDetached(std::string(name)), parent);
  // Registered before the body is read, so when a descendant repeats this id the error points at
  // the descendant.
  if (!id.empty()) RegisterId(id, {node, nullptr});
  ReadNodeBody(entry, *node, nullptr, /*named=*/true);
}

// Hands the node to its parent, the scene or templateRoot_, and returns a plain pointer for the
// rest of the read. The pointer is taken before the move, which empties `node`.
Node* FileLoader::Attach(std::unique_ptr<Node> node, Node* parent) {
  Node* raw = node.get();
  if (parent) {
    parent->AdoptChild(std::move(node));
  } else if (scene_) {
    scene_->AdoptRoot(std::move(node));
  } else {
    // Without a scene the loader builds one template, which has one root; keeping the node in
    // every case means the pointer returned never dangles.
    KEYHOLE_ASSERT(!templateRoot_, "a template has a single root");
    templateRoot_ = std::move(node);
  }
  return raw;
}

// Serves plain nodes and template instances. With `named` set the node already has its name, so
// the "name" key is checked for its type but not applied.
void FileLoader::ReadNodeBody(object entry, Node& node, FileLoader* instance, bool named) {
  SeenKeys seen;
  for (auto [key, value] : entry) {
    PathStep step(path_, key);
    if (KeyIs(key, "id")) {
      if (seen.Repeat(0)) RepeatedKey(key);
      // The id was already used by the caller; what is left to do here is to report a wrong type.
      if (!value.is_string()) Expect(value, element_type::STRING, "a string");
    } else if (KeyIs(key, "template")) {
      if (seen.Repeat(1)) RepeatedKey(key);
      if (!value.is_string()) Expect(value, element_type::STRING, "a string");
    } else if (KeyIs(key, "name")) {
      if (seen.Repeat(2)) RepeatedKey(key);
      if (Expect(value, element_type::STRING, "a string") && !named)
        node.SetName(std::string(value.get_string().value_unsafe()));
    } else if (KeyIs(key, "tag")) {
      if (seen.Repeat(3)) RepeatedKey(key);
      if (Expect(value, element_type::STRING, "a string"))
        node.SetTag(std::string(value.get_string().value_unsafe()));
    } else if (KeyIs(key, "layer")) {
      if (seen.Repeat(4)) RepeatedKey(key);
      ReadLayer(value, node);
    } else if (KeyIs(key, "active")) {
      if (seen.Repeat(5)) RepeatedKey(key);
      if (Expect(value, element_type::BOOL, "true or false"))
        node.SetActive(value.get_bool().value_unsafe());
    } else if (KeyIs(key, "transform")) {
      if (seen.Repeat(6)) RepeatedKey(key);
      ReadTransform(value, node.transform());
    } else if (KeyIs(key, "components")) {
      if (seen.Repeat(7)) RepeatedKey(key);
      if (!Expect(value, element_type::ARRAY, "an array of components")) continue;
      // Room is made for the components already there plus the listed ones: 2 and 3 reserve 5. For
      // an instance this may be more than needed, since entries can merge into existing
      // components.
      node.ReserveComponents(node.components().size() + array(value).size());
      size_t i = 0;
      for (element component : array(value)) {
        PathStep at(path_, i++);
        ReadComponent(component, node, instance != nullptr);
      }
    } else if (KeyIs(key, "children")) {
      if (seen.Repeat(8)) RepeatedKey(key);
      if (!Expect(value, element_type::ARRAY, "an array of nodes")) continue;
      size_t i = 0;
      for (element child : array(value)) {
        PathStep at(path_, i++);
        ReadNode(child, &node);
      }
    } else if (KeyIs(key, "overrides") && instance) {
      // Without an instance there is no template to reach into, so on a plain node this key falls
      // through to the unknown-key report.
      if (seen.Repeat(9)) RepeatedKey(key);
      ReadOverrides(value, *instance);
    } else {
      UnknownKey(key, "a node", kNodeKeys);
    }
  }
  // Done after the loop, when the listed components are in place, so their order in the file does
  // not matter.
  CheckConflicts(node);
}

// Accepts a layer's name or its number. On an error the node keeps the layer it had.
void FileLoader::ReadLayer(element value, Node& node) {
  if (value.is_string()) {
    std::string_view name = value.get_string().value_unsafe();
    int layer = layers().NameToLayer(name);
    if (layer < 0) {
      std::vector<std::string> known;
      // The list of named layers is gathered just for the hint, so a name that resolves costs
      // nothing extra.
      for (int i = 0; i < Layers::kCount; ++i) {
        if (!layers().LayerToName(i).empty()) known.push_back(layers().LayerToName(i));
      }
      Error("unknown layer '" + std::string(name) + "'" + Suggest(name, known) +
            " (name layers in the file's \"layers\")");
      return;
    }
    node.SetLayer(layer);
    return;
  }
  int64_t layer;
  if (value.get_int64().get(layer) || layer < 0 || layer >= Layers::kCount) {
    Error(std::string("expected a layer name or a number from 0 to 31, found ") + Found(value));
    return;
  }
  node.SetLayer(static_cast<int>(layer));
}

// Components -------------------------------------------------------------------------------------

void FileLoader::ReadComponent(element value, Node& node, bool mergeSameType) {
  if (!Expect(value, element_type::OBJECT, "a component object")) return;
  object entry(value);
  element fields, typeValue;
  bool hasFields = false, hasType = false;
  SeenKeys seen;
  for (auto [key, v] : entry) {
    if (KeyIs(key, "fields")) {
      PathStep step(path_, key);
      if (seen.Repeat(0)) RepeatedKey(key);
      hasFields = Expect(v, element_type::OBJECT, "an object of fields");
      fields = v;
    } else if (KeyIs(key, "type")) {
      if (seen.Repeat(1)) {
        PathStep step(path_, key);
        RepeatedKey(key);
      }
      // Stored without a check: ComponentType tests it after the loop and reports it under "type".
      typeValue = v;
      hasType = true;
    } else {
      PathStep step(path_, key);
      UnknownKey(key, "a component", kComponentKeys);
    }
  }
  if (!hasType) {
    Error("a component needs a \"type\"");
    return;
  }
  const TypeInfo* type = ComponentType(typeValue);
  if (!type) return;
  Component* component = nullptr;
  // An instance's entry adjusts the component that the template already made. The dynamic type has
  // to match exactly, so a derived component is not taken for its base; among several of the same
  // type the last one is used.
  if (mergeSameType) {
    for (const auto& existing : node.components()) {
      const Component& candidate = *existing;
      if (std::type_index(typeid(candidate)) == type->cpp) component = existing.get();
    }
  }
  if (!component) {
    // Tested after the search for an existing component, because it matters just when a new one
    // has to be made.
    if (!type->instantiable) {
      PathStep step(path_, "type");
      Error("component type '" + type->name + "' cannot be created (a base type)");
      return;
    }
    component = type->addComponent(node);
  }
  PathStep step(path_, "fields");
  ReadFields(hasFields ? object(fields) : object(), hasFields, *type, type->fromObject(component));
}

// Reports the error itself and returns null, so the caller just stops. Base types pass here;
// ReadComponent refuses them when it comes to creating one.
const TypeInfo* FileLoader::ComponentType(element typeValue) {
  PathStep step(path_, "type");
  if (!Expect(typeValue, element_type::STRING, "a component type name")) return nullptr;
  std::string_view typeName = typeValue.get_string().value_unsafe();
  const TypeInfo* type = CachedType(typeName);
  if (!type || type->category != TypeCategory::Component) {
    Error("unknown component type '" + std::string(typeName) + "'" +
          Suggest(typeName, Instantiable(TypeCategory::Component)));
    return nullptr;
  }
  return type;
}

void FileLoader::CheckConflicts(const Node& node) {
  const auto& components = node.components();
  if (components.size() < 2) return;
  for (const auto& component : components) {
    const SeenComponentType& seen = SeenType(*component);
    // The flag is false for unregistered types, so `type` is not null past this line.
    if (!seen.conflicts) continue;
    const TypeInfo* type = seen.type;
    for (const std::string& conflict : type->AllConflicts()) {
      const TypeInfo* other = Registry::Get().Find(conflict);
      // A declared conflict whose name is not registered is skipped without a message.
      if (!other) continue;
      for (const auto& candidate : components) {
        // A component is not compared with itself, so a type that conflicts with its own kind is
        // reported when a second one is present. If two types name each other, the pair is
        // reported from both sides.
        if (candidate == component || !other->isInstance(candidate.get())) continue;
        Error("node '" + node.name() + "' has both " + type->name + " and " + conflict +
              ", which must not share a node");
      }
    }
  }
}

// Type names seen in this file (a file uses few types, many times).
const TypeInfo* FileLoader::CachedType(std::string_view name) {
  // A plain scan of a short list. Failed lookups are stored as null too, so a misspelt type used
  // many times is looked up once while there is room.
  for (const auto& [known, type] : typesByName_) {
    if (known == name) return type;
  }
  const TypeInfo* type = Registry::Get().Find(name);
  // Past 32 names the registry is asked directly, which keeps the scan short. The stored names are
  // views into the document, which must outlive them.
  if (typesByName_.size() < 32) typesByName_.emplace_back(name, type);
  return type;
}

// The registered type of a component, remembered per C++ type: looking a type_index up hashes
// its mangled name. Whether the type declares conflicts is remembered with it, so a node whose
// types declare none (most) is checked without asking each type again.
const FileLoader::SeenComponentType& FileLoader::SeenType(const Component& component) {
  // Comparing addresses is cheap. Should one type have two type_info objects, as can happen across
  // shared libraries, the cost is a second entry, not a wrong answer.
  const std::type_info* cpp = &typeid(component);
  for (const SeenComponentType& seen : componentTypes_) {
    if (seen.cpp == cpp) return seen;
  }
  const TypeInfo* type = Registry::Get().Find(std::type_index(*cpp));
  // The push may move the vector, so a reference returned earlier is valid only until the next
  // call; CheckConflicts is done with one before it asks for the next.
  componentTypes_.push_back({cpp, type, type && !type->AllConflicts().empty()});
  return componentTypes_.back();
}

}  // namespace keyhole::engine::content
