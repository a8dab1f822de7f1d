// One content file (a scene or a template) being built: internal to the loader.
//
// The work is split by concern: nodes, components and the file's top level (file_loader.cpp),
// field values (values.cpp), template instances (instances.cpp), references and validators
// (references.cpp). Document and parser are in document.h, the id table in id_table.h.
#pragma once

#include <simdjson.h>

#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/content/document.h"
#include "engine/content/id_table.h"
#include "engine/content/loader.h"
#include "engine/content/reflect.h"

namespace keyhole::engine {
class Layers;
class Transform;
}  // namespace keyhole::engine

namespace keyhole::engine::content {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

inline constexpr size_t kMaxDiagnostics = 200;
inline constexpr int kMaxTemplateDepth = 16;

// What the loaders of one load share: the chain of templates being built (for cycles and
// messages), each template file parsed once however often it is placed, and the count of nodes
// that placed templates have built so far (against LoadOptions::maxNodes).
struct LoadContext {
  struct TemplateFile {
    std::unique_ptr<Document> document;  // null: the file did not parse (reported once)
    size_t nodes = 0;                    // nodes of one instance, once the first is built
  };
  std::vector<std::string> templateStack;
  std::unordered_map<std::string, TemplateFile> templates;
  size_t nodes = 0;
  bool overLimit = false;  // reported once; every later placement is skipped
};

// "an array", "a string", ... for messages.
const char* Found(element value);

inline bool IsNumber(element value) {
  auto t = value.type();
  return t == element_type::INT64 || t == element_type::UINT64 || t == element_type::DOUBLE;
}

// Compares a key with a literal of known length, so the compiler compares a word or two in
// place instead of calling memcmp for every key of every node.
template <size_t N>
bool KeyIs(std::string_view key, const char (&literal)[N]) {
  return key.size() == N - 1 && std::memcmp(key.data(), literal, N - 1) == 0;
}

// "; did you mean 'x'?" or empty.
std::string Suggest(std::string_view name, const std::vector<std::string>& candidates);

// JSON paths, formatted only when a message needs one. Nesting is bounded by the parser's
// depth limit, so a fixed stack suffices. Keys are views into the document.
class JsonPath {
 public:
  struct Segment {
    std::string_view key;
    size_t index;  // 1-based; 0 for keys
  };

  void Key(std::string_view key) { Push({key, 0}); }
  void Index(size_t index) { Push({{}, index + 1}); }
  void Pop() { --size_; }
  std::string ToString() const { return Format(segments_.data(), Depth()); }
  size_t Depth() const { return size_ < kDepth ? size_ : kDepth; }
  const Segment* segments() const { return segments_.data(); }
  static std::string Format(const Segment* segments, size_t count);

 private:
  static constexpr size_t kDepth = 2 * simdjson::DEFAULT_MAX_DEPTH + 8;
  void Push(Segment segment) {
    if (size_ < segments_.size()) {
      segments_[size_] = segment;
    } else if (size_ < kDepth) {
      segments_.push_back(segment);
    }
    ++size_;
  }
  // Grows with the deepest path seen: a loader is made per template instance, and a full-depth
  // array (about 50 KB) cleared for each one was a tenth of a level's load.
  std::vector<Segment> segments_;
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

class FileLoader {
 public:
  FileLoader(std::string file, const LoadOptions& options, Diagnostics& out, int depth,
             LoadContext& load);
  ~FileLoader();

  // Nodes with components take a few hundred bytes each: size the id table once for the file
  // instead of rehashing as it fills (and keep it small enough to stay in cache).
  // The saved paths (of references and validated objects) take about as many bytes again.
  void ExpectBytes(size_t bytes) {
    ids_.reserve(bytes / 100 + 16);
    pathPool_.reserve(bytes / sizeof(JsonPath::Segment));
  }

  void ReadScene(object top, Scene& scene);
  std::unique_ptr<Node> ReadTemplate(object top);
  // Resolves references and runs the registered checks.
  void Finish();

  const IdTable& ids() const { return ids_; }

 private:
  // A place in the file kept for a later message: a run of segments in pathPool_ (the
  // formatted path costs a few allocations, and most such places never need a message).
  struct SavedPath {
    uint32_t begin = 0;
    uint32_t count = 0;
  };
  struct PendingReference {
    void* field;
    const ValueType* type;
    std::string_view id;  // a view into the document, which outlives Finish
    SavedPath path;
  };
  struct PendingValidation {
    const TypeInfo* type;
    void* object;
    SavedPath path;
  };

  // Diagnostics (file_loader.cpp)
  [[gnu::noinline, gnu::cold]] void Error(std::string message);
  [[gnu::noinline, gnu::cold]] void ErrorAt(std::string path, std::string message);
  bool Expect(element value, element_type type, const char* expected) {
    if (value.type() == type) [[likely]]
      return true;
    return WrongType(value, expected);
  }
  [[gnu::noinline, gnu::cold]] bool WrongType(element value, const char* expected);
  [[gnu::noinline, gnu::cold]] bool Mismatch(element value, const std::string& expected);
  [[gnu::noinline, gnu::cold]] void UnknownKey(std::string_view key, const char* where,
                                               const std::vector<std::string>& known);
  // Keys read from one object, by their number (below kMax) in the reader's list of known keys
  // or the type's fields: JSON keeps one of two equal keys, so a repeat is reported, not lost.
  class SeenKeys {
   public:
    static constexpr size_t kMax = 64;
    // Whether key `number` was seen before in this object; marks it seen.
    bool Repeat(size_t number) {
      uint64_t bit = uint64_t{1} << number;
      bool seen = (bits_ & bit) != 0;
      bits_ |= bit;
      return seen;
    }

   private:
    uint64_t bits_ = 0;
  };
  // Whether `key` is among the first `count` keys of `value` (for fields past SeenKeys::kMax).
  [[gnu::noinline, gnu::cold]] static bool KeyAmongFirst(object value, std::string_view key,
                                                         size_t count);
  // Reports a repeated key in an object of free keys (layer names, template ids).
  void CheckKeysOnce(object value);
  [[gnu::noinline, gnu::cold]] void RepeatedKey(std::string_view key);
  SavedPath SavePath();
  std::string PathOf(SavedPath saved) const;

  // Top level, layers and assets (file_loader.cpp)
  template <class Sink>
  void ReadTop(object top, Sink&& sink);
  template <class Sink>
  void ReadAsset(element value, Sink& sink);
  Layers& layers();
  void ReadLayers(element value);
  void RegisterId(std::string_view id, Target target);

  // Nodes and components (file_loader.cpp)
  void ReadNode(element value, Node* parent);
  Node* Attach(std::unique_ptr<Node> node, Node* parent);
  // The keys of a node entry. For a template instance (`instance` set) components of a type the
  // node already has are merged instead of added, and "overrides" reach inside the template.
  void ReadNodeBody(object entry, Node& node, FileLoader* instance, bool named = false);
  void ReadLayer(element value, Node& node);
  void ReadComponent(element value, Node& node, bool mergeSameType);
  const TypeInfo* ComponentType(element typeValue);
  void CheckConflicts(const Node& node);
  const TypeInfo* CachedType(std::string_view name);
  struct SeenComponentType {
    const std::type_info* cpp;
    const TypeInfo* type;  // nullptr: not registered
    bool conflicts;        // whether the type (or a base) declares conflicts
  };
  const SeenComponentType& SeenType(const Component& component);

  // Template instances (instances.cpp)
  void ReadInstance(object entry, element templateName, Node* parent);
  std::unique_ptr<Node> BuildInstance(const std::string& path,
                                      std::unique_ptr<FileLoader>& instance);
  LoadContext::TemplateFile* TemplateDocument(const std::string& path);
  std::string TemplateChain(const std::string& path) const;
  void OverNodeLimit(const std::string& path);
  void ReadOverrides(element value, FileLoader& instance);

  // Fields and values (values.cpp)
  void ReadTransform(element value, Transform& transform);
  bool ReadVector(element value, float* out, int minCount, int maxCount);
  void ReadFields(object fields, bool present, const TypeInfo& type, void* self);
  void ReadField(element value, const TypeInfo::FlatField& flat, void* self);
  void CheckRequired(object fields, bool present, const TypeInfo& type);
  bool ReadElements(array list, const ValueType& type, void* address, const FieldInfo& field);
  bool ReadValue(element value, const ValueType& declared, void* address, const FieldInfo& field);
  bool ReadInt(element value, const ValueType& type, void* address);
  bool ReadEnum(element value, const ValueType& type, void* address);
  bool ReadColor(element value, const ValueType& type, void* address);

  // References and validators (references.cpp)
  void ResolveReferences();
  void ResolveReference(const PendingReference& ref);
  void RunValidators();

  std::string file_;
  const LoadOptions& options_;
  Diagnostics& out_;
  int depth_;
  LoadContext& load_;
  JsonPath path_;
  std::vector<JsonPath::Segment> pathPool_;
  Scene* scene_ = nullptr;
  std::unique_ptr<Node> templateRoot_;
  IdTable ids_;
  std::vector<SeenComponentType> componentTypes_;
  std::vector<std::pair<std::string_view, const TypeInfo*>> typesByName_;
  std::deque<std::string> ownedIds_;
  std::vector<PendingReference> pending_;
  std::vector<PendingValidation> validations_;
};

}  // namespace keyhole::engine::content
