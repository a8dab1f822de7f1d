// The document and parser of one content file (internal to the loader).
//
// Parsers keep their buffers between files, so loading one file after another allocates little;
// what a parser keeps is capped, so one very large file does not pin its buffers for the rest of
// the run.
#pragma once

#include <simdjson.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/loader.h"

namespace keyhole::engine::content {

// A parsed file: owns its text and parser, so its elements stay valid while it lives.
class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Parses `text` (already padded when it came from a file). Reports syntax errors to `out`.
  bool Parse(simdjson::padded_string text, const std::string& file, Diagnostics& out);

  simdjson::dom::element root() const { return root_; }
  size_t size() const { return text_.size(); }

 private:
  bool CheckTop(const std::string& file, Diagnostics& out);

  std::unique_ptr<simdjson::dom::parser> parser_;
  simdjson::padded_string text_;
  simdjson::dom::element root_;
};

// The file's bytes with simdjson's padding, or nullopt when it cannot be read or is too large.
std::optional<simdjson::padded_string> ReadPadded(const std::filesystem::path& file);

// Why ReadPadded refused a file, for messages: "the file is too large (N bytes, the limit is M)",
// or the system's reason.
std::string WhyUnreadable(const std::filesystem::path& file);

// The largest document a parser keeps its buffers for once the file is done (bytes of text).
inline constexpr size_t kParserKeepBytes = 8 * 1024 * 1024;

}  // namespace keyhole::engine::content
