/*
 * Builds the JSON Schema as one string by pasting JSON fragments together, without a JSON library.
 * ContentSchema takes the registered types, sorts them by name, writes the fixed shapes first and
 * then one "fields." definition per type. FieldsSchema makes such a definition from a type's
 * fields, and ValueSchema turns one field's value type into a fragment, calling itself for the
 * elements of lists and arrays. Records, components and assets refer to those definitions by name,
 * so every place must spell "fields." plus the type name alike.
 */
#include "engine/content/schema.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/content/reflect.h"

namespace keyhole::engine::content {
namespace {

// Turns plain text into a JSON string literal, quotes included. Text that already went through
// here must not be passed again, or its quotes and backslashes are escaped twice.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += fmt::format("\\u{:04x}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// Joins the items as they stand, so each must already be valid JSON, such as the result of Quoted
// or a plain number. No items give "[]".
std::string List(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i)
    out += (i ? ", " : "") + items[i];
  return out + "]";
}

// An empty result means the string names nothing, and ValueSchema then leaves the description out.
const char* NamesText(Names names) {
  switch (names) {
    case Names::Nothing:
      return "";
    case Names::Sprite:
      return "a sprite name";
    case Names::Sound:
      return "a sound name";
    case Names::Template:
      return "a template path";
    case Names::LocalizationKey:
      return "a localisation key";
    case Names::Scene:
      return "a scene name";
  }
  return "";
}

// The doubled braces come out of fmt as single ones. item and properties are inserted as
// arguments, which fmt does not scan, so they are written with single braces.
std::string Numbers(int count, const char* item, const char* properties) {
  return fmt::format(
      R"({{"oneOf": [{{"type": "array", "minItems": 2, "maxItems": {0}, "items": {1}}}, )"
      R"({{"type": "object", "additionalProperties": false, "properties": {2}}}]}})",
      count, item, properties);
}

std::string ValueSchema(const ValueType& declared, const FieldInfo& field) {
  const ValueType& type = declared.Resolved();
  const std::string minimum = field.notNegative ? R"(, "minimum": 0)" : "";
  switch (type.kind) {
    case ValueKind::Bool:
      return R"({"type": "boolean"})";
    case ValueKind::Int: {
      // A field that cannot be negative already has its minimum of 0, so the type's own minimum is
      // skipped to keep the key from appearing twice. Bounds at or beyond the signed 32-bit limits
      // are left out: a type of 0 to 255 gets both, a full int32 neither.
      std::string range = minimum;
      if (!field.notNegative && type.minInt > std::numeric_limits<int32_t>::min())
        range += fmt::format(R"(, "minimum": {})", type.minInt);
      if (type.maxInt < std::numeric_limits<int32_t>::max())
        range += fmt::format(R"(, "maximum": {})", type.maxInt);
      return R"({"type": "integer")" + range + "}";
    }
    case ValueKind::Float:
      return R"({"type": "number")" + minimum + "}";
    case ValueKind::String: {
      const char* names = NamesText(field.names);
      if (!*names) return R"({"type": "string"})";
      return fmt::format(R"({{"type": "string", "description": {}}})", Quoted(names));
    }
    case ValueKind::Enum: {
      // Names come first, then the numbers, because ReadEnum accepts either form. An enumeration
      // of A = 0 and B = 4 gives ["A", "B", 0, 4].
      std::vector<std::string> values;
      if (const EnumInfo* info = type.Enum()) {
        for (const auto& [name, value] : info->values)
          values.push_back(Quoted(name));
        for (const auto& [name, value] : info->values)
          values.push_back(std::to_string(value));
      }
      return R"({"enum": )" + List(values) + "}";
    }
    case ValueKind::IntVector2:
      return Numbers(2, R"({"type": "integer"})",
                     R"({"x": {"type": "integer"}, "y": {"type": "integer"}})");
    case ValueKind::Vector2:
    case ValueKind::Vector3: {
      std::string item = R"({"type": "number")" + minimum + "}";
      // The z axis is added for three components only; with additionalProperties false, a z on a
      // two-component vector is then refused.
      std::string properties =
          fmt::format(R"({{"x": {0}, "y": {0}{1}}})", item,
                      type.kind == ValueKind::Vector3 ? ", \"z\": " + item : std::string());
      return Numbers(type.components, item.c_str(), properties.c_str());
    }
    case ValueKind::Color:
      return R"({"oneOf": [{"type": "string", "pattern": "^#([0-9A-Fa-f]{6}|[0-9A-Fa-f]{8})$"}, )"
             R"({"type": "array", "minItems": 3, "maxItems": 4, )"
             R"("items": {"type": "number", "minimum": 0, "maximum": 1}}]})";
    case ValueKind::NodeRef:
    case ValueKind::ComponentRef:
    case ValueKind::AssetRef:
      return fmt::format(R"({{"type": ["string", "null"], "description": {}}})",
                         Quoted("the id of " + type.Display() + " in the same file"));
    case ValueKind::List:
      // The field is passed on with the element type, so its minimum and its name description
      // apply to each element and not to the list itself.
      return R"({"type": "array", "items": )" + ValueSchema(*type.element, field) + "}";
    case ValueKind::Array:
      return fmt::format(R"({{"type": "array", "minItems": {0}, "maxItems": {0}, "items": {1}}})",
                         type.arrayCount, ValueSchema(*type.element, field));
    case ValueKind::Record:
      // A reference instead of the record's fields written in place: a record that holds a list of
      // its own type would otherwise make this recursion endless. The target exists because
      // ContentSchema writes a definition for every registered type.
      if (const TypeInfo* record = type.Record())
        return fmt::format(R"({{"$ref": "#/definitions/fields.{}"}})", record->name);
      return "{}";
    case ValueKind::Deferred:
      break;
  }
  return "{}";
}

// The "fields" object of a type: every field of the type and its bases, nothing else.
std::string FieldsSchema(const TypeInfo& type) {
  std::vector<std::string> properties;
  std::vector<std::string> required;
  for (const TypeInfo::FlatField& flat : type.AllFields()) {
    const FieldInfo& field = *flat.field;
    properties.push_back(Quoted(field.name) + ": " + ValueSchema(*field.type, field));
    if (field.required) required.push_back(Quoted(field.name));
  }
  std::string out = R"({"type": "object", "additionalProperties": false, "properties": {)";
  for (size_t i = 0; i < properties.size(); ++i)
    out += (i ? ", " : "") + properties[i];
  out += "}";
  // The key is written only when some field is required, so a type without any gets no empty list.
  if (!required.empty()) out += R"(, "required": )" + List(required);
  return out + "}";
}

// An object whose "type" names one of `types` and whose "fields" follow that type's.
std::string Typed(const std::vector<const TypeInfo*>& types, const std::string& properties,
                  const std::string& required) {
  std::vector<std::string> names;
  std::vector<std::string> cases;
  for (const TypeInfo* type : types) {
    names.push_back(Quoted(type->name));
    // One if/then pair per type: when "type" equals this name, "fields" must match that type's
    // definition. An "if" on properties also holds when the property is absent, which is why both
    // callers list "type" as required.
    cases.push_back(fmt::format(
        R"({{"if": {{"properties": {{"type": {{"const": {0}}}}}}}, )"
        R"("then": {{"properties": {{"fields": {{"$ref": "#/definitions/fields.{1}"}}}}}}}})",
        Quoted(type->name), type->name));
  }
  // "fields" is declared here as a bare object although the cases describe it in full, since
  // additionalProperties looks only at the properties beside it and would refuse a key known only
  // inside allOf.
  return fmt::format(
      R"({{"type": "object", "additionalProperties": false, "required": {0}, )"
      R"("properties": {{"type": {{"enum": {1}}}, "fields": {{"type": "object"}}{2}}}, )"
      R"("allOf": {3}}})",
      required, List(names), properties, List(cases));
}

}  // namespace

std::string ContentSchema() {
  std::vector<const TypeInfo*> all = Registry::Get().Types();
  // Sorting by name makes the output independent of the order in which the registry returns the
  // types.
  std::sort(all.begin(), all.end(),
            [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  std::vector<const TypeInfo*> components;
  std::vector<const TypeInfo*> assets;
  for (const TypeInfo* type : all) {
    // Types that cannot be instantiated are not offered as a "type" value, but they stay in `all`
    // and still get their "fields." definition below.
    if (!type->instantiable) continue;
    if (type->category == TypeCategory::Component) components.push_back(type);
    if (type->category == TypeCategory::Asset) assets.push_back(type);
  }
  const char* vector3 =
      R"({"oneOf": [{"type": "array", "minItems": 2, "maxItems": 3, "items": {"type": "number"}}, )"
      R"({"type": "object", "additionalProperties": false, "properties": )"
      R"({"x": {"type": "number"}, "y": {"type": "number"}, "z": {"type": "number"}}}]})";
  std::string out = "{\n";
  out += R"(  "$schema": "http://json-schema.org/draft-07/schema#",)"
         "\n";
  out += R"(  "title": "Keyhole content file: a scene or a template",)"
         "\n";
  out += R"(  "type": "object", "additionalProperties": false,)"
         "\n";
  out += R"(  "properties": {"nodes": {"type": "array", "items": {"$ref": "#/definitions/node"}}, )"
         R"("assets": {"type": "array", "items": {"$ref": "#/definitions/asset"}}, )"
         R"("layers": {"type": "object", "additionalProperties": )"
         R"({"type": "integer", "minimum": 0, "maximum": 31}}},)"
         "\n";
  out += "  \"definitions\": {\n";
  out +=
      R"(    "node": {"type": "object", "additionalProperties": false, "properties": {)"
      R"("id": {"type": "string", "minLength": 1}, "name": {"type": "string"}, )"
      R"("tag": {"type": "string"}, )"
      R"("layer": {"oneOf": [{"type": "integer", "minimum": 0, "maximum": 31}, {"type": "string"}]}, )"
      R"("active": {"type": "boolean"}, "transform": {"$ref": "#/definitions/transform"}, )"
      R"("components": {"type": "array", "items": {"$ref": "#/definitions/component"}}, )"
      R"("children": {"type": "array", "items": {"$ref": "#/definitions/node"}}, )"
      R"("template": {"type": "string", "description": "a template path"}, )"
      R"("overrides": {"type": "object", "additionalProperties": {"$ref": "#/definitions/node"}}}},)"
      "\n";
  // This literal passes through fmt and doubles its braces, unlike the node text above, which is
  // appended directly. Rotation and scale also take a single number, as ReadTransform does.
  out += fmt::format(
      R"(    "transform": {{"type": "object", "additionalProperties": false, "properties": {{)"
      R"("position": {0}, "rotation": {{"oneOf": [{{"type": "number"}}, {0}]}}, )"
      R"("scale": {{"oneOf": [{{"type": "number"}}, {0}]}}}}}},)"
      "\n",
      vector3);
  out += "    \"component\": " + Typed(components, "", R"(["type"])") + ",\n";
  out += "    \"asset\": " +
         Typed(assets, R"(, "id": {"type": "string", "minLength": 1}, "name": {"type": "string"})",
               R"(["id", "type"])") +
         ",\n";
  for (size_t i = 0; i < all.size(); ++i) {
    // JSON allows no trailing comma, so the last definition ends with a newline alone. Anything
    // added after this loop must change that.
    out += "    " + Quoted("fields." + all[i]->name) + ": " + FieldsSchema(*all[i]) +
           (i + 1 < all.size() ? ",\n" : "\n");
  }
  out += "  }\n}\n";
  return out;
}

}  // namespace keyhole::engine::content
