// Settings records: plain data classes that the settings store keeps, one XML file per type.
//
// Every record derives from SettingsRecord, has a constructor without arguments, and names
// itself with two constants:
//
//   static constexpr std::string_view kFullTypeName = "keyhole.UserData";  // dotted full name
//   static constexpr std::string_view kRootName = "UserData";              // XML root element
//
// Most records use the attribute form: an empty root element with one attribute per field, in
// field order. Those derive from AttributeRecord<Self> and list their fields once:
//
//   struct UserData : AttributeRecord<UserData> {
//     int SavedLevelIndex = 0;
//     static constexpr std::array kFields{
//         Field<UserData>{"savedlevelindex", &UserData::SavedLevelIndex}};
//   };
//
// Records with child elements override ReadXml and WriteXml themselves. ReadXml throws
// SettingsFormatError for anything that does not parse; the store then fails the whole load.
#pragma once

#include <pugixml.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace keyhole {

// A record file (or one value in it) that does not parse.
class SettingsFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsRecord {
 public:
  virtual ~SettingsRecord() = default;

  // The dotted full type name ("keyhole.UserData"); the store files a type it does not map
  // under this name, and reports errors with its last part.
  virtual std::string_view FullTypeName() const = 0;
  // The name of the XML root element.
  virtual std::string_view RootName() const = 0;
  // Reads the fields from the root element (its name already checked). Throws SettingsFormatError.
  virtual void ReadXml(const pugi::xml_node& root) = 0;
  // Writes the fields into the (empty) root element.
  virtual void WriteXml(pugi::xml_node& root) const = 0;
};

// What the store needs of a record type at compile time.
template <class T>
concept SettingsRecordType =
    std::is_base_of_v<SettingsRecord, T> && std::is_default_constructible_v<T> && requires {
  { T::kFullTypeName } -> std::convertible_to<std::string_view>;
  { T::kRootName } -> std::convertible_to<std::string_view>;
};

// Implements the two naming members from the type's constants.
template <class Derived>
class NamedRecord : public SettingsRecord {
 public:
  std::string_view FullTypeName() const override { return Derived::kFullTypeName; }
  std::string_view RootName() const override { return Derived::kRootName; }
};

// The last part of a dotted full type name ("keyhole.UserData" -> "UserData").
std::string_view ShortTypeName(std::string_view fullTypeName);

// Value conversions of the XML forms. All throw SettingsFormatError naming `what`.
namespace xml_values {
// Decimal int32, surrounding XML white space allowed.
int ParseInt(std::string_view text, std::string_view what);
// "true", "false", "1" or "0", surrounding XML white space allowed.
bool ParseBool(std::string_view text, std::string_view what);
// "true" or "false" in any letter case (the catalogue's flag form).
bool ParseBoolIgnoreCase(std::string_view text, std::string_view what);
// Decimal number with a point as separator, whatever the device's locale.
double ParseDecimal(std::string_view text, std::string_view what);
const char* BoolText(bool value);
}  // namespace xml_values

// One attribute of an attribute-form record. A string field without a value (none) is left out
// when writing; an absent attribute leaves the field at its zero value when reading.
template <class Record>
struct Field {
  using Member = std::variant<int Record::*, bool Record::*, std::optional<std::string> Record::*>;
  const char* attribute;
  Member member;
};

template <class Derived>
class AttributeRecord : public NamedRecord<Derived> {
 public:
  void ReadXml(const pugi::xml_node& root) override {
    auto& self = static_cast<Derived&>(*this);
    for (const auto& field : Derived::kFields) {
      pugi::xml_attribute attribute = root.attribute(field.attribute);
      if (!attribute) continue;
      std::string_view text = attribute.value();
      std::visit(
          [&](auto member) {
            using Value = std::remove_reference_t<decltype(self.*member)>;
            if constexpr (std::is_same_v<Value, int>) {
              self.*member = xml_values::ParseInt(text, field.attribute);
            } else if constexpr (std::is_same_v<Value, bool>) {
              self.*member = xml_values::ParseBool(text, field.attribute);
            } else {
              self.*member = std::string(text);
            }
          },
          field.member);
    }
  }

  void WriteXml(pugi::xml_node& root) const override {
    const auto& self = static_cast<const Derived&>(*this);
    for (const auto& field : Derived::kFields) {
      std::visit(
          [&](auto member) {
            using Value = std::remove_cvref_t<decltype(self.*member)>;
            if constexpr (std::is_same_v<Value, int>) {
              root.append_attribute(field.attribute) = self.*member;
            } else if constexpr (std::is_same_v<Value, bool>) {
              root.append_attribute(field.attribute) = xml_values::BoolText(self.*member);
            } else {
              if (self.*member) root.append_attribute(field.attribute) = (self.*member)->c_str();
            }
          },
          field.member);
    }
  }
};

// The record's file text: UTF-8 with a byte-order mark, the XML declaration, the root element
// indented two spaces per level, "\n" line ends.
std::string SerializeRecord(const SettingsRecord& record);
// Parses file text (with or without a byte-order mark) into `record`. Throws SettingsFormatError,
// also for what is not well-formed XML though the parser takes it: a second root element, text
// outside the root, an attribute named twice.
void ParseRecord(SettingsRecord& record, std::string_view text);

// Children of `parent` that are elements (comments and white space are not kept by the parser).
// Throws SettingsFormatError when one of them is not named `name`.
void RequireOnlyChildren(const pugi::xml_node& parent, std::string_view name);

}  // namespace keyhole
