/*
 * Turns a settings record into the text of its XML file and back, and converts the single values
 * found in it. SerializeRecord and ParseRecord handle the document as a whole and leave the fields
 * to the record's own WriteXml and ReadXml, which can use the conversions in xml_values. Reading
 * goes from the parser through the structure checks and the root name to the fields, and each
 * stage reports bad input as a SettingsFormatError. Nothing is kept between calls.
 */
#include "game/settings/settings_record.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <string>
#include <vector>

namespace keyhole {

// A name without a dot comes back whole. The result points into the argument's characters, so it
// must not outlive them.
std::string_view ShortTypeName(std::string_view fullTypeName) {
  size_t dot = fullTypeName.rfind('.');
  return dot == std::string_view::npos ? fullTypeName : fullTypeName.substr(dot + 1);
}

namespace xml_values {
namespace {

std::string_view TrimXmlSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  size_t first = text.find_first_not_of(kSpace);
  // Text that is all white space ends here, because substr with npos as its start would throw
  // std::out_of_range.
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// Being noreturn lets the parsers below end in a call to it without a return value.
[[noreturn]] void Fail(std::string_view what, std::string_view text, std::string_view expected) {
  throw SettingsFormatError(fmt::format("{} \"{}\" is not {}", what, text, expected));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which a plain char holding a UTF-8 byte may have,
    // hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

int ParseInt(std::string_view text, std::string_view what) {
  std::string_view digits = TrimXmlSpace(text);
  // from_chars takes a leading minus but no plus sign.
  if (digits.starts_with('+') && !digits.starts_with("+-")) digits.remove_prefix(1);
  // A lone "+" is empty by now. In "+-5" the plus was kept on purpose, so that from_chars stops at
  // it instead of reading -5.
  if (digits.empty()) Fail(what, text, "an integer");
  int value = 0;
  // from_chars succeeds on a valid prefix, so the end must be compared too: "12px" gives 12 but
  // stops at the "p" and fails. 2147483648 fails through the error code, being one above the int
  // range.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) Fail(what, text, "an integer");
  return value;
}

// Letter case counts here: "True" fails, while ParseBoolIgnoreCase takes it but refuses "1" and
// "0".
bool ParseBool(std::string_view text, std::string_view what) {
  std::string_view value = TrimXmlSpace(text);
  if (value == "true" || value == "1") return true;
  if (value == "false" || value == "0") return false;
  Fail(what, text, "a boolean");
}

bool ParseBoolIgnoreCase(std::string_view text, std::string_view what) {
  std::string_view value = TrimXmlSpace(text);
  if (EqualsIgnoreCase(value, "true")) return true;
  if (EqualsIgnoreCase(value, "false")) return false;
  Fail(what, text, "True or False");
}

// The fixed format leaves exponents unread, so "1e5" stops at the "e" and fails the end check
// rather than becoming 100000.
double ParseDecimal(std::string_view text, std::string_view what) {
  std::string_view number = TrimXmlSpace(text);
  if (number.starts_with('+') && !number.starts_with("+-")) number.remove_prefix(1);
  double value = 0;
  // from_chars ignores the locale: the point is the separator on every device.
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  if (number.empty() || error != std::errc() || end != number.data() + number.size())
    Fail(what, text, "a decimal number");
  return value;
}

const char* BoolText(bool value) {
  return value ? "true" : "false";
}

}  // namespace xml_values

namespace {

struct StringWriter : pugi::xml_writer {
  std::string text;
  // pugixml may hand over the output in several pieces, so each one is appended.
  void write(const void* data, size_t size) override {
    text.append(static_cast<const char*>(data), size);
  }
};

}  // namespace

std::string SerializeRecord(const SettingsRecord& record) {
  pugi::xml_document document;
  // Without a declaration node of its own, the saved document would get pugixml's default one,
  // which names no encoding.
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  // RootName returns a view that need not end in a null character, so it is copied into a string
  // for pugixml, which keeps its own copy.
  pugi::xml_node root = document.append_child(std::string(record.RootName()).c_str());
  record.WriteXml(root);
  StringWriter writer;
  document.save(writer, "  ", pugi::format_indent | pugi::format_write_bom, pugi::encoding_utf8);
  // A member of a local object is not moved by a plain return, so the move avoids copying the
  // whole text.
  return std::move(writer.text);
}

namespace {

// What pugixml accepts but XML does not: more than one element, or text, at the top level, and an
// attribute named twice on one element. A record file must be one document, or a second record
// in it would be dropped silently on the next write.
class WellFormedCheck final : public pugi::xml_tree_walker {
 public:
  // Returning false ends the walk, so problem describes the first faulty element. Sorting puts
  // equal names side by side: b, a, b becomes a, b, b, and adjacent_find stops at the pair.
  bool for_each(pugi::xml_node& node) override {
    if (node.type() != pugi::node_element) return true;
    std::vector<std::string_view> names;
    for (pugi::xml_attribute attribute : node.attributes())
      names.emplace_back(attribute.name());
    std::sort(names.begin(), names.end());
    auto twice = std::adjacent_find(names.begin(), names.end());
    if (twice != names.end()) {
      problem = fmt::format("<{}> has the attribute {} twice", node.name(), *twice);
      return false;
    }
    return true;
  }
  std::string problem;
};

// Looks at the top level first, then walks the whole tree for repeated attributes. A document
// without any element passes, and ParseRecord then refuses it because a null root has an empty
// name.
void RequireWellFormed(pugi::xml_document& document) {
  int elements = 0;
  for (pugi::xml_node child : document.children()) {
    if (child.type() == pugi::node_element) ++elements;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      throw SettingsFormatError("malformed XML: text outside the root element");
  }
  if (elements > 1) {
    throw SettingsFormatError(
        fmt::format("malformed XML: {} root elements, a document has one", elements));
  }
  WellFormedCheck check;
  if (!document.traverse(check)) throw SettingsFormatError("malformed XML: " + check.problem);
}

}  // namespace

void ParseRecord(SettingsRecord& record, std::string_view text) {
  pugi::xml_document document;
  // As a fragment, pugixml keeps text outside the root element, so the check below can see it.
  pugi::xml_parse_result result = document.load_buffer(
      text.data(), text.size(), pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
  if (!result) {
    throw SettingsFormatError(
        fmt::format("malformed XML at byte {}: {}", result.offset, result.description()));
  }
  RequireWellFormed(document);
  pugi::xml_node root = document.document_element();
  if (std::string_view(root.name()) != record.RootName()) {
    throw SettingsFormatError(
        fmt::format("root element is <{}>, expected <{}>", root.name(), record.RootName()));
  }
  // The record is first touched here, so a structural fault leaves it unchanged. A bad value found
  // by ReadXml can leave the fields before it already set.
  record.ReadXml(root);
}

void RequireOnlyChildren(const pugi::xml_node& parent, std::string_view name) {
  for (pugi::xml_node child : parent.children()) {
    if (child.type() == pugi::node_element && std::string_view(child.name()) == name) continue;
    if (child.type() == pugi::node_element) {
      throw SettingsFormatError(fmt::format("<{}> holds <{}> where only <{}> belongs",
                                            parent.name(), child.name(), name));
    }
    // Whatever is not an element lands here, CDATA sections included.
    throw SettingsFormatError(
        fmt::format("<{}> holds text where only <{}> elements belong", parent.name(), name));
  }
}

}  // namespace keyhole
