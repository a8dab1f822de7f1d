// What the cross-promotion reads from its server, checked before anything uses it: the promotion
// document (a small XML text read as a flat list of values) and the header of the feature's
// picture. Both take bytes from outside and build alone (engine and pugixml only), so the fuzz
// harnesses read with exactly this code.
//
//   auto values = CustomPromotion::Utilities::GetDictionaryFromXml(text);
//   if (values) Use(values->Find(CustomPromotion::Constants::FeatureLinkKey));
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/image.h"

namespace keyhole::CustomPromotion {

struct Constants {
  static constexpr const char* FeatureLinkKey = "mangFeat_link_and";
  static constexpr const char* FeatureImageKey = "mangFeat_img";
  static constexpr size_t kMaxDocumentBytes = 64u * 1024;
  static constexpr size_t kMaxImageBytes = 4u * 1024 * 1024;
  static constexpr int kMaxImageSide = 2048;
};

// The values of a promotion document by name. It owns the document's bytes, decoded in place by
// the parse, and its names and values are views into them: nothing is copied per value. Moving
// keeps the views (the bytes stay where they are); copying is not offered.
class PromotionValues {
 public:
  using Value = std::pair<std::string_view, std::string_view>;

  PromotionValues(PromotionValues&&) noexcept = default;
  PromotionValues& operator=(PromotionValues&&) noexcept = default;
  PromotionValues(const PromotionValues&) = delete;
  PromotionValues& operator=(const PromotionValues&) = delete;

  // The text filed under `name`, or none.
  std::optional<std::string_view> Find(std::string_view name) const;
  // Every (name, text), sorted by name; no name twice.
  const std::vector<Value>& values() const { return values_; }
  size_t size() const { return values_.size(); }

 private:
  friend std::optional<PromotionValues> ReadPromotionValues(std::string_view xml);
  PromotionValues() = default;

  std::vector<char> text_;
  std::vector<Value> values_;
};

// Reads a document; none when it is not well-formed (a NUL character included) or when a name
// would carry text twice.
std::optional<PromotionValues> ReadPromotionValues(std::string_view xml);

namespace Utilities {
// The document as a flat list of text values, each under the name of the element opened last
// before it (the empty name before the first). None for a document that is not well-formed or
// that files text twice under one name.
inline std::optional<PromotionValues> GetDictionaryFromXml(std::string_view xml) {
  return ReadPromotionValues(xml);
}
// Bytes from the server as text: characters outside ASCII become '?', surrounding white space
// is trimmed.
std::string ToAsciiText(const std::vector<uint8_t>& bytes);
}  // namespace Utilities

// The header of the feature's picture when it may be decoded: PNG or JPEG, at most
// Constants::kMaxImageBytes and kMaxImageSide a side by its header. None otherwise, with the
// reason in `why`.
std::optional<engine::ImageHeader> CheckPictureHeader(const uint8_t* data, size_t size,
                                                      std::string* why);

}  // namespace keyhole::CustomPromotion
