// libFuzzer harness for the cross-promotion's document reader: arbitrary bytes as the document,
// read as they come and after the server bytes' conversion to ASCII text. Reading must give
// values or none, never crash, hang or leak; the values are sorted with no name twice, each is
// found by its name, and they are exactly what a plain reading (pugixml's own copy of the text,
// every text node copied into a map) gives for the same text; text with a NUL is refused.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "engine/log.h"
#include "game/promo/promotion_document.h"

using namespace keyhole::CustomPromotion;

namespace {

using Plain = std::map<std::string, std::string, std::less<>>;

bool CollectPlain(const pugi::xml_node& parent, std::string& current, Plain& values) {
  for (pugi::xml_node node = parent.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_element) {
      current = node.name();
      if (!CollectPlain(node, current, values)) return false;
    } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      if (!values.try_emplace(current, node.value()).second) return false;
    }
  }
  return true;
}

std::optional<Plain> ReadPlain(std::string_view xml) {
  pugi::xml_document document;
  if (xml.empty() ||
      !document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8))
    return std::nullopt;
  Plain values;
  std::string current;
  if (!CollectPlain(document, current, values)) return std::nullopt;
  return values;
}

void Check(std::string_view xml) {
  std::optional<PromotionValues> values = Utilities::GetDictionaryFromXml(xml);
  if (xml.find('\0') != std::string_view::npos) {
    if (values) __builtin_trap();  // text with a NUL character is not XML
    return;
  }
  std::optional<Plain> plain = ReadPlain(xml);
  if (values.has_value() != plain.has_value()) __builtin_trap();
  if (!values) return;
  if (values->size() != plain->size()) __builtin_trap();
  const PromotionValues::Value* previous = nullptr;
  for (const PromotionValues::Value& value : values->values()) {
    if (previous && !(previous->first < value.first)) __builtin_trap();  // sorted, no name twice
    previous = &value;
    auto it = plain->find(value.first);
    if (it == plain->end() || it->second != value.second) __builtin_trap();
    std::optional<std::string_view> found = values->Find(value.first);
    if (!found || found->data() != value.second.data()) __builtin_trap();
  }
  // The views outlive a move of their owner.
  PromotionValues moved = std::move(*values);
  for (const PromotionValues::Value& value : moved.values()) {
    if (plain->find(value.first)->second != value.second) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool kQuiet = (keyhole::engine::log::SetConsoleEnabled(false), true);
  (void)kQuiet;
  Check(std::string_view(reinterpret_cast<const char*>(data), size));
  Check(Utilities::ToAsciiText(std::vector<uint8_t>(data, data + size)));
  return 0;
}
