/*
 * Turns CSV text into a table of texts by key and language, and keeps one such table per engine.
 * ParseCsv splits the text into records, Localization::Parse checks them against the header row
 * and fills languages_ and rows_, and LoadFromContent feeds it the content's file and logs the
 * problems. Of loads the table on first use and Current goes through Of, while Find only reports a
 * table that is already loaded. A language and its texts share one column index, which
 * SetCurrentLanguage stores in currentColumn_ and Get reads.
 */
#include "toolkit/localization.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/plugin.h"

namespace keyhole::toolkit {

// Walks the text once, one character at a time, with inQuotes deciding whether commas and line
// breaks separate or are plain text. For example, the line a,"b ""c""" gives the two fields a and
// b "c".
std::vector<CsvRecord> ParseCsv(std::string_view text,
                                std::optional<Localization::Problem>* problem) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(3);

  std::vector<CsvRecord> records;
  CsvRecord record;
  std::string field;
  int line = 1;
  record.line = line;
  bool inQuotes = false;
  bool fieldStarted = false;  // the record has content (an empty line is no record)
  int quoteLine = 0;

  auto endField = [&] {
    // A moved-from string has no guaranteed content, so the clear below is what makes the next
    // field start empty.
    record.fields.push_back(std::move(field));
    field.clear();
  };
  auto endRecord = [&] {
    // A blank line has neither content nor fields and is dropped. The line "a," has one finished
    // field, so it still gets its empty second one, and a line of just "" gives one empty field.
    if (fieldStarted || !record.fields.empty()) {
      endField();
      records.push_back(std::move(record));
    }
    record = CsvRecord{};
    field.clear();
    fieldStarted = false;
  };

  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inQuotes) {
      if (c == '"') {
        // A doubled quote stands for one quote character; the extra step of i passes over its
        // second half so that it does not close the field.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          inQuotes = false;
        }
      } else {
        // Quoted line breaks never reach the switch below, so they are counted here to keep later
        // line numbers right.
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    switch (c) {
      case '"':
        inQuotes = true;
        quoteLine = line;
        fieldStarted = true;
        break;
      case ',':
        endField();
        fieldStarted = true;
        break;
      case '\r':
        // Dropping the '\r' of a CRLF keeps the pair from counting as two lines; a lone '\r' falls
        // through and ends the record itself.
        if (i + 1 < text.size() && text[i + 1] == '\n') break;  // CRLF: the '\n' ends the line
        [[fallthrough]];
      case '\n':
        endRecord();
        ++line;
        // endRecord has just reset the record, so its starting line is set again once the counter
        // has moved on.
        record.line = line;
        break;
      default:
        field += c;
        fieldStarted = true;
        break;
    }
  }
  if (inQuotes) {
    if (problem) *problem = Localization::Problem{quoteLine, "a quoted field is never closed"};
    // The record with the open quote is dropped whole, while the records finished before it are
    // still returned.
    record = CsvRecord{};
    return records;
  }
  // Stores a last line that has no line break after it; after a final line break there is nothing
  // left to store.
  endRecord();
  return records;
}

// Builds the table from the first record as header and the others as rows. An empty text or a
// wrong first column gives back a table without languages or rows; other problems are reported and
// reading goes on.
Localization Localization::Parse(std::string_view csv, std::vector<Problem>* problems) {
  Localization table;
  auto report = [&](int line, std::string message) {
    if (problems) problems->push_back({line, std::move(message)});
  };

  std::optional<Problem> csvProblem;
  std::vector<CsvRecord> records = ParseCsv(csv, &csvProblem);
  if (csvProblem) report(csvProblem->line, csvProblem->message);
  if (records.empty()) {
    report(1, "the table is empty (expected a header row starting with KEY)");
    return table;
  }

  const CsvRecord& header = records.front();
  // front() is valid here because endRecord adds a field before it stores a record.
  if (header.fields.front() != "KEY") {
    report(header.line,
           "the first column of the header must be KEY, not '" + header.fields.front() + "'");
    return table;
  }
  for (size_t column = 1; column < header.fields.size(); ++column) {
    const std::string& language = header.fields[column];
    if (language.empty()) {
      report(header.line, "column " + std::to_string(column + 1) + " has no language name");
    } else if (table.IsKnownLanguage(language)) {
      report(header.line, "language '" + language + "' appears twice");
    }
    // Unnamed and repeated languages are added too, because a language's position must match the
    // position of its texts in each row. Lookups by name find the first of two equal columns.
    table.languages_.push_back(language);
  }
  if (table.languages_.empty()) report(header.line, "the header names no language");

  const size_t expected = header.fields.size();
  for (size_t r = 1; r < records.size(); ++r) {
    const CsvRecord& row = records[r];
    if (row.fields.size() != expected) {
      report(row.line, "expected " + std::to_string(expected) + " fields, found " +
                           std::to_string(row.fields.size()));
      continue;
    }
    const std::string& key = row.fields.front();
    if (key.empty()) {
      report(row.line, "the row has no key");
      continue;
    }
    if (table.rows_.count(key)) {
      report(row.line, "key '" + key + "' appears twice; the first row is kept");
      continue;
    }
    // The key is left out of the stored texts, so text 0 belongs to language 0. The field count
    // was checked above, so a row has as many texts as there are languages.
    table.rows_.emplace(key, std::vector<std::string>(row.fields.begin() + 1, row.fields.end()));
  }
  // currentColumn_ is still 0 at this point, which matches the first language.
  if (!table.languages_.empty()) table.current_ = table.languages_.front();
  return table;
}

bool Localization::IsKnownLanguage(std::string_view language) const {
  return std::find(languages_.begin(), languages_.end(), language) != languages_.end();
}

bool Localization::SetCurrentLanguage(std::string_view language) {
  auto it = std::find(languages_.begin(), languages_.end(), language);
  if (it == languages_.end()) return false;
  size_t column = static_cast<size_t>(it - languages_.begin());
  // Choosing the language that is already current succeeds without raising the event.
  if (column == currentColumn_ && current_ == language) return true;
  currentColumn_ = column;
  current_ = *it;
  // Raised after both members are updated, so a handler that calls Get already receives the new
  // language's text.
  onLanguageChanged.Raise(current_);
  return true;
}

std::string Localization::Get(std::string_view key) const {
  auto it = rows_.find(std::string(key));
  if (it == rows_.end()) return std::string(key);
  const std::vector<std::string>& texts = it->second;
  // With the languages English and German and the row "music_on,Music on,", German finds its text
  // empty and falls back to "Music on". If that were empty as well, the key would be returned.
  if (currentColumn_ < texts.size() && !texts[currentColumn_].empty()) {
    return texts[currentColumn_];
  }
  if (!texts.empty() && !texts.front().empty()) return texts.front();
  return std::string(key);
}

bool Localization::HasKey(std::string_view key) const {
  return rows_.count(std::string(key)) > 0;
}

namespace {

// The engine's table, read from its content on first use.
struct LocalizationState {
  // No value means not read yet, which differs from a table that was read and turned out empty.
  std::optional<Localization> table;
};

Localization LoadFromContent(engine::Engine& running) {
  std::optional<std::string> text = running.resources().LoadText(Localization::kResourcePath);
  if (!text) {
    engine::log::Warning("Localization.csv not found in {}; texts show their keys",
                         running.resources().resourcesFolder().string());
    return {};
  }
  std::vector<Localization::Problem> problems;
  Localization table = Localization::Parse(*text, &problems);
  for (const auto& problem : problems) {
    engine::log::Error("Localization.csv line {}: {}", problem.line, problem.message);
  }
  return table;
}

// Every engine gets its own (empty until first use) table, which ends with it after its scenes,
// so labels can still let go of the language event as they end.
[[maybe_unused]] const bool kRegistered = engine::RegisterPlugin({
    .name = "toolkit.localization",
    .order = 90,
    .install = [](engine::Engine& engine) { engine.State<LocalizationState>(); },
    .uninstall = nullptr,
});

}  // namespace

Localization& Localization::Of(engine::Engine& engine) {
  std::optional<Localization>& table = engine.State<LocalizationState>().table;
  // A missing file also leaves a table here, an empty one, so loading and its warning are not
  // repeated on each call.
  if (!table) table = LoadFromContent(engine);
  return *table;
}

Localization& Localization::Current() {
  return Of(engine::Engine::Get());
}

// Uses FindState and never loads, so a caller can ask without an engine or before the first use
// and gets nullptr.
Localization* Localization::Find() {
  engine::Engine* running = engine::Engine::TryGet();
  LocalizationState* state = running ? running->FindState<LocalizationState>() : nullptr;
  return state && state->table ? &*state->table : nullptr;
}

}  // namespace keyhole::toolkit
