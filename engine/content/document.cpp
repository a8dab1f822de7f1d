#include "engine/content/document.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/content/json_text.h"

namespace keyhole::engine::content {

namespace {

constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;
constexpr size_t kMaxPooledParsers = 4;

// Parsers kept for the next files of this thread. A cache of buffers, not game state: any
// engine on the thread may use any of them.
class ParserPool {
 public:
  std::unique_ptr<simdjson::dom::parser> Take() {
    if (free_.empty()) return std::make_unique<simdjson::dom::parser>();
    auto parser = std::move(free_.back());
    free_.pop_back();
    return parser;
  }
  // A parser sized for a very large file is let go (its buffers are several times the file):
  // such files are rare, and keeping them would hold that memory for the rest of the run.
  void Give(std::unique_ptr<simdjson::dom::parser> parser) {
    if (parser->capacity() > kParserKeepBytes || free_.size() >= kMaxPooledParsers) return;
    free_.push_back(std::move(parser));
  }

 private:
  std::vector<std::unique_ptr<simdjson::dom::parser>> free_;
};

ParserPool& Parsers() {
  thread_local ParserPool pool;
  return pool;
}

}  // namespace

Document::Document() : parser_(Parsers().Take()) {}

Document::~Document() {
  Parsers().Give(std::move(parser_));
}

bool Document::Parse(simdjson::padded_string text, const std::string& file, Diagnostics& out) {
  // Editors on some systems start UTF-8 files with a byte-order mark; JSON has no place for it.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(text.data(), text.size()).starts_with(kByteOrderMark)) {
    text = simdjson::padded_string(
        std::string_view(text.data(), text.size()).substr(kByteOrderMark.size()));
  }
  text_ = std::move(text);
  std::string_view original(text_.data(), text_.size());
  // A slash outside strings is a comment (or a fault the strict parse reports); the content
  // files start with one, so the look for it ends early. A comment left open at the end would
  // hide the rest of the file: an error, with its place.
  if (!MayHaveComments(original)) {
    if (parser_->parse(text_).get(root_) == simdjson::SUCCESS) return CheckTop(file, out);
  } else {
    bool unterminated = false;
    simdjson::padded_string blanked(BlankComments(original, &unterminated));
    if (!unterminated && parser_->parse(blanked).get(root_) == simdjson::SUCCESS) {
      text_ = std::move(blanked);
      return CheckTop(file, out);
    }
  }
  Diagnostic error;
  error.file = file;
  if (auto syntax = FindSyntaxError(original)) {
    error.line = syntax->line;
    error.column = syntax->column;
    error.message = "syntax error: " + syntax->message;
  } else {
    auto code = parser_->parse(text_).error();
    error.message = std::string("syntax error: ") + simdjson::error_message(code);
  }
  out.items.push_back(std::move(error));
  return false;
}

bool Document::CheckTop(const std::string& file, Diagnostics& out) {
  if (root_.type() == simdjson::dom::element_type::OBJECT) return true;
  out.items.push_back({file, 0, 0, "", "expected an object at the top of the file"});
  return false;
}

std::optional<simdjson::padded_string> ReadPadded(const std::filesystem::path& file) {
  // One open, one size query and one read: a level's load reads a dozen and more files.
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (!in) return std::nullopt;
  std::optional<simdjson::padded_string> out;
  struct stat info {};
  if (fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<uint64_t>(info.st_size) <= kMaxFileBytes) {
    const auto size = static_cast<size_t>(info.st_size);
    simdjson::padded_string text(size);
    if ((size == 0 || text.data() != nullptr) && std::fread(text.data(), 1, size, in) == size)
      out = std::move(text);
  }
  std::fclose(in);
  return out;
}

std::string WhyUnreadable(const std::filesystem::path& file) {
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) return "the file cannot be read: " + ec.message();
  if (size > kMaxFileBytes) {
    return "the file is too large (" + std::to_string(size) + " bytes, the limit is " +
           std::to_string(kMaxFileBytes) + ")";
  }
  return "the file cannot be read";
}

}  // namespace keyhole::engine::content
