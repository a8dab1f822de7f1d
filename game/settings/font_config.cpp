/*
 * Converts the per-language button metrics between XML and objects and picks one language's entry.
 * FontConfig makes one Language per child element, and each Language walks its buttons with a
 * single cursor. Lookup turns a language name into a position in kLanguageOrder and indexes the
 * entries with it.
 */
#include "game/settings/font_config.h"

#include <array>

namespace keyhole {
namespace {

// Positions here are entry positions in the file, so reordering these names would select another
// language's metrics.
constexpr std::array<std::string_view, 9> kLanguageOrder{"English",    "German",  "Japanese",
                                                         "French",     "Chinese", "Korean",
                                                         "Portuguese", "Russian", "Spanish"};

// A missing attribute counts as 0, while one that is present but is no integer fails in ParseInt.
int32_t ReadMetric(const pugi::xml_node& element, const char* attribute) {
  pugi::xml_attribute value = element.attribute(attribute);
  return value ? xml_values::ParseInt(value.value(), attribute) : 0;
}

// Reads `config` from `*cursor` when that element carries the config's name, and steps past it;
// otherwise leaves both alone (the metrics stay 0).
template <class Config>
void ReadButton(Config& config, pugi::xml_node* cursor) {
  if (!*cursor || std::string_view(cursor->name()) != Config::kElementName) return;
  config.ReadXml(*cursor);
  *cursor = cursor->next_sibling();
}

template <class Config>
void WriteButton(const Config& config, pugi::xml_node& parent) {
  pugi::xml_node element = parent.append_child(Config::kElementName);
  config.WriteXml(element);
}

}  // namespace

void ButtonConfig::ReadXml(const pugi::xml_node& element) {
  fontSize = ReadMetric(element, "fontSize");
  backgroundWidth = ReadMetric(element, "width");
  backgroundHeight = ReadMetric(element, "height");
  shiftDistance = ReadMetric(element, "shiftDistance");
}

void ButtonConfig::WriteXml(pugi::xml_node& element) const {
  element.append_attribute("fontSize") = fontSize;
  element.append_attribute("width") = backgroundWidth;
  element.append_attribute("height") = backgroundHeight;
  element.append_attribute("shiftDistance") = shiftDistance;
}

// The four reads share one cursor that moves only on a match, so they must follow the file's
// order. Given BaseButton, SpecialButton2, BigButton, the SpecialButton1 call finds SpecialButton2
// and leaves its metrics at 0; the next two calls then match.
void Language::ReadXml(const pugi::xml_node& element) {
  language = element.attribute("language").value();
  pugi::xml_node cursor = element.child(BaseButtonConfig::kElementName);
  ReadButton(baseButtonConfig, &cursor);
  ReadButton(specialButton1Config, &cursor);
  ReadButton(specialButton2Config, &cursor);
  ReadButton(bigButtonConfig, &cursor);
}

// Buttons with metrics of 0 are written too, which keeps the sequence complete for the cursor in
// ReadXml.
void Language::WriteXml(pugi::xml_node& element) const {
  element.append_attribute("language") = language.c_str();
  WriteButton(baseButtonConfig, element);
  WriteButton(specialButton1Config, element);
  WriteButton(specialButton2Config, element);
  WriteButton(bigButtonConfig, element);
}

int FontConfig::LanguageIndex(std::string_view interfaceLanguage) {
  for (size_t i = 0; i < kLanguageOrder.size(); ++i) {
    if (kLanguageOrder[i] == interfaceLanguage) return static_cast<int>(i);
  }
  return 0;
}

// With three entries, French (index 3) fails the range test and gets entry 0. The pointer aims
// into the vector, so reloading or resizing `languages` invalidates it.
const Language* FontConfig::GetLanguageConfig(std::string_view interfaceLanguage) const {
  if (languages.empty()) return nullptr;
  size_t index = static_cast<size_t>(LanguageIndex(interfaceLanguage));
  return index < languages.size() ? &languages[index] : &languages.front();
}

void FontConfig::ReadXml(const pugi::xml_node& root) {
  RequireOnlyChildren(root, "Language");
  languages.clear();
  for (pugi::xml_node element : root.children()) {
    languages.emplace_back().ReadXml(element);
  }
}

void FontConfig::WriteXml(pugi::xml_node& root) const {
  for (const auto& entry : languages) {
    pugi::xml_node element = root.append_child("Language");
    entry.WriteXml(element);
  }
}

}  // namespace keyhole
