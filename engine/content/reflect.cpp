/*
 * Stores the descriptions that registration puts into one process-wide registry and answers
 * questions about them by name or by C++ type. Value types and base links hold just a type_index
 * and look up their target on first use, so types may register in whatever order their source
 * files are initialised. Answers derived from bases, such as the flattened field lists, are
 * computed once and kept in mutable members. Registration must therefore be finished before the
 * first such question, because later additions would not show up in a list already built.
 */
#include "engine/content/reflect.h"

#include <algorithm>
#include <cctype>

#include "engine/assert.h"

namespace keyhole::engine::content {

// When two names share a value, the one registered first is returned. The pointer refers into
// `values`, so adding another value may invalidate it.
const std::string* EnumInfo::NameOf(int64_t value) const {
  for (const auto& [valueName, v] : values) {
    if (v == value) return &valueName;
  }
  return nullptr;
}

// Matches exactly, including case. Returning a pointer lets the caller tell an unknown name from a
// name whose value is 0.
const int64_t* EnumInfo::ValueOf(std::string_view wanted) const {
  for (const auto& [valueName, v] : values) {
    if (valueName == wanted) return &v;
  }
  return nullptr;
}

const EnumInfo* ValueType::Enum() const {
  // A miss is not remembered, so a lookup made too early does no lasting harm and the next call
  // asks again.
  if (!enumFound) enumFound = Registry::Get().FindEnum(cpp);
  return enumFound;
}

const TypeInfo* ValueType::Record() const {
  if (recordFound) return recordFound;
  const TypeInfo* info = Registry::Get().Find(cpp);
  // The registry also finds components and assets by C++ type; those are left out here and yield
  // nullptr.
  if (info && info->category == TypeCategory::Record) recordFound = info;
  return recordFound;
}

const ValueType& ValueType::ResolveDeferred() const {
  if (deferredFound) return *deferredFound;
  // Custom values such as integer vectors are tried before records, since RecordValue makes a
  // description for whatever type it is given.
  const ValueType* custom = Registry::Get().FindValue(cpp);
  // A registered record (or an unregistered class, which the loader reports).
  const ValueType& resolved = custom ? *custom : Registry::Get().RecordValue(*this);
  if (custom || resolved.Record()) deferredFound = &resolved;
  return resolved;
}

std::string ValueType::Display() const {
  const ValueType& self = Resolved();
  switch (self.kind) {
    case ValueKind::List:
      // Element names nest: a vector of three-integer arrays reads "list of array of 3 integer".
      return "list of " + self.element->Display();
    case ValueKind::Array:
      return "array of " + std::to_string(self.arrayCount) + " " + self.element->Display();
    case ValueKind::Enum:
      if (const EnumInfo* info = self.Enum()) return info->name;
      return self.name;
    case ValueKind::ComponentRef:
    case ValueKind::AssetRef:
      if (const TypeInfo* info = Registry::Get().Find(self.target)) return info->name;
      return self.name;
    default:
      return self.name;
  }
}

bool ValueType::HoldsReferences() const {
  const ValueType& self = Resolved();
  switch (self.kind) {
    case ValueKind::NodeRef:
    case ValueKind::ComponentRef:
    case ValueKind::AssetRef:
      return true;
    case ValueKind::List:
    case ValueKind::Array:
      return self.element->HoldsReferences();
    case ValueKind::Record:
      if (const TypeInfo* info = self.Record()) {
        // AllFields includes inherited fields, so a reference declared in a base record counts
        // too.
        for (const auto& flat : info->AllFields()) {
          if (flat.field->type->HoldsReferences()) return true;
        }
      }
      return false;
    default:
      return false;
  }
}

const TypeInfo* TypeInfo::Base::Info() const {
  if (!info) info = Registry::Get().Find(type);
  return info;
}

// Copies the bases' flattened fields, then adds this type's own, and builds the name table that
// FindField probes. The results point into `fields` of this type and its bases, so those vectors
// must not change afterwards.
const std::vector<TypeInfo::FlatField>& TypeInfo::Flatten() const {
  flattened_ = true;
  for (const Base& base : bases) {
    const TypeInfo* baseInfo = base.Info();
    if (!baseInfo) continue;
    for (const FlatField& inherited : baseInfo->AllFields()) {
      FlatField flat = inherited;
      // Owner applies the casts from front to back, so the step nearest the object goes first.
      // With C deriving from B and B from A, a field of A has the path [B to A] in B's list and [C
      // to B, B to A] in C's.
      flat.path.insert(flat.path.begin(), base.upcast);
      // A derived type may re-register a field of its base under the same name; keep one.
      std::erase_if(flat_, [&](const FlatField& f) { return f.field->name == flat.field->name; });
      flat_.push_back(std::move(flat));
    }
  }
  for (const FieldInfo& field : fields) {
    // The type's own registration replaces an inherited one of the same name and moves to the end.
    // Its path is empty because the object already has this type.
    std::erase_if(flat_, [&](const FlatField& f) { return f.field->name == field.name; });
    flat_.push_back({&field, {}});
  }
  // The name table: open addressing, at most half full.
  size_t capacity = 8;
  // Five fields need 10 slots, so 8 doubles to 16. A power of two lets the mask replace a modulo,
  // and the free slots guarantee that a probe for an unknown name ends.
  while (capacity < flat_.size() * 2)
    capacity *= 2;
  fieldSlots_.assign(capacity, FieldSlot{});
  // The slots keep pointers into `flat_`, so they can be filled only once that vector has stopped
  // growing and shrinking.
  for (const FlatField& flat : flat_) {
    size_t i = NameHash(flat.field->name) & (capacity - 1);
    while (fieldSlots_[i].flat)
      i = (i + 1) & (capacity - 1);
    fieldSlots_[i] = {flat.field->name, &flat};
  }
  return flat_;
}

// Merges by the same rules as Flatten, but over the play state entries and without a name table.
const std::vector<TypeInfo::FlatField>& TypeInfo::AllStateFields() const {
  if (stateFlattened_) return flatState_;
  stateFlattened_ = true;
  for (const Base& base : bases) {
    const TypeInfo* baseInfo = base.Info();
    if (!baseInfo) continue;
    for (const FlatField& inherited : baseInfo->AllStateFields()) {
      FlatField flat = inherited;
      flat.path.insert(flat.path.begin(), base.upcast);
      // Every component type lists the engine's component as a base, also through its bases.
      std::erase_if(flatState_,
                    [&](const FlatField& f) { return f.field->name == flat.field->name; });
      flatState_.push_back(std::move(flat));
    }
  }
  for (const FieldInfo& field : stateFields) {
    std::erase_if(flatState_, [&](const FlatField& f) { return f.field->name == field.name; });
    flatState_.push_back({&field, {}});
  }
  return flatState_;
}

bool TypeInfo::IsOrDerivesFrom(const TypeInfo& other) const {
  // Types are compared by address, which works because lookups return pointers to the registry's
  // own TypeInfo objects.
  if (this == &other) return true;
  for (const Base& base : bases) {
    const TypeInfo* baseInfo = base.Info();
    if (baseInfo && baseInfo->IsOrDerivesFrom(other)) return true;
  }
  return false;
}

void TypeInfo::Validate(const void* object, std::vector<std::string>& problems) const {
  for (const Base& base : bases) {
    // The upcast may change the address, as a base can lie at an offset inside the object, and a
    // base's validators expect a pointer to that base. The const_cast is there because upcasts
    // take void*.
    if (const TypeInfo* baseInfo = base.Info())
      baseInfo->Validate(base.upcast(const_cast<void*>(object)), problems);
  }
  for (const Validator& check : validators)
    check(object, problems);
}

bool TypeInfo::HasValidators() const {
  if (hasValidators_ >= 0) return hasValidators_ != 0;
  hasValidators_ = !validators.empty();
  for (const Base& base : bases) {
    const TypeInfo* baseInfo = base.Info();
    if (baseInfo && baseInfo->HasValidators()) hasValidators_ = 1;
  }
  return hasValidators_ != 0;
}

const std::vector<std::string>& TypeInfo::AllConflicts() const {
  if (conflictsGathered_) return conflicts_;
  conflictsGathered_ = true;
  // Own conflicts come first, then those of the bases. Duplicates are kept.
  conflicts_ = conflictsWith;
  for (const Base& base : bases) {
    if (const TypeInfo* baseInfo = base.Info()) {
      for (const std::string& conflict : baseInfo->AllConflicts())
        conflicts_.push_back(conflict);
    }
  }
  return conflicts_;
}

bool TypeInfo::HasRequiredFields() const {
  if (hasRequired_ >= 0) return hasRequired_ != 0;
  hasRequired_ = 0;
  // Works on the merged list, so a required base field that this type registers again without
  // Required() does not count.
  for (const FlatField& flat : AllFields()) {
    if (flat.field->required) hasRequired_ = 1;
  }
  return hasRequired_ != 0;
}

Registry& Registry::Get() {
  // Built on the first call, so static registrations in other source files can use it whatever
  // their initialisation order.
  static Registry registry;
  return registry;
}

TypeInfo& Registry::Add(std::string name, TypeCategory category, std::type_index cpp) {
  KEYHOLE_ASSERT(!byName_.contains(name),
                 ("two content types are registered under the name '" + name + "'").c_str());
  auto info = std::make_unique<TypeInfo>();
  info->name = std::move(name);
  info->category = category;
  info->cpp = cpp;
  types_.push_back(std::move(info));
  const TypeInfo* added = types_.back().get();
  // The key is a string_view into the stored name, so it must be taken after the move and the name
  // must never change. The unique_ptr keeps that string in place while `types_` grows.
  byName_[added->name] = added;
  byType_[cpp] = added;
  return *types_.back();
}

const ValueType& Registry::RecordValue(const ValueType& deferred) {
  for (const auto& [type, value] : records_) {
    if (type == deferred.cpp) return *value;
  }
  // The copy keeps the size and the construct, destruct and copy functions of the deferred type.
  // With its kind set to Record, it resolves to itself.
  auto value = std::make_unique<ValueType>(deferred);
  value->kind = ValueKind::Record;
  value->deferredFound = nullptr;
  const TypeInfo* info = Find(deferred.cpp);
  value->name = info && info->category == TypeCategory::Record ? info->name
                                                               : std::string("unregistered record");
  records_.emplace_back(deferred.cpp, std::move(value));
  return *records_.back().second;
}

EnumInfo& Registry::AddEnum(std::string name, std::type_index cpp) {
  auto& slot = enums_[cpp];
  slot = std::make_unique<EnumInfo>();
  slot->name = std::move(name);
  return *slot;
}

// The registry does not own the description, so it must outlive every lookup; RegisterIntVector2
// passes a function-local static.
void Registry::AddValue(std::type_index cpp, const ValueType* type) {
  values_[cpp] = type;
}

const TypeInfo* Registry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* Registry::Find(std::type_index cpp) const {
  auto it = byType_.find(cpp);
  return it == byType_.end() ? nullptr : it->second;
}

const EnumInfo* Registry::FindEnum(std::type_index cpp) const {
  auto it = enums_.find(cpp);
  return it == enums_.end() ? nullptr : it->second.get();
}

const ValueType* Registry::FindValue(std::type_index cpp) const {
  auto it = values_.find(cpp);
  return it == values_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::Types() const {
  std::vector<const TypeInfo*> out;
  for (const auto& info : types_)
    out.push_back(info.get());
  return out;
}

std::vector<std::string> Registry::TypeNames(TypeCategory category) const {
  std::vector<std::string> out;
  for (const auto& info : types_) {
    if (info->category == category) out.push_back(info->name);
  }
  return out;
}

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Levenshtein distance with a single row: before step j, `row[j]` still holds the previous row's
// value and `diagonal` the one to its left. For "ab" and "b" the last cell goes 1, 1, 1: one
// deletion.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j)
    row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
  const std::string lowered = Lower(name);
  std::string best;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& candidate : candidates) {
    size_t distance = EditDistance(lowered, Lower(candidate));
    // The strict comparison keeps the earliest candidate on a tie.
    if (distance < bestDistance) {
      bestDistance = distance;
      best = candidate;
    }
  }
  // Close enough to be a typo or a near spelling: half the name's length, at least two edits.
  size_t allowed = std::max<size_t>(2, name.size() / 2);
  // A five-letter name allows 2 edits, a ten-letter one 5. Without candidates the distance is
  // still SIZE_MAX, so the result is empty.
  return bestDistance <= allowed ? best : std::string();
}

const TypeInfo* TypeOf(const Object& object) {
  if (const TypeInfo* exact = Registry::Get().Find(std::type_index(typeid(object)))) return exact;
  const TypeInfo* best = nullptr;
  for (const TypeInfo* info : Registry::Get().Types()) {
    // Records have no isInstance and are skipped.
    if (!info->isInstance || !info->isInstance(&object)) continue;
    // The most derived registered type: one that derives from the best so far.
    if (!best || info->IsOrDerivesFrom(*best)) best = info;
  }
  return best;
}

}  // namespace keyhole::engine::content
