// Field values: transforms, registered fields, scalars, vectors, colours, lists and records.
#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <optional>

#include "engine/content/file_loader.h"
#include "engine/content/scratch.h"
#include "engine/transform.h"

namespace keyhole::engine::content {

namespace {

// Passed to UnknownKey as the known names; keep it in step with the keys that ReadTransform
// compares.
const std::vector<std::string> kTransformKeys = {"position", "rotation", "scale"};

// Reading one of these kinds replaces the whole value, so ReadField can skip fetching the current
// one first.
bool IsScalar(ValueKind kind) {
  return kind == ValueKind::Bool || kind == ValueKind::Int || kind == ValueKind::Float ||
         kind == ValueKind::String || kind == ValueKind::Enum;
}

// Whether a value of this kind can hold a reference anywhere inside (the full answer walks the
// type, which the loader would otherwise do for every property it sets).
bool MayHoldReferences(ValueKind kind) {
  // Only a cheap filter: true means that HoldsReferences has to be asked. Lists, arrays and
  // records count because of what they may contain, and a deferred type because its content is not
  // known yet.
  switch (kind) {
    case ValueKind::NodeRef:
    case ValueKind::ComponentRef:
    case ValueKind::AssetRef:
    case ValueKind::List:
    case ValueKind::Array:
    case ValueKind::Record:
    case ValueKind::Deferred:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> FieldNames(const TypeInfo& type) {
  std::vector<std::string> names;
  for (const auto& flat : type.AllFields())
    names.push_back(flat.field->name);
  return names;
}

// A number that fits a float (vectors, colours and transforms hold floats), read once.
bool AsFloat(element value, float& out) {
  // The range is checked while the number is still a double, because converting a value beyond the
  // float range is undefined. 1e39 is refused and leaves out untouched.
  double number;
  if (value.get_double().get(number) != simdjson::SUCCESS ||
      std::abs(number) > std::numeric_limits<float>::max())
    return false;
  out = static_cast<float>(number);
  return true;
}

// The first negative number of a number, or of the numbers of an array or object (a vector).
std::optional<double> NegativeNumberIn(element value) {
  // Returns the number itself so that the message can quote it: [3, -2, -5] gives -2. Items that
  // are not numbers are passed over here and left for ReadValue to report.
  double number;
  if (value.get_double().get(number) == simdjson::SUCCESS)
    return number < 0 ? std::optional<double>(number) : std::nullopt;
  if (value.is_array()) {
    for (element item : array(value)) {
      if (item.get_double().get(number) == simdjson::SUCCESS && number < 0) return number;
    }
  } else if (value.is_object()) {
    for (auto [key, item] : object(value)) {
      if (item.get_double().get(number) == simdjson::SUCCESS && number < 0) return number;
    }
  }
  return std::nullopt;
}

}  // namespace

// Reads 2 or 3 numbers ([x, y] leaves z at its current value) or {"x":..,"y":..,"z":..}.
bool FileLoader::ReadVector(element value, float* out, int minCount, int maxCount) {
  // out must have room for maxCount floats. Numbers are stored as they are read, so a failure at
  // the second element leaves the first one changed; callers therefore pass a local copy and store
  // it only when this returns true.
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
  // The object form ignores minCount: axes that are not given keep what out held before. {"y": 5}
  // over (1, 2, 3) gives (1, 5, 3).
  if (value.type() == element_type::OBJECT) {
    static constexpr std::string_view kAxes[] = {"x", "y", "z", "w"};
    SeenKeys seen;
    for (auto [key, v] : object(value)) {
      int axis = -1;
      // Only the first maxCount axis names are tried, so "z" is an error for a two-component
      // vector.
      for (int i = 0; i < maxCount; ++i) {
        if (key == kAxes[i]) axis = i;
      }
      if (axis >= 0 && seen.Repeat(static_cast<size_t>(axis))) {
        PathStep step(path_, key);
        RepeatedKey(key);
        return false;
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

// Each key is read into a copy of the current local value and handed to the setter only if it
// could be read. An error in one key does not stop the others.
void FileLoader::ReadTransform(element value, Transform& transform) {
  if (!Expect(value, element_type::OBJECT, "an object with position, rotation, scale")) return;
  SeenKeys seen;
  for (auto [key, v] : object(value)) {
    PathStep step(path_, key);
    if (KeyIs(key, "position")) {
      if (seen.Repeat(0)) RepeatedKey(key);
      // Starting from the current position is what lets [4, 5] move x and y and keep z.
      glm::vec3 p = transform.localPosition();
      if (ReadVector(v, &p.x, 2, 3)) transform.SetLocalPosition(p);
    } else if (KeyIs(key, "rotation")) {
      if (seen.Repeat(1)) RepeatedKey(key);
      glm::vec3 r = transform.localEulerAngles();
      float z;
      // A single number is a turn about z and sets x and y to zero. AsFloat reports nothing when
      // it fails, so the vector form can still be tried. That form needs three numbers as an
      // array, while an object may leave axes out.
      if (AsFloat(v, z)) {
        transform.SetLocalEulerAngles({0.0f, 0.0f, z});
      } else if (ReadVector(v, &r.x, 3, 3)) {
        transform.SetLocalEulerAngles(r);
      }
    } else if (KeyIs(key, "scale")) {
      if (seen.Repeat(2)) RepeatedKey(key);
      glm::vec3 s = transform.localScale();
      float uniform;
      // A single number scales all three axes, z included: 2 gives (2, 2, 2), whereas [2, 2] keeps
      // the current z.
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

// Sets the given fields on self in file order and goes on after a bad key, so one load reports
// every bad field. With present false no key is read, but required fields are still checked and
// validators still queued.
void FileLoader::ReadFields(object fields, bool present, const TypeInfo& type, void* self) {
  if (present) {
    SeenKeys seen;
    const TypeInfo::FlatField* first = type.AllFields().data();
    size_t position = 0;
    for (auto [key, value] : fields) {
      PathStep step(path_, key);
      // Counted before the unknown-field exit, so position - 1 is the number of keys ahead of this
      // one, known or not. KeyAmongFirst relies on that.
      ++position;
      const TypeInfo::FlatField* flat = type.FindField(key);
      if (!flat) {
        Error("unknown field '" + std::string(key) + "' on " + type.name +
              Suggest(key, FieldNames(type)));
        continue;
      }
      // The field's index in AllFields, which holds only while FindField returns a pointer into
      // that same array. Indexes below kMax are tracked in seen; for higher ones the earlier keys
      // of the object are compared instead.
      const auto number = static_cast<size_t>(flat - first);
      if (number < SeenKeys::kMax ? seen.Repeat(number)
                                  : KeyAmongFirst(fields, key, position - 1)) {
        RepeatedKey(key);
        continue;
      }
      ReadField(value, *flat, self);
    }
  }
  if (type.HasRequiredFields()) CheckRequired(fields, present, type);
  if (type.HasValidators()) validations_.push_back({&type, self, SavePath()});
}

void FileLoader::ReadField(element value, const TypeInfo::FlatField& flat, void* self) {
  const FieldInfo& field = *flat.field;
  // Checked before anything is written, so a refused value leaves the field as it was.
  if (field.notNegative) {
    if (std::optional<double> negative = NegativeNumberIn(value)) {
      Error("cannot be negative, found " + fmt::format("{}", *negative));
      return;
    }
  }
  // A field with an address is written in place. One without goes through its accessors: read into
  // a scratch value, change that, then call the setter.
  if (field.address) {
    ReadValue(value, *field.type, flat.Address(self), field);
    return;
  }
  const ValueType& type = field.type->Resolved();
  // ReadValue puts the address of a reference into pending_, and the scratch value is gone when
  // this function returns, so a property holding references cannot take this route. A type without
  // construct cannot be built as a scratch value at all.
  if (!type.construct || (MayHoldReferences(type.kind) && type.HoldsReferences())) {
    Error("field '" + field.name + "' cannot be set from content (a property with references)");
    return;
  }
  Scratch scratch(type);
  // Vectors, lists and records may be given in part: start from the current value.
  void* owner = flat.Owner(self);
  if (!IsScalar(type.kind)) field.get(owner, scratch.get());
  // The setter runs only after a successful read, so a failed one never reaches the owner.
  if (ReadValue(value, type, scratch.get(), field)) field.set(owner, scratch.get());
}

void FileLoader::CheckRequired(object fields, bool present, const TypeInfo& type) {
  for (const auto& flat : type.AllFields()) {
    if (!flat.field->required) continue;
    element value;
    // A null or an empty string counts as missing, while 0, false and an empty list count as
    // given. present is tested first, so fields is not searched when there is no object.
    bool given = present && fields[flat.field->name].get(value) == simdjson::SUCCESS &&
                 !value.is_null() &&
                 !(value.is_string() && value.get_string().value_unsafe().empty());
    if (!given) {
      Error("missing required field '" + flat.field->name + "' on " + type.name);
    }
  }
}

// Reads every element of a JSON array into a list or fixed array already sized to match.
bool FileLoader::ReadElements(array list, const ValueType& type, void* address,
                              const FieldInfo& field) {
  size_t i = 0;
  bool ok = true;
  for (element item : list) {
    PathStep at(path_, i);
    // &= rather than &&, so that elements after a bad one are still read and their errors reported
    // too.
    ok &= ReadValue(item, *type.element, type.at(address, i++), field);
  }
  return ok;
}

// Converts one JSON value by the kind of the resolved type and writes it to address. A false
// result means that an error was reported. The field goes along unchanged into elements, so each
// string of a list of sprite names is announced through onNamed.
bool FileLoader::ReadValue(element value, const ValueType& declared, void* address,
                           const FieldInfo& field) {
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
      // An empty string names nothing and is not announced. The callback gets the folder in front
      // of the name, but the field keeps the text as written: with the folder "ui/", the text "ok"
      // is stored as "ok" and announced as "ui/ok".
      if (field.names != Names::Nothing && !text.empty() && options_.onNamed &&
          !(field.notAName && field.notAName(text)))
        options_.onNamed(
            {field.names, field.namesFolder + std::string(text), file_, path_.ToString()});
      return true;
    }
    case ValueKind::Enum:
      return ReadEnum(value, type, address);
    case ValueKind::IntVector2: {
      float v[2] = {0, 0};
      int ints[2];
      // The current integers are loaded first so that an object giving only x keeps y.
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
      // Null clears the reference at once. An id is not looked up here: it is queued in pending_
      // with the address to fill, the expected type and the path for messages.
      if (value.is_null()) {
        type.setRef(address, nullptr);
        return true;
      }
      if (!Expect(value, element_type::STRING, "an id (a string) or null")) return false;
      pending_.push_back({address, &type, value.get_string().value_unsafe(), SavePath()});
      return true;
    case ValueKind::List: {
      if (!value.is_array()) return Mismatch(value, "a list of " + type.element->Display());
      array list(value);
      // Sized before the elements are read, because references among them leave their addresses in
      // pending_, and a later resize could move them.
      type.resize(address, list.size());
      return ReadElements(list, type, address, field);
    }
    case ValueKind::Array: {
      if (!value.is_array()) return Mismatch(value, "an array of " + type.element->Display());
      array list(value);
      // A fixed array must be given in full; on a wrong count no element is touched.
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
      // Calls back into ReadFields, so records nest to any depth. It has no result: errors inside
      // are reported there, and the fields that could be read are kept.
      ReadFields(object(value), true, *record, address);
      return true;
    }
    case ValueKind::Deferred:
      break;
  }
  Error("the field's type is not registered");
  return false;
}

bool FileLoader::ReadInt(element value, const ValueType& type, void* address) {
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
    Error("integer " + std::to_string(number) + " is out of range (" + std::to_string(type.minInt) +
          " to " + std::to_string(type.maxInt) + ")");
    return false;
  }
  type.setInt(address, number);
  return true;
}

namespace {

// The message for a name that is not a value of the enumeration; the name list is built only
// here, for the author.
[[gnu::noinline, gnu::cold]] std::string UnknownEnumName(const EnumInfo& info,
                                                         std::string_view name) {
  std::vector<std::string> names;
  for (const auto& [known, number] : info.values)
    names.push_back(known);
  // With no suggestion to offer, the message lists all the names instead.
  std::string suggestion = Suggest(name, names);
  std::string list;
  for (const std::string& n : names)
    list += (list.empty() ? "" : ", ") + n;
  return "unknown " + info.name + " value '" + std::string(name) + "'" +
         (suggestion.empty() ? "; expected one of " + list : suggestion);
}

}  // namespace

bool FileLoader::ReadEnum(element value, const ValueType& type, void* address) {
  const EnumInfo* info = type.Enum();
  if (!info) {
    Error("the field's enumeration is not registered");
    return false;
  }
  if (value.is_string()) {
    std::string_view name = value.get_string().value_unsafe();
    // ValueOf returns a pointer, so an enumerator whose value is 0 is not mistaken for an unknown
    // name.
    if (const int64_t* number = info->ValueOf(name)) {
      type.setInt(address, *number);
      return true;
    }
    Error(UnknownEnumName(*info, name));
    return false;
  }
  if (value.is_int64()) {
    int64_t number = value.get_int64().value_unsafe();
    // The number must belong to a listed enumerator. With only 1 and 2 listed, the combination 3
    // is refused.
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

bool FileLoader::ReadColor(element value, const ValueType& type, void* address) {
  // Starts from opaque white, not from the field's current colour, so leaving out alpha gives 1
  // and not the previous alpha.
  float c[4] = {1, 1, 1, 1};
  if (value.is_string()) {
    std::string_view hex = value.get_string().value_unsafe();
    // The length is tested first, so hex[0] is not read from an empty string.
    bool ok = (hex.size() == 7 || hex.size() == 9) && hex[0] == '#';
    for (size_t i = 1; ok && i < hex.size(); ++i)
      ok = std::isxdigit(static_cast<unsigned char>(hex[i])) != 0;
    if (!ok) {
      Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found '" + std::string(hex) + "'");
      return false;
    }
    // Seven characters give i = 0 to 2 and leave alpha at 1; nine also fill c[3]. "#FF8000"
    // becomes 1, 128/255 (about 0.502) and 0.
    for (size_t i = 0; i * 2 + 1 < hex.size(); ++i)
      c[i] = static_cast<float>(std::stoi(std::string(hex.substr(1 + i * 2, 2)), nullptr, 16)) /
             255.0f;
    type.setFloats(address, c);
    return true;
  }
  if (!ReadVector(value, c, 3, 4)) return false;
  for (float component : c) {
    // Written as a negated range so that a NaN would fail as well. Number colours use 0 to 1, so
    // [255, 0, 0] is refused at its first component.
    if (!(component >= 0.0f && component <= 1.0f)) {
      Error("colour components lie in 0..1, found " + fmt::format("{}", component));
      return false;
    }
  }
  type.setFloats(address, c);
  return true;
}

}  // namespace keyhole::engine::content
