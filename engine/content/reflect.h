// Reflection of authored types: components, data assets, plain records, enumerations.
//
// A type declares its content name and its authored fields once, in its own source file; the
// content loader, the content checker and tools read that one registry. Registration is a
// static builder chain:
//
//   KEYHOLE_ENUM(GameplayEvent)
//       .Value("FirstClick", GameplayEvent::FirstClick)
//       .Value("SimpleClick", GameplayEvent::SimpleClick);
//
//   KEYHOLE_RECORD(GameplayOperation)
//       .Field("gameEvent", &GameplayOperation::gameEvent)
//       .Field("gameAction", &GameplayOperation::gameAction).Required();
//
//   KEYHOLE_COMPONENT(GameplayObject)
//       .Base<InteractiveObject>()            // inherits the base's registered fields
//       .Field("operationsList", &GameplayObject::operationsList)
//       .ConflictsWith({"InventoryObject"});
//
//   KEYHOLE_ASSET(ShowMessageAction)
//       .Field("MessageKey", &ShowMessageAction::MessageKey).LocalizationKey();
//
// Each registered class (components, assets and records alike) names KEYHOLE_REFLECTED(Type);
// in its body (engine/content/reflected.h, a light header). The registration is a static member
// of the class, so it may name private fields such as `_isRoot`.
//
// Field value kinds: bool, integers, floats, std::string, registered enumerations (written by
// name, also read by number), integer 2-vectors (glm::ivec2, or a game type registered with
// KEYHOLE_INT_VECTOR2), glm::vec2 / glm::vec3, Color, Ref<Node>, Ref<T> of a component type,
// Ref<T> or T* of a data asset type (any Object that is neither a Node nor a Component),
// std::vector and std::array of these, and registered records (nested plain structs).
// Defaults are whatever the C++ type initialises its fields to.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/cast.h"
#include "engine/color.h"
#include "engine/component.h"
#include "engine/content/reflected.h"
#include "engine/node.h"
#include "engine/object.h"

namespace keyhole::engine::content {

enum class ValueKind {
  Bool,
  Int,
  Float,
  String,
  Enum,
  IntVector2,
  Vector2,
  Vector3,
  Color,
  NodeRef,
  ComponentRef,
  AssetRef,
  List,
  Array,
  Record,
  // A class type whose description is registered elsewhere (a record or a custom value such as
  // the game's integer vector); resolved through the registry when first used.
  Deferred,
};

// What a string field names, so the checker can look it up in the content folder.
enum class Names { Nothing, Sprite, Sound, Template, LocalizationKey, Scene };

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int64_t>> values;
  const std::string* NameOf(int64_t value) const;
  const int64_t* ValueOf(std::string_view name) const;
};

class TypeInfo;

namespace detail {
template <class T>
struct IsVector;
}  // namespace detail

// How one C++ value type is read and written. Built once per C++ type (ValueTypeOf<T>()).
struct ValueType {
  ValueKind kind = ValueKind::Bool;
  std::type_index cpp = typeid(void);
  std::string name;  // for messages: "boolean", "integer", ... (see Display)

  bool (*getBool)(const void*) = nullptr;
  void (*setBool)(void*, bool) = nullptr;
  int64_t (*getInt)(const void*) = nullptr;  // Int and Enum
  void (*setInt)(void*, int64_t) = nullptr;
  int64_t minInt = INT64_MIN, maxInt = INT64_MAX;
  double maxFloat = 0;  // the largest finite value of the field's floating type
  double (*getFloat)(const void*) = nullptr;
  void (*setFloat)(void*, double) = nullptr;
  std::string* (*string)(void*) = nullptr;
  // Vector2 (2), Vector3 (3), Color (4 channels r g b a), IntVector2 (2 ints).
  int components = 0;
  void (*getFloats)(const void*, float*) = nullptr;
  void (*setFloats)(void*, const float*) = nullptr;
  void (*getInts)(const void*, int*) = nullptr;
  void (*setInts)(void*, const int*) = nullptr;

  // References. setRef returns false when the object is not of the field's type.
  std::type_index target = typeid(void);
  bool (*setRef)(void*, Object*) = nullptr;
  Object* (*getRef)(const void*) = nullptr;
  bool (*accepts)(const Object*) = nullptr;

  // Lists (std::vector) and fixed arrays (std::array).
  const ValueType* element = nullptr;
  size_t arrayCount = 0;
  size_t (*size)(const void*) = nullptr;
  void (*resize)(void*, size_t) = nullptr;
  void* (*at)(void*, size_t) = nullptr;

  // A scratch value of this type (for properties read through setters): built in place in a
  // buffer of `byteSize` bytes aligned to `alignment`.
  size_t byteSize = 0;
  size_t alignment = 0;
  void (*construct)(void*) = nullptr;
  void (*destruct)(void*) = nullptr;
  void (*copy)(void* to, const void* from) = nullptr;

  // Enum: its names. Record: its type. Deferred: the registered description. Looked up lazily,
  // so registration order across source files does not matter.
  const EnumInfo* Enum() const;
  const TypeInfo* Record() const;
  const ValueType& Resolved() const {
    return kind == ValueKind::Deferred ? ResolveDeferred() : *this;
  }
  // The kind as an author reads it: "list of GameplayOperation", "ShowMessageAction", ...
  std::string Display() const;
  const ValueType& ResolveDeferred() const;
  // Whether the value holds references to other objects anywhere inside.
  bool HoldsReferences() const;

  // The lookups above, remembered once found (registration is over by then); the loader asks
  // them for every value it reads.
  mutable const EnumInfo* enumFound = nullptr;
  mutable const TypeInfo* recordFound = nullptr;
  mutable const ValueType* deferredFound = nullptr;
};

template <class T>
const ValueType& ValueTypeOf();

enum class TypeCategory { Component, Asset, Record };

struct FieldInfo {
  std::string name;
  const ValueType* type = nullptr;
  // Member fields: the field's address in an object of the registering type. Plain function
  // pointers, not std::function: the loader calls them for every field of every object. The
  // pointer to member is kept in `member` and read back by `address`, which knows its type.
  void* (*address)(const FieldInfo&, void*) = nullptr;
  alignas(std::max_align_t) unsigned char member[16] = {};
  // Properties (read and written through accessors): set from / get into a scratch value.
  void (*set)(void*, const void*) = nullptr;
  void (*get)(const void*, void*) = nullptr;
  Names names = Names::Nothing;
  // Values that are not names although the field names things (the flags a field may hold
  // instead of a scene, say); null: every non-empty value is a name.
  bool (*notAName)(std::string_view value) = nullptr;
  // Put before the value to form the name that is looked up: the folder of a template field
  // whose values name templates of one folder ("Particles/" + "Sparkle").
  const char* namesFolder = "";
  bool required = false;
  // A size or a count: content may not give a negative number (any component of a vector).
  bool notNegative = false;

  // Play state entries only (TypeBuilder::State): how the value is kept in a level state, the
  // size of the value (Raw) or of one element (List), the code that writes a value back (none:
  // the bytes are written as they were captured), and whether play only ever shortens the list
  // (operations retired as they fire), so a state keeps which of its first elements remain.
  enum class StateCodec : uint8_t { Raw, List, Text, TextList };
  StateCodec codec = StateCodec::Raw;
  uint16_t stateSize = 0;
  void (*restore)(void* owner, const void* value) = nullptr;
  bool onlyShrinks = false;
  // Kept only for objects for which this holds when capture begins (state that cannot change
  // anything for the others, such as a first-tap flag where no operation tells taps apart).
  bool (*keep)(const void* owner) = nullptr;
  // Turns a value into the one that stands for all values with the same future, for tools that
  // merge such states (a back stack with its retraced turns folded away).
  void (*canonical)(void* value) = nullptr;
};

class TypeInfo {
 public:
  struct Base {
    std::type_index type;
    void* (*upcast)(void*);
    // The base's registration, remembered once found.
    const TypeInfo* Info() const;
    mutable const TypeInfo* info = nullptr;
  };
  // A field of this type or of a base, with the casts that reach the registering type.
  struct FlatField {
    const FieldInfo* field;
    std::vector<void* (*)(void*)> path;
    // The object as the registering type (inline: asked for every field the loader sets).
    void* Owner(void* object) const {
      for (auto cast : path)
        object = cast(object);
      return object;
    }
    // nullptr for properties
    void* Address(void* object) const {
      return field->address ? field->address(*field, Owner(object)) : nullptr;
    }
  };
  using Validator = std::function<void(const void* object, std::vector<std::string>& problems)>;

  std::string name;
  TypeCategory category = TypeCategory::Record;
  std::type_index cpp = typeid(void);
  std::vector<FieldInfo> fields;  // declared by this type
  // Play state declared by this type: what changes as a level is played (see State below).
  std::vector<FieldInfo> stateFields;
  std::vector<Base> bases;
  std::vector<std::string> conflictsWith;
  std::vector<Validator> validators;
  bool instantiable = false;

  Component* (*addComponent)(Node&) = nullptr;         // components
  std::unique_ptr<Object> (*createAsset)() = nullptr;  // data assets
  void* (*fromObject)(Object*) = nullptr;              // Object* -> this type, as void*
  bool (*isInstance)(const Object*) = nullptr;

  // All fields, bases first. Computed on first use (after static registration is over).
  const std::vector<FlatField>& AllFields() const { return flattened_ ? flat_ : Flatten(); }
  // By name, through a small hash table built with AllFields (inline: the loader asks it for
  // every field of every object).
  const FlatField* FindField(std::string_view fieldName) const {
    if (!flattened_) Flatten();
    size_t mask = fieldSlots_.size() - 1;
    for (size_t i = NameHash(fieldName) & mask; fieldSlots_[i].flat; i = (i + 1) & mask) {
      const FieldSlot& slot = fieldSlots_[i];
      if (slot.name.size() == fieldName.size() &&
          std::memcmp(slot.name.data(), fieldName.data(), fieldName.size()) == 0)
        return slot.flat;
    }
    return nullptr;
  }
  // All play state entries, bases first (computed on first use).
  const std::vector<FlatField>& AllStateFields() const;
  // Whether this is `other` or derives from it through registered bases.
  bool IsOrDerivesFrom(const TypeInfo& other) const;
  // Problems reported by the type's validators and those of its bases.
  void Validate(const void* object, std::vector<std::string>& problems) const;
  // Whether this type or a base has validators / has required fields (cached).
  bool HasValidators() const;
  // Names of the component types this one conflicts with, its bases' included (cached).
  const std::vector<std::string>& AllConflicts() const;
  bool HasRequiredFields() const;

 private:
  // A slot of the name table holds the name itself, so a probe compares without following
  // pointers into the field descriptions.
  struct FieldSlot {
    std::string_view name;
    const FlatField* flat = nullptr;  // nullptr: empty
  };
  const std::vector<FlatField>& Flatten() const;
  // Field names of one type differ in length or at their ends far more often than not; hashing
  // just those is cheap, and the probe compares whole names anyway.
  static uint64_t NameHash(std::string_view text) {
    if (text.empty()) return 0;
    uint64_t hash = text.size() * 0x9E3779B97F4A7C15ull;
    hash ^= static_cast<unsigned char>(text.front()) * 0xC2B2AE3D27D4EB4Full;
    hash ^= static_cast<unsigned char>(text.back()) * 0x165667B19E3779F9ull;
    hash ^= static_cast<unsigned char>(text[text.size() / 2]) * 0x27D4EB2F165667C5ull;
    return hash ^ (hash >> 31);
  }

  mutable std::vector<FlatField> flat_;
  mutable std::vector<FlatField> flatState_;
  mutable bool stateFlattened_ = false;
  mutable std::vector<FieldSlot> fieldSlots_;  // open addressing by name hash
  mutable bool flattened_ = false;
  mutable std::vector<std::string> conflicts_;
  mutable bool conflictsGathered_ = false;
  mutable int hasValidators_ = -1;  // -1: not yet known
  mutable int hasRequired_ = -1;
};

class Registry {
 public:
  static Registry& Get();

  // A name is taken once: registering a second type under it is a programmer mistake.
  TypeInfo& Add(std::string name, TypeCategory category, std::type_index cpp);
  EnumInfo& AddEnum(std::string name, std::type_index cpp);
  void AddValue(std::type_index cpp, const ValueType* type);

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index cpp) const;
  const EnumInfo* FindEnum(std::type_index cpp) const;
  const ValueType* FindValue(std::type_index cpp) const;
  // In registration order.
  std::vector<const TypeInfo*> Types() const;
  std::vector<std::string> TypeNames(TypeCategory category) const;
  // The record description standing for a deferred value type, made on first use.
  const ValueType& RecordValue(const ValueType& deferred);

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string_view, const TypeInfo*> byName_;
  std::unordered_map<std::type_index, const TypeInfo*> byType_;
  std::unordered_map<std::type_index, std::unique_ptr<EnumInfo>> enums_;
  std::unordered_map<std::type_index, const ValueType*> values_;
  std::vector<std::pair<std::type_index, std::unique_ptr<ValueType>>> records_;
};

// The nearest of `candidates` to `name` (edit distance, case-insensitive first), or empty when
// nothing is close enough to be a likely typo.
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);

// The content name of an object's registered type (its most derived registered type), or
// nullptr.
const TypeInfo* TypeOf(const Object& object);

// ------------------------------------------------------------------------------------------
// Builders

template <class T>
class TypeBuilder {
 public:
  TypeBuilder() = default;
  explicit TypeBuilder(TypeInfo& info) : info_(&info) {}

  static TypeBuilder Component(std::string name);
  static TypeBuilder Asset(std::string name);
  static TypeBuilder Record(std::string name);

  // A member field.
  template <class C, class V>
  TypeBuilder& Field(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "member of another type");
    info_->fields.push_back(MemberField<C, V>(std::move(name), member));
    return *this;
  }

  // A property read and written through accessors (values only, no references). The accessors
  // are lambdas without captures (`V(const T&)` and `void(T&, const V&)`), called through plain
  // function pointers.
  template <class V, class Get, class Set>
  TypeBuilder& Property(std::string name, Get, Set) {
    static_assert(std::is_empty_v<Get> && std::is_default_constructible_v<Get> &&
                      std::is_empty_v<Set> && std::is_default_constructible_v<Set>,
                  "property accessors are lambdas without captures");
    FieldInfo field;
    field.name = std::move(name);
    field.type = &ValueTypeOf<V>();
    field.get = [](const void* object, void* value) {
      *static_cast<V*>(value) = Get{}(*static_cast<const T*>(object));
    };
    field.set = [](void* object, const void* value) {
      Set{}(*static_cast<T*>(object), *static_cast<const V*>(value));
    };
    info_->fields.push_back(std::move(field));
    return *this;
  }

  // Play state: a member that changes as a level is played (an object's first-tap flag, a
  // minigame's won flag, the back stack). Content never sets it; tools that capture and restore
  // a level's state (keyhole solve) read it. Restored by writing the captured value back, or
  // through `restore` (a lambda without captures, `void(T&, const V&)`) when other parts must
  // hear of the change. Values are trivially copyable types, lists of them, strings and lists
  // of strings. Declare state after the type's fields.
  template <class C, class V>
  TypeBuilder& State(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>, "member of another type");
    FieldInfo field = MemberField<C, V>(std::move(name), member);
    DescribeState<V>(field);
    info_->stateFields.push_back(std::move(field));
    return *this;
  }
  template <class C, class V, class Restore>
  TypeBuilder& State(std::string name, V C::*member, Restore) {
    static_assert(std::is_empty_v<Restore> && std::is_default_constructible_v<Restore>,
                  "a restore is a lambda without captures");
    State(std::move(name), member);
    info_->stateFields.back().restore = [](void* object, const void* value) {
      Restore{}(*static_cast<T*>(object), *static_cast<const V*>(value));
    };
    return *this;
  }
  // Play state kept by the type's own code (subscriptions, derived lists): read through `get`
  // (`V(const T&)`, or `void(const T&, V& out)`, which may reuse the value's storage) and
  // written back through `set` (`void(T&, const V&)`).
  template <class V, class Get, class Set>
  TypeBuilder& StateProperty(std::string name, Get, Set) {
    static_assert(std::is_empty_v<Get> && std::is_default_constructible_v<Get> &&
                      std::is_empty_v<Set> && std::is_default_constructible_v<Set>,
                  "property accessors are lambdas without captures");
    FieldInfo field;
    field.name = std::move(name);
    field.type = &ValueTypeOf<V>();
    field.get = [](const void* object, void* value) {
      if constexpr (std::is_invocable_v<Get, const T&, V&>) {
        Get{}(*static_cast<const T*>(object), *static_cast<V*>(value));
      } else {
        *static_cast<V*>(value) = Get{}(*static_cast<const T*>(object));
      }
    };
    field.set = [](void* object, const void* value) {
      Set{}(*static_cast<T*>(object), *static_cast<const V*>(value));
    };
    DescribeState<V>(field);
    info_->stateFields.push_back(std::move(field));
    return *this;
  }
  // The state entry declared last is a list that play only shortens.
  TypeBuilder& OnlyShrinks() {
    if (!info_->stateFields.empty()) info_->stateFields.back().onlyShrinks = true;
    return *this;
  }
  // The state entry declared last (of type V) stands for others with the same future when
  // `canonical` (a lambda without captures, `void(V&)`) has made it so; tools that merge states
  // compare states in that form.
  template <class V, class Canonical>
  TypeBuilder& StateCanonical(Canonical) {
    static_assert(std::is_empty_v<Canonical> && std::is_default_constructible_v<Canonical>,
                  "a canonical form is a lambda without captures");
    if (!info_->stateFields.empty()) {
      info_->stateFields.back().canonical = [](void* value) {
        Canonical{}(*static_cast<V*>(value));
      };
    }
    return *this;
  }
  // The state entry declared last matters only for objects for which `matters` (a lambda
  // without captures, `bool(const T&)`) holds; the others' value never changes what follows.
  template <class Matters>
  TypeBuilder& StateMatters(Matters) {
    static_assert(std::is_empty_v<Matters> && std::is_default_constructible_v<Matters>,
                  "a predicate is a lambda without captures");
    if (!info_->stateFields.empty()) {
      info_->stateFields.back().keep = [](const void* owner) {
        return Matters{}(*static_cast<const T*>(owner));
      };
    }
    return *this;
  }

  // Modifiers of the field declared last.
  TypeBuilder& Required() {
    return Mark([](FieldInfo& f) { f.required = true; });
  }
  TypeBuilder& NotNegative() {
    return Mark([](FieldInfo& f) { f.notNegative = true; });
  }
  TypeBuilder& Sprite() {
    return Mark([](FieldInfo& f) { f.names = Names::Sprite; });
  }
  TypeBuilder& Sound() {
    return Mark([](FieldInfo& f) { f.names = Names::Sound; });
  }
  // The value names a template; with `folder`, a template in that folder ("Particles/").
  TypeBuilder& Template(const char* folder = "") {
    return Mark([folder](FieldInfo& f) {
      f.names = Names::Template;
      f.namesFolder = folder;
    });
  }
  TypeBuilder& LocalizationKey() {
    return Mark([](FieldInfo& f) { f.names = Names::LocalizationKey; });
  }
  TypeBuilder& SceneName() {
    return Mark([](FieldInfo& f) { f.names = Names::Scene; });
  }
  // Values for which `isFlag` holds are flags, not names: the checker does not look them up.
  TypeBuilder& NamesExcept(bool (*isFlag)(std::string_view value)) {
    return Mark([isFlag](FieldInfo& f) { f.notAName = isFlag; });
  }

  // Inherits the registered fields (and conflicts, validators) of a registered base type.
  template <class B>
  TypeBuilder& Base() {
    static_assert(std::is_base_of_v<B, T>);
    info_->bases.push_back(
        {typeid(B), [](void* p) -> void* { return static_cast<B*>(static_cast<T*>(p)); }});
    return *this;
  }

  // Component types that must not share a node with this one (an authoring error).
  TypeBuilder& ConflictsWith(std::initializer_list<std::string> typeNames) {
    info_->conflictsWith.insert(info_->conflictsWith.end(), typeNames);
    return *this;
  }

  // A check of a loaded object; each problem is one line for the author.
  TypeBuilder& Validate(std::function<void(const T&, std::vector<std::string>&)> check) {
    info_->validators.push_back([check](const void* object, std::vector<std::string>& out) {
      check(*static_cast<const T*>(object), out);
    });
    return *this;
  }

  // Registered, but never created from content (a base type).
  TypeBuilder& Abstract() {
    info_->instantiable = false;
    info_->addComponent = nullptr;
    info_->createAsset = nullptr;
    return *this;
  }

  const TypeInfo& info() const { return *info_; }

 private:
  template <class C, class V>
  static FieldInfo MemberField(std::string name, V C::*member) {
    using Member = V C::*;
    static_assert(sizeof(Member) <= sizeof(FieldInfo::member));
    FieldInfo field;
    field.name = std::move(name);
    field.type = &ValueTypeOf<V>();
    std::memcpy(field.member, &member, sizeof(Member));
    field.address = [](const FieldInfo& self, void* object) -> void* {
      Member m;
      std::memcpy(&m, self.member, sizeof(Member));
      return &(static_cast<T*>(object)->*m);
    };
    return field;
  }
  template <class V>
  static void DescribeState(FieldInfo& field) {
    using Codec = FieldInfo::StateCodec;
    if constexpr (std::is_same_v<V, std::string>) {
      field.codec = Codec::Text;
    } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
      field.codec = Codec::TextList;
    } else if constexpr (detail::IsVector<V>::value) {
      using E = typename detail::IsVector<V>::Element;
      static_assert(std::is_trivially_copyable_v<E> && sizeof(E) <= 64,
                    "state lists hold small trivially copyable values");
      field.codec = Codec::List;
      field.stateSize = sizeof(E);
    } else {
      static_assert(std::is_trivially_copyable_v<V> && sizeof(V) <= 64,
                    "state values are small and trivially copyable");
      field.codec = Codec::Raw;
      field.stateSize = sizeof(V);
    }
  }
  template <class F>
  TypeBuilder& Mark(F&& mark) {
    if (!info_->fields.empty()) mark(info_->fields.back());
    return *this;
  }
  TypeInfo* info_ = nullptr;
};

template <class E>
class EnumBuilder {
 public:
  explicit EnumBuilder(std::string name)
      : info_(&Registry::Get().AddEnum(std::move(name), typeid(E))) {}
  EnumBuilder& Value(std::string name, E value) {
    info_->values.emplace_back(std::move(name), static_cast<int64_t>(value));
    return *this;
  }

 private:
  EnumInfo* info_;
};

// ------------------------------------------------------------------------------------------
// Value types

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {
  using Element = T;
};
template <class T>
struct IsArray : std::false_type {};
template <class T, size_t N>
struct IsArray<std::array<T, N>> : std::true_type {
  using Element = T;
  static constexpr size_t kCount = N;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};

template <class T>
void FillScratch(ValueType& v) {
  if constexpr (std::is_default_constructible_v<T>) {
    // A field of pointer type is sized as the pointer it is.
    v.byteSize = sizeof(T);  // NOLINT(bugprone-sizeof-expression)
    v.alignment = alignof(T);
    v.construct = [](void* p) { new (p) T(); };
    v.destruct = [](void* p) { static_cast<T*>(p)->~T(); };
  }
  if constexpr (std::is_copy_assignable_v<T>) {
    v.copy = [](void* to, const void* from) {
      *static_cast<T*>(to) = *static_cast<const T*>(from);
    };
  }
}

template <class Target, class Field>
void FillReference(ValueType& v) {
  v.target = typeid(Target);
  if constexpr (std::is_same_v<Target, Node>) {
    v.kind = ValueKind::NodeRef;
    v.name = "node";
  } else if constexpr (std::is_base_of_v<engine::Component, Target>) {
    v.kind = ValueKind::ComponentRef;
    v.name = "component";
  } else {
    static_assert(std::is_base_of_v<Object, Target>, "references point to engine objects");
    v.kind = ValueKind::AssetRef;
    v.name = "asset";
  }
  v.accepts = [](const Object* o) { return CachedCast<const Target>(o) != nullptr; };
  v.setRef = [](void* field, Object* o) {
    auto* typed = CachedCast<Target>(o);
    if (o && !typed) return false;
    if constexpr (std::is_pointer_v<Field>) {
      *static_cast<Field*>(field) = typed;
    } else {
      *static_cast<Field*>(field) = Field(typed);
    }
    return true;
  };
  v.getRef = [](const void* field) -> Object* {
    if constexpr (std::is_pointer_v<Field>) {
      return *static_cast<const Field*>(field);
    } else {
      return static_cast<const Field*>(field)->get();
    }
  };
}

template <class T>
ValueType Describe() {
  ValueType v;
  v.cpp = typeid(T);
  FillScratch<T>(v);
  if constexpr (std::is_same_v<T, bool>) {
    v.kind = ValueKind::Bool;
    v.name = "boolean";
    v.getBool = [](const void* p) { return *static_cast<const bool*>(p); };
    v.setBool = [](void* p, bool b) { *static_cast<bool*>(p) = b; };
  } else if constexpr (std::is_enum_v<T>) {
    v.kind = ValueKind::Enum;
    v.name = "enumeration";
    v.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
    v.setInt = [](void* p, int64_t i) { *static_cast<T*>(p) = static_cast<T>(i); };
  } else if constexpr (std::is_integral_v<T>) {
    v.kind = ValueKind::Int;
    v.name = "integer";
    v.minInt = static_cast<int64_t>(std::numeric_limits<T>::min());
    v.maxInt = std::numeric_limits<T>::max() > static_cast<uint64_t>(INT64_MAX)
                   ? INT64_MAX
                   : static_cast<int64_t>(std::numeric_limits<T>::max());
    v.getInt = [](const void* p) { return static_cast<int64_t>(*static_cast<const T*>(p)); };
    v.setInt = [](void* p, int64_t i) { *static_cast<T*>(p) = static_cast<T>(i); };
  } else if constexpr (std::is_floating_point_v<T>) {
    v.kind = ValueKind::Float;
    v.name = "number";
    v.maxFloat = static_cast<double>(std::numeric_limits<T>::max());
    v.getFloat = [](const void* p) { return static_cast<double>(*static_cast<const T*>(p)); };
    v.setFloat = [](void* p, double d) { *static_cast<T*>(p) = static_cast<T>(d); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    v.kind = ValueKind::String;
    v.name = "string";
    v.string = [](void* p) { return static_cast<std::string*>(p); };
  } else if constexpr (std::is_same_v<T, glm::ivec2>) {
    v.kind = ValueKind::IntVector2;
    v.name = "integer 2-vector";
    v.components = 2;
    v.getInts = [](const void* p, int* out) {
      out[0] = static_cast<const glm::ivec2*>(p)->x;
      out[1] = static_cast<const glm::ivec2*>(p)->y;
    };
    v.setInts = [](void* p, const int* in) { *static_cast<glm::ivec2*>(p) = {in[0], in[1]}; };
  } else if constexpr (std::is_same_v<T, glm::vec2> || std::is_same_v<T, glm::vec3>) {
    constexpr int n = std::is_same_v<T, glm::vec2> ? 2 : 3;
    v.kind = n == 2 ? ValueKind::Vector2 : ValueKind::Vector3;
    v.name = n == 2 ? "2-vector" : "3-vector";
    v.components = n;
    v.getFloats = [](const void* p, float* out) {
      for (int i = 0; i < n; ++i)
        out[i] = (*static_cast<const T*>(p))[i];
    };
    v.setFloats = [](void* p, const float* in) {
      for (int i = 0; i < n; ++i)
        (*static_cast<T*>(p))[i] = in[i];
    };
  } else if constexpr (std::is_same_v<T, Color>) {
    v.kind = ValueKind::Color;
    v.name = "colour";
    v.components = 4;
    v.getFloats = [](const void* p, float* out) {
      const auto& c = *static_cast<const Color*>(p);
      out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
    };
    v.setFloats = [](void* p, const float* in) {
      *static_cast<Color*>(p) = {in[0], in[1], in[2], in[3]};
    };
  } else if constexpr (IsRef<T>::value) {
    FillReference<typename IsRef<T>::Target, T>(v);
  } else if constexpr (std::is_pointer_v<T>) {
    FillReference<std::remove_pointer_t<T>, T>(v);
  } else if constexpr (IsVector<T>::value) {
    v.kind = ValueKind::List;
    v.element = &ValueTypeOf<typename IsVector<T>::Element>();
    v.size = [](const void* p) { return static_cast<const T*>(p)->size(); };
    v.resize = [](void* p, size_t n) { static_cast<T*>(p)->resize(n); };
    v.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else if constexpr (IsArray<T>::value) {
    v.kind = ValueKind::Array;
    v.element = &ValueTypeOf<typename IsArray<T>::Element>();
    v.arrayCount = IsArray<T>::kCount;
    v.size = [](const void*) { return IsArray<T>::kCount; };
    v.at = [](void* p, size_t i) -> void* { return &(*static_cast<T*>(p))[i]; };
  } else {
    static_assert(std::is_class_v<T>, "unsupported field type");
    v.kind = ValueKind::Deferred;
  }
  return v;
}

}  // namespace detail

template <class T>
const ValueType& ValueTypeOf() {
  static const ValueType type = detail::Describe<T>();
  return type;
}

// Registers an integer 2-vector type of the game (fields x and y) as a field value kind.
template <class V, class I>
bool RegisterIntVector2(I V::*x, I V::*y) {
  static ValueType type;
  static I V::*sx = x;
  static I V::*sy = y;
  type.kind = ValueKind::IntVector2;
  type.cpp = typeid(V);
  type.name = "integer 2-vector";
  type.components = 2;
  type.getInts = [](const void* p, int* out) {
    out[0] = static_cast<int>(static_cast<const V*>(p)->*sx);
    out[1] = static_cast<int>(static_cast<const V*>(p)->*sy);
  };
  type.setInts = [](void* p, const int* in) {
    static_cast<V*>(p)->*sx = static_cast<I>(in[0]);
    static_cast<V*>(p)->*sy = static_cast<I>(in[1]);
  };
  detail::FillScratch<V>(type);
  Registry::Get().AddValue(typeid(V), &type);
  return true;
}

template <class T>
TypeBuilder<T> TypeBuilder<T>::Component(std::string name) {
  static_assert(std::is_base_of_v<engine::Component, T>, "components derive engine::Component");
  TypeInfo& info = Registry::Get().Add(std::move(name), TypeCategory::Component, typeid(T));
  info.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
  info.isInstance = [](const Object* o) { return CachedCast<const T>(o) != nullptr; };
  // Every component inherits the enabled flag registered for engine::Component.
  if constexpr (!std::is_same_v<T, engine::Component>) {
    info.bases.push_back({typeid(engine::Component), [](void* p) -> void* {
                            return static_cast<engine::Component*>(static_cast<T*>(p));
                          }});
  }
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.instantiable = true;
    info.addComponent = [](Node& node) -> engine::Component* {
      return node.template AddComponent<T>();
    };
  }
  return TypeBuilder(info);
}

template <class T>
TypeBuilder<T> TypeBuilder<T>::Asset(std::string name) {
  static_assert(std::is_base_of_v<Object, T>, "data assets derive engine::Object");
  TypeInfo& info = Registry::Get().Add(std::move(name), TypeCategory::Asset, typeid(T));
  info.fromObject = [](Object* o) -> void* { return static_cast<T*>(o); };
  info.isInstance = [](const Object* o) { return CachedCast<const T>(o) != nullptr; };
  if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
    info.instantiable = true;
    info.createAsset = []() -> std::unique_ptr<Object> { return std::make_unique<T>(); };
  }
  return TypeBuilder(info);
}

template <class T>
TypeBuilder<T> TypeBuilder<T>::Record(std::string name) {
  TypeInfo& info = Registry::Get().Add(std::move(name), TypeCategory::Record, typeid(T));
  info.instantiable = std::is_default_constructible_v<T>;
  return TypeBuilder(info);
}

}  // namespace keyhole::engine::content

// ------------------------------------------------------------------------------------------
// Registration macros: in the type's own .cpp, in the namespace of the type, with the type named
// unqualified (its spelling is its content name unless a _NAMED form gives one). The class
// itself carries KEYHOLE_REFLECTED(Type) (engine/content/reflected.h), which makes the
// registration a static member of the class, so it may name private fields.

#define KEYHOLE_CONTENT_REGISTER_(Type, Name, Kind)                               \
  const ::keyhole::engine::content::TypeBuilder<Type> Type::keyholeContentType_ = \
      ::keyhole::engine::content::TypeBuilder<Type>::Kind(Name)

#define KEYHOLE_COMPONENT(Type) KEYHOLE_CONTENT_REGISTER_(Type, #Type, Component)
#define KEYHOLE_ASSET(Type) KEYHOLE_CONTENT_REGISTER_(Type, #Type, Asset)
#define KEYHOLE_RECORD(Type) KEYHOLE_CONTENT_REGISTER_(Type, #Type, Record)
// The same with a content name that differs from the C++ spelling.
#define KEYHOLE_COMPONENT_NAMED(Type, Name) KEYHOLE_CONTENT_REGISTER_(Type, Name, Component)
#define KEYHOLE_ASSET_NAMED(Type, Name) KEYHOLE_CONTENT_REGISTER_(Type, Name, Asset)
#define KEYHOLE_RECORD_NAMED(Type, Name) KEYHOLE_CONTENT_REGISTER_(Type, Name, Record)

#define KEYHOLE_CONTENT_CONCAT2_(a, b) a##b
#define KEYHOLE_CONTENT_CONCAT_(a, b) KEYHOLE_CONTENT_CONCAT2_(a, b)

#define KEYHOLE_ENUM(Type)                                                             \
  [[maybe_unused]] static const auto KEYHOLE_CONTENT_CONCAT_(keyholeEnum_, __LINE__) = \
      ::keyhole::engine::content::EnumBuilder<Type>(#Type)

// Makes a game type with integer members x and y a field value kind (an integer 2-vector).
#define KEYHOLE_INT_VECTOR2(Type, xMember, yMember)                                      \
  [[maybe_unused]] static const bool KEYHOLE_CONTENT_CONCAT_(keyholeIntVec_, __LINE__) = \
      ::keyhole::engine::content::RegisterIntVector2(&Type::xMember, &Type::yMember)
