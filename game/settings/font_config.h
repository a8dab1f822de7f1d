// Per-language metrics of the four themed buttons, an application record filed as
// "FontConfig.xml":
//
//   <Languages>
//     <Language language="English">
//       <BaseButton fontSize="32" width="280" height="72" shiftDistance="20" />
//       <SpecialButton1 ... />  <SpecialButton2 ... />  <BigButton ... />
//     </Language>
//     ...nine entries, in the order of FontConfig::LanguageIndex...
//   </Languages>
//
// Entries are picked by position, not by their "language" attribute. A button element that is
// absent or out of order leaves that button's metrics at 0.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "game/settings/settings_record.h"

namespace keyhole {

// The metrics of one kind of button; the four kinds share this shape.
class ButtonConfig {
 public:
  int32_t fontSize = 0;
  int32_t backgroundWidth = 0;   // attribute "width"
  int32_t backgroundHeight = 0;  // attribute "height"
  int32_t shiftDistance = 0;     // sideways shift of a side-aligned button, in UI units

  int32_t GetFontSize() const { return fontSize; }
  int32_t GetBackgroundWidth() const { return backgroundWidth; }
  int32_t GetBackgroundHeight() const { return backgroundHeight; }
  int32_t GetShiftDistance() const { return shiftDistance; }

  void ReadXml(const pugi::xml_node& element);
  void WriteXml(pugi::xml_node& element) const;
};

class BaseButtonConfig : public ButtonConfig {
 public:
  static constexpr const char* kElementName = "BaseButton";
};
class SpecialButton1Config : public ButtonConfig {
 public:
  static constexpr const char* kElementName = "SpecialButton1";
};
class SpecialButton2Config : public ButtonConfig {
 public:
  static constexpr const char* kElementName = "SpecialButton2";
};
class BigButtonConfig : public ButtonConfig {
 public:
  static constexpr const char* kElementName = "BigButton";
};

class Language {
 public:
  std::string language;  // kept for the file's readers; lookups go by position
  BaseButtonConfig baseButtonConfig;
  SpecialButton1Config specialButton1Config;
  SpecialButton2Config specialButton2Config;
  BigButtonConfig bigButtonConfig;

  const BaseButtonConfig& UIBaseButtonConfig() const { return baseButtonConfig; }
  const SpecialButton1Config& UISpecialButton1Config() const { return specialButton1Config; }
  const SpecialButton2Config& UISpecialButton2Config() const { return specialButton2Config; }
  const BigButtonConfig& UIBigButtonConfig() const { return bigButtonConfig; }

  void ReadXml(const pugi::xml_node& element);
  void WriteXml(pugi::xml_node& element) const;
};

class FontConfig : public NamedRecord<FontConfig> {
 public:
  static constexpr std::string_view kFullTypeName = "keyhole.FontConfig";
  static constexpr std::string_view kRootName = "Languages";

  std::vector<Language> languages;

  // The entry index of an interface language: English 0, German 1, Japanese 2, French 3,
  // Chinese 4, Korean 5, Portuguese 6, Russian 7, Spanish 8, any other 0.
  static int LanguageIndex(std::string_view interfaceLanguage);
  // The entry for the interface language (the localisation table's current language). A file
  // with fewer entries than the index gives the first entry; nullptr when it has none.
  const Language* GetLanguageConfig(std::string_view interfaceLanguage) const;

  void ReadXml(const pugi::xml_node& root) override;
  void WriteXml(pugi::xml_node& root) const override;
};

}  // namespace keyhole
