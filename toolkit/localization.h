// The localisation table: interface texts by key, one column per language.
//
// The table is read from Resources/Localization.csv of the content: the first row names the
// columns ("KEY", then one language per column by its English name, such as "English" or
// "German"), every further row holds a key and its texts. Fields follow the usual CSV rules:
// separated by commas, optionally quoted with '"', a quoted field may hold commas, line breaks
// and doubled quotes (""); a UTF-8 byte-order mark and CRLF line ends are accepted.
//
//   Localization& table = Localization::Current();   // the current engine's table, loaded lazily
//   table.SetCurrentLanguage("German");
//   std::string text = table.Get("music_on");         // "Musik an"; the key itself when unknown
//
// Bad rows (a wrong number of fields, an empty or repeated key, an unterminated quote) are
// reported one log error each, naming the file and line, and skipped; the good rows still load.
// A text left empty for a language falls back to the first language's text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/event.h"

namespace keyhole::engine {
class Engine;
}

namespace keyhole::toolkit {

class Localization {
 public:
  // One problem found while reading the table: the line it starts on and what is wrong.
  struct Problem {
    int line = 0;
    std::string message;
  };

  // The resource path of the shipped table (Resources/Localization.csv).
  static constexpr const char* kResourcePath = "Localization";

  Localization() = default;

  // Parses CSV text. Problems are collected, not logged; rows with problems are skipped.
  static Localization Parse(std::string_view csv, std::vector<Problem>* problems = nullptr);

  // An engine's table: read from its content on first use (problems logged once), an empty
  // table when the content has none. Each engine has its own; it ends with the engine.
  static Localization& Of(engine::Engine& engine);
  // The current engine's table (there must be an engine).
  static Localization& Current();
  // The current engine's table if it was read already, else nullptr (nothing is read).
  static Localization* Find();

  // Languages in column order.
  const std::vector<std::string>& knownLanguages() const { return languages_; }
  bool IsKnownLanguage(std::string_view language) const;
  // The current language; the first known language until one is chosen (empty for no table).
  const std::string& currentLanguage() const { return current_; }
  // Makes a known language current and raises onLanguageChanged when it changes. Returns false
  // (and changes nothing) for a language the table does not know.
  bool SetCurrentLanguage(std::string_view language);

  // The text of `key` in the current language; the key itself when the table lacks it.
  std::string Get(std::string_view key) const;
  bool HasKey(std::string_view key) const;
  size_t keyCount() const { return rows_.size(); }

  // Raised with the new language after the current language changed.
  engine::Event<const std::string&> onLanguageChanged;

 private:
  std::vector<std::string> languages_;
  std::string current_;
  size_t currentColumn_ = 0;
  std::unordered_map<std::string, std::vector<std::string>> rows_;
};

// Splits CSV text into records of fields (exposed for tests and tools). A record remembers the
// line it starts on. An unterminated quoted field is reported through `problem` and ends the
// text.
struct CsvRecord {
  int line = 0;
  std::vector<std::string> fields;
};
std::vector<CsvRecord> ParseCsv(std::string_view text,
                                std::optional<Localization::Problem>* problem);

}  // namespace keyhole::toolkit
