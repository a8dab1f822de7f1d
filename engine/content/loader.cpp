#include "engine/content/loader.h"

#include <simdjson.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "engine/content/json_text.h"
#include "engine/content/scratch.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/plugin.h"

namespace keyhole::engine::content {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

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
  if (items.size() > limit) out += "\n(" + std::to_string(items.size() - limit) + " more)";
  return out;
}

Object* TemplateAssets::Add(std::unique_ptr<Object> asset) {
  assets_.push_back(std::move(asset));
  return assets_.back().get();
}

namespace {

constexpr size_t kMaxDiagnostics = 200;
constexpr int kMaxTemplateDepth = 16;
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

// ---------------------------------------------------------------------------------------------
// Parsing

// Parsers keep their buffers between files, so loading one file after another allocates little.
class ParserPool {
 public:
  std::unique_ptr<simdjson::dom::parser> Take() {
    if (free_.empty()) return std::make_unique<simdjson::dom::parser>();
    auto parser = std::move(free_.back());
    free_.pop_back();
    return parser;
  }
  void Give(std::unique_ptr<simdjson::dom::parser> parser) {
    if (free_.size() < 4) free_.push_back(std::move(parser));
  }

 private:
  std::vector<std::unique_ptr<simdjson::dom::parser>> free_;
};

ParserPool& Parsers() {
  thread_local ParserPool pool;
  return pool;
}

// A parsed file: owns its text and parser, so its elements stay valid while it lives.
class Document {
 public:
  Document() : parser_(Parsers().Take()) {}
  ~Document() { Parsers().Give(std::move(parser_)); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Parses `text` (already padded when it came from a file). Reports syntax errors to `out`.
  bool Parse(simdjson::padded_string text, const std::string& file, Diagnostics& out) {
    text_ = std::move(text);
    if (parser_->parse(text_).get(root_) == simdjson::SUCCESS) return CheckTop(file, out);
    std::string_view original(text_.data(), text_.size());
    if (MayHaveComments(original)) {
      simdjson::padded_string blanked(BlankComments(original));
      if (parser_->parse(blanked).get(root_) == simdjson::SUCCESS) {
        text_ = std::move(blanked);
        return CheckTop(file, out);
      }
    }
    Diagnostic error;
    error.file = file;
    if (auto syntax = FindSyntaxError(original)) {
      error.line = syntax->line;
      error.column = syntax->column;
      error.message = "syntax error: " + syntax->message;
    } else {
      auto code = parser_->parse(text_).error();
      error.message = std::string("syntax error: ") + simdjson::error_message(code);
    }
    out.items.push_back(std::move(error));
    return false;
  }

  element root() const { return root_; }
  size_t size() const { return text_.size(); }

 private:
  bool CheckTop(const std::string& file, Diagnostics& out) {
    if (root_.type() == element_type::OBJECT) return true;
    out.items.push_back({file, 0, 0, "", "expected an object at the top of the file"});
    return false;
  }

  std::unique_ptr<simdjson::dom::parser> parser_;
  simdjson::padded_string text_;
  element root_;
};

std::optional<simdjson::padded_string> ReadPadded(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxFileBytes) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  simdjson::padded_string text(size);
  in.read(text.data(), static_cast<std::streamsize>(size));
  if (static_cast<size_t>(in.gcount()) != size) return std::nullopt;
  return text;
}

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

bool IsNumber(element value) {
  auto t = value.type();
  return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// Compares a key with a literal of known length, so the compiler compares a word or two in
// place instead of calling memcmp for every key of every node.
template <size_t N>
bool KeyIs(std::string_view key, const char (&literal)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

bool IsScalar(ValueKind kind) {
  return kind == ValueKind::Bool || kind == ValueKind::Int || kind == ValueKind::Float ||
         kind == ValueKind::String || kind == ValueKind::Enum;
}

// A number that fits a float (vectors, colours and transforms hold floats), read once. Flattened:
// this runs for every vector component, and the tape read is a few instructions once inlined.
[[gnu::flatten]] bool AsFloat(element value, float& out) {
  double number;
  if (value.get_double().get(number) != simdjson::SUCCESS ||
      std::abs(number) > std::numeric_limits<float>::max())
    return false;
  out = static_cast<float>(number);
  return true;
}

// ---------------------------------------------------------------------------------------------
// JSON paths, formatted only when a message needs one. Nesting is bounded by the parser's
// depth limit, so a fixed stack suffices.

class JsonPath {
 public:
  void Key(std::string_view key) { Push({key, 0}); }
  void Index(size_t index) { Push({{}, index + 1}); }
  void Pop() { --size_; }
  std::string ToString() const {
    std::string out;
    for (size_t i = 0; i < size_ && i < kDepth; ++i) {
      const Segment& s = segments_[i];
      if (s.index) {
        out += "[" + std::to_string(s.index - 1) + "]";
      } else {
        if (!out.empty()) out += ".";
        out += s.key;
      }
    }
    return out;
  }

 private:
  struct Segment {
    std::string_view key;
    size_t index;  // 1-based; 0 for keys
  };
  static constexpr size_t kDepth = 2 * simdjson::DEFAULT_MAX_DEPTH + 8;
  void Push(Segment segment) {
    if (size_ < kDepth) segments_[size_] = segment;
    ++size_;
  }
  std::array<Segment, kDepth> segments_;
  size_t size_ = 0;
};

class PathStep {
 public:
  PathStep(JsonPath& path, std::string_view key) : path_(path) { path_.Key(key); }
  PathStep(JsonPath& path, size_t index) : path_(path) { path_.Index(index); }
  ~PathStep() { path_.Pop(); }
  PathStep(const PathStep&) = delete;
  PathStep& operator=(const PathStep&) = delete;

 private:
  JsonPath& path_;
};

std::string Suggest(std::string_view name, const std::vector<std::string>& candidates) {
  std::string nearest = NearestName(name, candidates);
  return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
}

std::vector<std::string> FieldNames(const TypeInfo& type) {
  std::vector<std::string> names;
  for (const auto& flat : type.AllFields())
    names.push_back(flat.field->name);
  return names;
}

std::vector<std::string> Instantiable(TypeCategory category) {
  std::vector<std::string> names;
  for (const TypeInfo* info : Registry::Get().Types()) {
    if (info->category == category && info->instantiable) names.push_back(info->name);
  }
  return names;
}

const std::vector<std::string> kTopKeys = {"nodes", "assets", "layers"};
const std::vector<std::string> kNodeKeys = {"id",       "name",      "tag",        "layer",
                                            "active",   "transform", "components", "children",
                                            "template", "overrides"};
const std::vector<std::string> kComponentKeys = {"type", "fields"};
const std::vector<std::string> kAssetKeys = {"id", "type", "name", "fields"};
const std::vector<std::string> kTransformKeys = {"position", "rotation", "scale"};

Layers& FallbackLayers() {
  static Layers layers;
  return layers;
}

// ---------------------------------------------------------------------------------------------
// One file (a scene or a template) being built.

struct Target {
  Node* node = nullptr;
  Object* asset = nullptr;
};

// The ids of one file, in the order they were defined. Open addressing over a flat list: a scene
// of ten thousand nodes costs no allocation per id.
class IdTable {
 public:
  struct Entry {
    std::string_view id;
    Target target;
  };

  void reserve(size_t count) {
    entries_.reserve(count);
    size_t capacity = 16;
    while (capacity < count * 2)
      capacity *= 2;
    Rehash(capacity);
  }
  // False when the id is already taken.
  bool emplace(std::string_view id, Target target) {
    if ((entries_.size() + 1) * 2 > slots_.size()) Rehash(std::max<size_t>(16, slots_.size() * 2));
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(id) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == 0) {
        entries_.push_back({id, target});
        slots_[i] = static_cast<uint32_t>(entries_.size());
        return true;
      }
      if (entries_[slots_[i] - 1].id == id) return false;
    }
  }
  // Starts loading the slot where `id` will go: the table is large, and the node built in the
  // meantime hides most of the wait.
  void prefetch(std::string_view id) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Hash(id) & (slots_.size() - 1)], 1);
  }
  const Target* find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    size_t mask = slots_.size() - 1;
    for (size_t i = Hash(id) & mask; slots_[i] != 0; i = (i + 1) & mask) {
      const Entry& entry = entries_[slots_[i] - 1];
      if (entry.id == id) return &entry.target;
    }
    return nullptr;
  }
  std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
  std::vector<Entry>::const_iterator end() const { return entries_.end(); }

 private:
  static uint64_t Hash(std::string_view text) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (char c : text)
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash ^ (hash >> 29);
  }
  void Rehash(size_t capacity) {
    slots_.assign(capacity, 0);
    size_t mask = capacity - 1;
    for (size_t n = 0; n < entries_.size(); ++n) {
      size_t i = Hash(entries_[n].id) & mask;
      while (slots_[i] != 0)
        i = (i + 1) & mask;
      slots_[i] = static_cast<uint32_t>(n + 1);
    }
  }

  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // 1-based indices into entries_; 0 is empty
};

class FileLoader {
 public:
  FileLoader(std::string file, const LoadOptions& options, Diagnostics& out, int depth,
             std::vector<std::string>& templateStack)
      : file_(std::move(file)),
        options_(options),
        out_(out),
        depth_(depth),
        templateStack_(templateStack) {}

  // Nodes with components take a few hundred bytes each: size the id table once for the file
  // instead of rehashing as it fills (and keep it small enough to stay in cache).
  void ExpectBytes(size_t bytes) { ids_.reserve(bytes / 100 + 16); }

  void ReadScene(object top, Scene& scene) {
    scene_ = &scene;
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

  std::unique_ptr<Node> ReadTemplate(object top) {
    element nodes;
    array list;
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
    if (!templateRoot_) return nullptr;
    ReadTop(top, [&](std::unique_ptr<Object> asset) {
      auto* holder = templateRoot_->GetComponent<TemplateAssets>();
      if (!holder) holder = templateRoot_->AddComponent<TemplateAssets>();
      return holder->Add(std::move(asset));
    });
    return std::move(templateRoot_);
  }

  // Resolves references and runs the registered checks.
  void Finish() {
    ResolveReferences();
    RunValidators();
  }

  const IdTable& ids() const { return ids_; }

 private:
  struct PendingReference {
    void* field;
    const ValueType* type;
    std::string id;
    std::string path;
  };
  struct PendingValidation {
    const TypeInfo* type;
    void* object;
    std::string path;
  };

  // Diagnostics ------------------------------------------------------------------------------
  [[gnu::noinline, gnu::cold]] void Error(std::string message) {
    ErrorAt(path_.ToString(), std::move(message));
  }
  [[gnu::noinline, gnu::cold]] void ErrorAt(std::string path, std::string message) {
    if (out_.items.size() >= kMaxDiagnostics) return;
    out_.items.push_back({file_, 0, 0, std::move(path), std::move(message)});
  }
  bool Expect(element value, element_type type, const char* expected) {
    if (value.type() == type) [[likely]]
      return true;
    return WrongType(value, expected);
  }
  [[gnu::noinline, gnu::cold]] bool WrongType(element value, const char* expected) {
    Error(std::string("expected ") + expected + ", found " + Found(value));
    return false;
  }
  [[gnu::noinline, gnu::cold]] bool Mismatch(element value, const std::string& expected) {
    Error("expected " + expected + ", found " + Found(value));
    return false;
  }
  [[gnu::noinline, gnu::cold]] void UnknownKey(std::string_view key, const char* where,
                                               const std::vector<std::string>& known) {
    Error("unknown key '" + std::string(key) + "' in " + where + Suggest(key, known));
  }

  // Top level: layers and assets --------------------------------------------------------------
  template <class Sink>
  void ReadTop(object top, Sink&& sink) {
    for (auto [key, value] : top) {
      if (KeyIs(key, "layers")) {
        PathStep step(path_, key);
        ReadLayers(value);
      } else if (KeyIs(key, "assets")) {
        PathStep step(path_, key);
        if (!Expect(value, element_type::ARRAY, "an array of assets")) continue;
        size_t i = 0;
        for (element asset : array(value)) {
          PathStep at(path_, i++);
          ReadAsset(asset, sink);
        }
      } else if (!KeyIs(key, "nodes")) {
        UnknownKey(key, "the file", kTopKeys);
      }
    }
  }

  Layers& layers() {
    if (options_.layers) return *options_.layers;
    if (Engine* engine = Engine::TryGet()) return engine->physics().layers();
    return FallbackLayers();
  }

  void ReadLayers(element value) {
    if (!Expect(value, element_type::OBJECT, "an object of layer names and numbers")) return;
    for (auto [name, number] : object(value)) {
      PathStep step(path_, name);
      int64_t layer;
      if (number.get_int64().get(layer) || layer < 0 || layer >= Layers::kCount) {
        Error("expected a layer number from 0 to 31");
        continue;
      }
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
  void ReadAsset(element value, Sink& sink) {
    if (!Expect(value, element_type::OBJECT, "an asset object")) return;
    object entry(value);
    std::string_view id, typeName, name;
    element fields;
    bool hasFields = false;
    for (auto [key, v] : entry) {
      PathStep step(path_, key);
      if (KeyIs(key, "id")) {
        if (Expect(v, element_type::STRING, "a string")) id = v.get_string().value_unsafe();
      } else if (KeyIs(key, "type")) {
        if (Expect(v, element_type::STRING, "a type name"))
          typeName = v.get_string().value_unsafe();
      } else if (KeyIs(key, "name")) {
        if (Expect(v, element_type::STRING, "a string")) name = v.get_string().value_unsafe();
      } else if (KeyIs(key, "fields")) {
        hasFields = Expect(v, element_type::OBJECT, "an object of fields");
        fields = v;
      } else {
        UnknownKey(key, "an asset", kAssetKeys);
      }
    }
    if (id.empty()) Error("an asset needs an \"id\"");
    if (typeName.empty()) {
      Error("an asset needs a \"type\"");
      return;
    }
    const TypeInfo* type = Registry::Get().Find(typeName);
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
      ReadFields(hasFields ? object(fields) : object(), hasFields, *type, self);
    }
    Object* raw = sink(std::move(asset));
    if (!id.empty()) RegisterId(id, {nullptr, raw});
  }

  void RegisterId(std::string_view id, Target target) {
    if (!ids_.emplace(id, target)) {
      Error("duplicate id '" + std::string(id) + "'; ids must be unique within a file");
    }
  }

  // Nodes ----------------------------------------------------------------------------------------
  // Reads a node under `parent` (nullptr: a root of the scene, or the template's root).
  void ReadNode(element value, Node* parent) {
    if (!Expect(value, element_type::OBJECT, "a node object")) return;
    object entry(value);
    std::string_view name, id;
    bool named = false;
    for (auto [key, v] : entry) {
      if (KeyIs(key, "template")) {
        ReadInstance(entry, v, parent);
        return;
      }
      if (KeyIs(key, "id") && v.is_string()) id = v.get_string().value_unsafe();
      if (KeyIs(key, "name") && v.is_string()) {
        name = v.get_string().value_unsafe();
        named = true;
      }
    }
    if (!named) name = id.empty() ? std::string_view("Node") : id;
    if (!id.empty()) ids_.prefetch(id);
    Node* node = Attach(Node::CreateDetached(std::string(name)), parent);
    if (!id.empty()) RegisterId(id, {node, nullptr});
    ReadNodeBody(entry, *node, nullptr, /*named=*/true);
  }

  Node* Attach(std::unique_ptr<Node> node, Node* parent) {
    Node* raw = node.get();
    if (parent) {
      parent->AdoptChild(std::move(node));
    } else if (scene_) {
      scene_->AdoptRoot(std::move(node));
    } else if (!templateRoot_) {
      templateRoot_ = std::move(node);
    }
    return raw;
  }

  // The keys of a node entry. For a template instance (`instance` set) components of a type the
  // node already has are merged instead of added, and "overrides" reach inside the template.
  void ReadNodeBody(object entry, Node& node, FileLoader* instance, bool named = false) {
    for (auto [key, value] : entry) {
      PathStep step(path_, key);
      if (KeyIs(key, "id") || KeyIs(key, "template")) {
        if (!value.is_string()) Expect(value, element_type::STRING, "a string");
      } else if (KeyIs(key, "name")) {
        if (Expect(value, element_type::STRING, "a string") && !named)
          node.SetName(std::string(value.get_string().value_unsafe()));
      } else if (KeyIs(key, "tag")) {
        if (Expect(value, element_type::STRING, "a string"))
          node.SetTag(std::string(value.get_string().value_unsafe()));
      } else if (KeyIs(key, "layer")) {
        ReadLayer(value, node);
      } else if (KeyIs(key, "active")) {
        if (Expect(value, element_type::BOOL, "true or false"))
          node.SetActive(value.get_bool().value_unsafe());
      } else if (KeyIs(key, "transform")) {
        ReadTransform(value, node.transform());
      } else if (KeyIs(key, "components")) {
        if (!Expect(value, element_type::ARRAY, "an array of components")) continue;
        size_t i = 0;
        for (element component : array(value)) {
          PathStep at(path_, i++);
          ReadComponent(component, node, instance != nullptr);
        }
      } else if (KeyIs(key, "children")) {
        if (!Expect(value, element_type::ARRAY, "an array of nodes")) continue;
        size_t i = 0;
        for (element child : array(value)) {
          PathStep at(path_, i++);
          ReadNode(child, &node);
        }
      } else if (KeyIs(key, "overrides") && instance) {
        ReadOverrides(value, *instance);
      } else {
        UnknownKey(key, "a node", kNodeKeys);
      }
    }
    CheckConflicts(node);
  }

  void ReadLayer(element value, Node& node) {
    if (value.is_string()) {
      std::string_view name = value.get_string().value_unsafe();
      int layer = layers().NameToLayer(name);
      if (layer < 0) {
        std::vector<std::string> known;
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

  // Reads 2 or 3 numbers ([x, y] leaves z at its current value) or {"x":..,"y":..,"z":..}.
  [[gnu::flatten]] bool ReadVector(element value, float* out, int minCount, int maxCount) {
    if (value.type() == element_type::ARRAY) {
      array list(value);
      int count = static_cast<int>(list.size());
      if (count < minCount || count > maxCount) {
        Error("expected " + std::to_string(minCount) +
              (minCount == maxCount ? "" : " to " + std::to_string(maxCount)) + " numbers, found " +
              std::to_string(count));
        return false;
      }
      int i = 0;
      for (element v : list) {
        if (!AsFloat(v, out[i++])) {
          Error(IsNumber(v) ? std::string("number out of range")
                            : std::string("expected numbers, found ") + Found(v));
          return false;
        }
      }
      return true;
    }
    if (value.type() == element_type::OBJECT) {
      static constexpr std::string_view kAxes[] = {"x", "y", "z", "w"};
      for (auto [key, v] : object(value)) {
        int axis = -1;
        for (int i = 0; i < maxCount; ++i) {
          if (key == kAxes[i]) axis = i;
        }
        if (axis < 0 || !AsFloat(v, out[axis])) {
          Error("expected an object of numbers x, y" + std::string(maxCount > 2 ? ", z" : ""));
          return false;
        }
      }
      return true;
    }
    Error(std::string("expected an array of numbers, found ") + Found(value));
    return false;
  }

  [[gnu::flatten]] void ReadTransform(element value, Transform& transform) {
    if (!Expect(value, element_type::OBJECT, "an object with position, rotation, scale")) return;
    for (auto [key, v] : object(value)) {
      PathStep step(path_, key);
      if (KeyIs(key, "position")) {
        glm::vec3 p = transform.localPosition();
        if (ReadVector(v, &p.x, 2, 3)) transform.SetLocalPosition(p);
      } else if (KeyIs(key, "rotation")) {
        glm::vec3 r = transform.localEulerAngles();
        float z;
        if (AsFloat(v, z)) {
          transform.SetLocalEulerAngles({0.0f, 0.0f, z});
        } else if (ReadVector(v, &r.x, 3, 3)) {
          transform.SetLocalEulerAngles(r);
        }
      } else if (KeyIs(key, "scale")) {
        glm::vec3 s = transform.localScale();
        float uniform;
        if (AsFloat(v, uniform)) {
          transform.SetLocalScale(glm::vec3(uniform));
        } else if (ReadVector(v, &s.x, 2, 3)) {
          transform.SetLocalScale(s);
        }
      } else {
        UnknownKey(key, "a transform", kTransformKeys);
      }
    }
  }

  void ReadComponent(element value, Node& node, bool mergeSameType) {
    if (!Expect(value, element_type::OBJECT, "a component object")) return;
    object entry(value);
    element fields, typeValue;
    bool hasFields = false, hasType = false;
    for (auto [key, v] : entry) {
      if (KeyIs(key, "fields")) {
        PathStep step(path_, key);
        hasFields = Expect(v, element_type::OBJECT, "an object of fields");
        fields = v;
      } else if (KeyIs(key, "type")) {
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
    if (mergeSameType) {
      for (const auto& existing : node.components()) {
        const Component& candidate = *existing;
        if (std::type_index(typeid(candidate)) == type->cpp) component = existing.get();
      }
    }
    if (!component) {
      if (!type->instantiable) {
        PathStep step(path_, "type");
        Error("component type '" + type->name + "' cannot be created (a base type)");
        return;
      }
      component = type->addComponent(node);
    }
    PathStep step(path_, "fields");
    ReadFields(hasFields ? object(fields) : object(), hasFields, *type,
               type->fromObject(component));
  }

  const TypeInfo* ComponentType(element typeValue) {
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

  void CheckConflicts(const Node& node) {
    const auto& components = node.components();
    if (components.size() < 2) return;
    for (const auto& component : components) {
      const TypeInfo* type = TypeOfComponent(*component);
      if (!type || type->AllConflicts().empty()) continue;
      for (const std::string& conflict : type->AllConflicts()) {
        const TypeInfo* other = Registry::Get().Find(conflict);
        if (!other) continue;
        for (const auto& candidate : components) {
          if (candidate == component || !other->isInstance(candidate.get())) continue;
          Error("node '" + node.name() + "' has both " + type->name + " and " + conflict +
                ", which must not share a node");
        }
      }
    }
  }

  // Type names seen in this file (a file uses few types, many times).
  const TypeInfo* CachedType(std::string_view name) {
    for (const auto& [known, type] : typesByName_) {
      if (known == name) return type;
    }
    const TypeInfo* type = Registry::Get().Find(name);
    if (typesByName_.size() < 32) typesByName_.emplace_back(name, type);
    return type;
  }

  // The registered type of a component, remembered per C++ type: looking a type_index up
  // hashes its mangled name.
  const TypeInfo* TypeOfComponent(const Component& component) {
    const std::type_info* cpp = &typeid(component);
    for (const auto& [known, type] : componentTypes_) {
      if (known == cpp) return type;
    }
    const TypeInfo* type = Registry::Get().Find(std::type_index(*cpp));
    componentTypes_.emplace_back(cpp, type);
    return type;
  }

  // Template instances -------------------------------------------------------------------------
  void ReadInstance(object entry, element templateName, Node* parent) {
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
  std::unique_ptr<Node> BuildInstance(const std::string& path, FileLoader*& instance) {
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

  void ReadOverrides(element value, FileLoader& instance) {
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

  // Fields ---------------------------------------------------------------------------------------
  void ReadFields(object fields, bool present, const TypeInfo& type, void* self) {
    if (present) {
      for (auto [key, value] : fields) {
        PathStep step(path_, key);
        const TypeInfo::FlatField* flat = type.FindField(key);
        if (!flat) {
          Error("unknown field '" + std::string(key) + "' on " + type.name +
                Suggest(key, FieldNames(type)));
          continue;
        }
        ReadField(value, *flat, self);
      }
    }
    if (type.HasRequiredFields()) CheckRequired(fields, present, type);
    if (type.HasValidators()) validations_.push_back({&type, self, path_.ToString()});
  }

  void ReadField(element value, const TypeInfo::FlatField& flat, void* self) {
    const FieldInfo& field = *flat.field;
    if (field.address) {
      ReadValue(value, *field.type, flat.Address(self), field);
      return;
    }
    const ValueType& type = field.type->Resolved();
    if (type.HoldsReferences() || !type.construct) {
      Error("field '" + field.name + "' cannot be set from content (a property with references)");
      return;
    }
    Scratch scratch(type);
    // Vectors, lists and records may be given in part: start from the current value.
    if (!IsScalar(type.kind)) field.get(flat.Owner(self), scratch.get());
    if (ReadValue(value, type, scratch.get(), field)) field.set(flat.Owner(self), scratch.get());
  }

  void CheckRequired(object fields, bool present, const TypeInfo& type) {
    for (const auto& flat : type.AllFields()) {
      if (!flat.field->required) continue;
      element value;
      bool given = present && fields[flat.field->name].get(value) == simdjson::SUCCESS &&
                   !value.is_null() &&
                   !(value.is_string() && value.get_string().value_unsafe().empty());
      if (!given) {
        Error("missing required field '" + flat.field->name + "' on " + type.name);
      }
    }
  }

  // Reads every element of a JSON array into a list or fixed array already sized to match.
  bool ReadElements(array list, const ValueType& type, void* address, const FieldInfo& field) {
    size_t i = 0;
    bool ok = true;
    for (element item : list) {
      PathStep at(path_, i);
      ok &= ReadValue(item, *type.element, type.at(address, i++), field);
    }
    return ok;
  }

  bool ReadValue(element value, const ValueType& declared, void* address, const FieldInfo& field) {
    const ValueType& type = declared.Resolved();
    switch (type.kind) {
      case ValueKind::Bool:
        if (!Expect(value, element_type::BOOL, "true or false")) return false;
        type.setBool(address, value.get_bool().value_unsafe());
        return true;
      case ValueKind::Int:
        return ReadInt(value, type, address);
      case ValueKind::Float: {
        double number;
        if (value.get_double().get(number) != simdjson::SUCCESS) {
          Error(std::string("expected a number, found ") + Found(value));
          return false;
        }
        if (std::abs(number) > type.maxFloat) {
          Error("number out of range");
          return false;
        }
        type.setFloat(address, number);
        return true;
      }
      case ValueKind::String: {
        if (!Expect(value, element_type::STRING, "a string")) return false;
        std::string_view text = value.get_string().value_unsafe();
        type.string(address)->assign(text);
        if (field.names != Names::Nothing && !text.empty() && options_.onNamed)
          options_.onNamed({field.names, std::string(text), file_, path_.ToString()});
        return true;
      }
      case ValueKind::Enum:
        return ReadEnum(value, type, address);
      case ValueKind::IntVector2: {
        float v[2] = {0, 0};
        int ints[2];
        type.getInts(address, ints);
        v[0] = static_cast<float>(ints[0]);
        v[1] = static_cast<float>(ints[1]);
        if (!ReadVector(value, v, 2, 2)) return false;
        for (int i = 0; i < 2; ++i) {
          if (v[i] != static_cast<float>(static_cast<int>(v[i]))) {
            Error("expected whole numbers");
            return false;
          }
          ints[i] = static_cast<int>(v[i]);
        }
        type.setInts(address, ints);
        return true;
      }
      case ValueKind::Vector2:
      case ValueKind::Vector3: {
        float v[3];
        type.getFloats(address, v);
        if (!ReadVector(value, v, 2, type.components)) return false;
        type.setFloats(address, v);
        return true;
      }
      case ValueKind::Color:
        return ReadColor(value, type, address);
      case ValueKind::NodeRef:
      case ValueKind::ComponentRef:
      case ValueKind::AssetRef:
        if (value.is_null()) {
          type.setRef(address, nullptr);
          return true;
        }
        if (!Expect(value, element_type::STRING, "an id (a string) or null")) return false;
        pending_.push_back(
            {address, &type, std::string(value.get_string().value_unsafe()), path_.ToString()});
        return true;
      case ValueKind::List: {
        if (!value.is_array()) return Mismatch(value, "a list of " + type.element->Display());
        array list(value);
        type.resize(address, list.size());
        return ReadElements(list, type, address, field);
      }
      case ValueKind::Array: {
        if (!value.is_array()) return Mismatch(value, "an array of " + type.element->Display());
        array list(value);
        if (list.size() != type.arrayCount) {
          Error("expected " + std::to_string(type.arrayCount) + " elements, found " +
                std::to_string(list.size()));
          return false;
        }
        return ReadElements(list, type, address, field);
      }
      case ValueKind::Record: {
        const TypeInfo* record = type.Record();
        if (!record) {
          Error("the field's record type is not registered");
          return false;
        }
        if (!value.is_object()) return Mismatch(value, "a " + record->name + " object");
        ReadFields(object(value), true, *record, address);
        return true;
      }
      case ValueKind::Deferred:
        break;
    }
    Error("the field's type is not registered");
    return false;
  }

  [[gnu::flatten]] bool ReadInt(element value, const ValueType& type, void* address) {
    int64_t number = 0;
    double real = 0;
    if (value.get_int64().get(number) == simdjson::SUCCESS) {
      // an integer
    } else if (value.type() == element_type::UINT64) {
      Error("integer " + std::to_string(value.get_uint64().value_unsafe()) + " is out of range (" +
            std::to_string(type.minInt) + " to " + std::to_string(type.maxInt) + ")");
      return false;
    } else if (value.get_double().get(real) == simdjson::SUCCESS && std::trunc(real) == real &&
               std::abs(real) < 9.0e18) {
      number = static_cast<int64_t>(real);  // such as 3.0
    } else {
      Error(std::string("expected an integer, found ") + Found(value));
      return false;
    }
    if (number < type.minInt || number > type.maxInt) {
      Error("integer " + std::to_string(number) + " is out of range (" +
            std::to_string(type.minInt) + " to " + std::to_string(type.maxInt) + ")");
      return false;
    }
    type.setInt(address, number);
    return true;
  }

  bool ReadEnum(element value, const ValueType& type, void* address) {
    const EnumInfo* info = type.Enum();
    if (!info) {
      Error("the field's enumeration is not registered");
      return false;
    }
    std::vector<std::string> names;
    for (const auto& [name, number] : info->values)
      names.push_back(name);
    if (value.is_string()) {
      std::string_view name = value.get_string().value_unsafe();
      if (const int64_t* number = info->ValueOf(name)) {
        type.setInt(address, *number);
        return true;
      }
      std::string suggestion = Suggest(name, names);
      std::string list;
      for (const std::string& n : names)
        list += (list.empty() ? "" : ", ") + n;
      Error("unknown " + info->name + " value '" + std::string(name) + "'" +
            (suggestion.empty() ? "; expected one of " + list : suggestion));
      return false;
    }
    if (value.is_int64()) {
      int64_t number = value.get_int64().value_unsafe();
      if (info->NameOf(number)) {
        type.setInt(address, number);
        return true;
      }
      Error(std::to_string(number) + " is not a value of " + info->name);
      return false;
    }
    Error("expected a " + info->name + " name or number, found " + Found(value));
    return false;
  }

  bool ReadColor(element value, const ValueType& type, void* address) {
    float c[4] = {1, 1, 1, 1};
    if (value.is_string()) {
      std::string_view hex = value.get_string().value_unsafe();
      bool ok = (hex.size() == 7 || hex.size() == 9) && hex[0] == '#';
      for (size_t i = 1; ok && i < hex.size(); ++i)
        ok = std::isxdigit(static_cast<unsigned char>(hex[i])) != 0;
      if (!ok) {
        Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found '" + std::string(hex) + "'");
        return false;
      }
      for (size_t i = 0; i * 2 + 1 < hex.size(); ++i)
        c[i] = static_cast<float>(std::stoi(std::string(hex.substr(1 + i * 2, 2)), nullptr, 16)) /
               255.0f;
      type.setFloats(address, c);
      return true;
    }
    if (!ReadVector(value, c, 3, 4)) return false;
    type.setFloats(address, c);
    return true;
  }

  // References -----------------------------------------------------------------------------------
  void ResolveReferences() {
    for (const PendingReference& ref : pending_) {
      const Target* found = ids_.find(ref.id);
      if (!found) {
        std::vector<std::string> known;
        for (const auto& [id, target] : ids_)
          known.push_back(std::string(id));
        ErrorAt(ref.path, "dangling reference '" + ref.id + "': no node or asset has that id" +
                              Suggest(ref.id, known));
        continue;
      }
      const Target& target = *found;
      std::string wanted = ref.type->Display();
      switch (ref.type->kind) {
        case ValueKind::NodeRef:
          if (!target.node) {
            ErrorAt(ref.path, "'" + ref.id + "' is an asset, expected the id of a node");
            continue;
          }
          ref.type->setRef(ref.field, target.node);
          break;
        case ValueKind::ComponentRef: {
          if (!target.node) {
            ErrorAt(ref.path, "'" + ref.id + "' is an asset, expected the id of a node with a " +
                                  wanted + " component");
            continue;
          }
          Component* found = nullptr;
          for (const auto& component : target.node->components()) {
            if (ref.type->accepts(component.get())) {
              found = component.get();
              break;
            }
          }
          if (!found) {
            ErrorAt(ref.path, "node '" + ref.id + "' has no " + wanted + " component");
            continue;
          }
          ref.type->setRef(ref.field, found);
          break;
        }
        default:
          // A field typed as any engine object (a registry entry) takes a node as well.
          if (!target.asset && target.node && ref.type->accepts(target.node)) {
            ref.type->setRef(ref.field, target.node);
            break;
          }
          if (!target.asset) {
            ErrorAt(ref.path,
                    "'" + ref.id + "' is a node, expected the id of a " + wanted + " asset");
            continue;
          }
          if (!ref.type->accepts(target.asset)) {
            const TypeInfo* actual = TypeOf(*target.asset);
            ErrorAt(ref.path, "asset '" + ref.id + "' is a " +
                                  (actual ? actual->name : std::string("different type")) +
                                  ", expected a " + wanted);
            continue;
          }
          ref.type->setRef(ref.field, target.asset);
      }
    }
    pending_.clear();
  }

  void RunValidators() {
    for (const PendingValidation& v : validations_) {
      std::vector<std::string> problems;
      v.type->Validate(v.object, problems);
      for (std::string& problem : problems)
        ErrorAt(v.path, v.type->name + ": " + problem);
    }
    validations_.clear();
  }

  std::string file_;
  const LoadOptions& options_;
  Diagnostics& out_;
  int depth_;
  std::vector<std::string>& templateStack_;
  JsonPath path_;
  Scene* scene_ = nullptr;
  std::unique_ptr<Node> templateRoot_;
  IdTable ids_;
  std::vector<std::pair<const std::type_info*, const TypeInfo*>> componentTypes_;
  std::vector<std::pair<std::string_view, const TypeInfo*>> typesByName_;
  std::deque<std::string> ownedIds_;
  std::vector<PendingReference> pending_;
  std::vector<PendingValidation> validations_;
  std::vector<std::unique_ptr<FileLoader>> instances_;
  std::vector<std::unique_ptr<Document>> documents_;
};

LoadOptions WithDefaults(const LoadOptions& options) {
  LoadOptions resolved = options;
  if (resolved.contentRoot.empty()) {
    if (Engine* engine = Engine::TryGet()) resolved.contentRoot = engine->resources().contentRoot();
  }
  return resolved;
}

bool LoadScenePadded(simdjson::padded_string text, const std::string& file, Scene& scene,
                     Diagnostics& out, const LoadOptions& options) {
  size_t before = out.items.size();
  Document document;
  if (!document.Parse(std::move(text), file, out)) return false;
  LoadOptions resolved = WithDefaults(options);
  std::vector<std::string> stack;
  FileLoader loader(file, resolved, out, 0, stack);
  loader.ExpectBytes(document.size());
  loader.ReadScene(object(document.root()), scene);
  loader.Finish();
  return out.items.size() == before;
}

std::unique_ptr<Node> BuildTemplatePadded(simdjson::padded_string text, const std::string& file,
                                          const std::string& templatePath, Diagnostics& out,
                                          const LoadOptions& options) {
  size_t before = out.items.size();
  Document document;
  if (!document.Parse(std::move(text), file, out)) return nullptr;
  LoadOptions resolved = WithDefaults(options);
  std::vector<std::string> stack;
  if (!templatePath.empty()) stack.push_back(templatePath);
  FileLoader loader(file, resolved, out, 0, stack);
  std::unique_ptr<Node> root = loader.ReadTemplate(object(document.root()));
  loader.Finish();
  if (out.items.size() != before) return nullptr;
  return root;
}

// A relative path of plain names: no root, no "..", no empty parts, no backslashes.
bool IsSafeRelative(const std::string& path) {
  if (path.empty() || path.find('\\') != std::string::npos || path.find('\0') != std::string::npos)
    return false;
  std::filesystem::path p(path);
  if (p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p) {
    if (part == ".." || part == "." || part.empty()) return false;
  }
  return path.front() != '/' && path.back() != '/';
}

}  // namespace

bool LoadSceneText(std::string_view text, const std::string& file, Scene& scene, Diagnostics& out,
                   const LoadOptions& options) {
  return LoadScenePadded(simdjson::padded_string(text), file, scene, out, options);
}

bool LoadSceneFile(const std::filesystem::path& file, Scene& scene, Diagnostics& out,
                   const LoadOptions& options) {
  LoadOptions resolved = WithDefaults(options);
  std::string label = file.lexically_proximate(resolved.contentRoot).generic_string();
  auto text = ReadPadded(file);
  if (!text) {
    out.items.push_back({label, 0, 0, "", "the file cannot be read"});
    return false;
  }
  return LoadScenePadded(std::move(*text), label, scene, out, resolved);
}

std::unique_ptr<Node> BuildTemplate(const std::string& templatePath, Diagnostics& out,
                                    const LoadOptions& options) {
  LoadOptions resolved = WithDefaults(options);
  std::string label = "Resources/" + templatePath + ".json";
  auto file = TemplateFilePath(resolved.contentRoot, templatePath);
  std::optional<simdjson::padded_string> text;
  if (file) text = ReadPadded(*file);
  if (!text) {
    out.items.push_back({label, 0, 0, "", "missing template '" + templatePath + "'"});
    return nullptr;
  }
  return BuildTemplatePadded(std::move(*text), label, templatePath, out, resolved);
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
  if (!IsSafeRelative(sceneName) || sceneName.find('/') != std::string::npos) return std::nullopt;
  return contentRoot / "Scenes" / (sceneName + ".json");
}

std::optional<std::filesystem::path> TemplateFilePath(const std::filesystem::path& contentRoot,
                                                      const std::string& templatePath) {
  if (!IsSafeRelative(templatePath)) return std::nullopt;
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
             auto file = ExistingSceneFile(name);
             if (!file) return std::nullopt;
             Diagnostics problems;
             if (LoadSceneFile(*file, scene, problems)) return std::string();
             return problems.Summary();
           },
           [](const std::string& name) { return ExistingSceneFile(name).has_value(); });
     },
     {}});

}  // namespace

}  // namespace keyhole::engine::content
