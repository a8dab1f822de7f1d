#include "game/promo/promotion_document.h"

#include <fmt/format.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace keyhole::CustomPromotion {
namespace {

using Value = PromotionValues::Value;

// Document order (the parser's own walk, one call per node): an element start sets the name,
// each text node files its text under it. A name's length is taken only when text is filed.
class Collector final : public pugi::xml_tree_walker {
 public:
  explicit Collector(std::vector<Value>& values) : values_(values) {}
  bool for_each(pugi::xml_node& node) override {
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_element) {
      current_ = node.name();
    } else if (type == pugi::node_pcdata || type == pugi::node_cdata) {
      values_.emplace_back(current_, node.value());
    }
    return true;
  }

 private:
  std::vector<Value>& values_;
  const char* current_ = "";
};

std::string Trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

std::optional<std::string_view> PromotionValues::Find(std::string_view name) const {
  auto it =
      std::lower_bound(values_.begin(), values_.end(), name,
                       [](const Value& value, std::string_view key) { return value.first < key; });
  if (it == values_.end() || it->first != name) return std::nullopt;
  return it->second;
}

std::optional<PromotionValues> ReadPromotionValues(std::string_view xml) {
  // XML text has no NUL character. Refusing one here also keeps the in-place parse honest: it
  // takes a NUL for the end of its buffer, and after a cut-short tag ("<a/" then a NUL) whose
  // buffer happens to end in '>' it reports success where a parse of a copy reports the error.
  if (xml.empty() || std::memchr(xml.data(), 0, xml.size())) return std::nullopt;
  PromotionValues result;
  // The parse works in place on this copy (as pugixml's own load_buffer does on its copy), so
  // names and values stay in it, unescaped and terminated, after the parser is gone. No
  // encoding conversion is asked for, so the parser keeps no buffer of its own.
  result.text_.assign(xml.begin(), xml.end());
  {
    pugi::xml_document document;
    if (!document.load_buffer_inplace(result.text_.data(), result.text_.size(), pugi::parse_default,
                                      pugi::encoding_utf8))
      return std::nullopt;
    // A promotion document has a handful of values: one allocation for all of them.
    result.values_.reserve(16);
    Collector collector(result.values_);
    document.traverse(collector);
  }
  std::vector<Value>& values = result.values_;
  std::sort(values.begin(), values.end(),
            [](const Value& a, const Value& b) { return a.first < b.first; });
  auto twice = std::adjacent_find(values.begin(), values.end(), [](const Value& a, const Value& b) {
    return a.first == b.first;
  });
  if (twice != values.end()) return std::nullopt;
  return result;
}

namespace Utilities {

std::string ToAsciiText(const std::vector<uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    uint8_t b = bytes[i];
    if (b < 0x80) {
      text.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    // One '?' per character: skip the continuation bytes of a multi-byte sequence.
    text.push_back('?');
    ++i;
    while (i < bytes.size() && (bytes[i] & 0xC0) == 0x80)
      ++i;
  }
  return Trim(text);
}

}  // namespace Utilities

std::optional<engine::ImageHeader> CheckPictureHeader(const uint8_t* data, size_t size,
                                                      std::string* why) {
  auto refuse = [why](std::string reason) -> std::optional<engine::ImageHeader> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  if (size > Constants::kMaxImageBytes)
    return refuse(fmt::format("{} bytes, over {}", size, Constants::kMaxImageBytes));
  std::optional<engine::ImageHeader> header = engine::ReadImageHeader(data, size);
  if (!header) return refuse("not a PNG or JPEG image");
  if (header->width > Constants::kMaxImageSide || header->height > Constants::kMaxImageSide) {
    return refuse(fmt::format("{}x{}, over {} a side", header->width, header->height,
                              Constants::kMaxImageSide));
  }
  return header;
}

}  // namespace keyhole::CustomPromotion
