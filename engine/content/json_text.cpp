#include "engine/content/json_text.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstring>

namespace keyhole::engine::content {

namespace {

// Index of the quote that closes the string opened at `open`, or npos.
size_t StringEnd(std::string_view text, size_t open) {
  size_t i = open + 1;
  while (true) {
    i = text.find_first_of("\"\\", i);
    if (i == std::string_view::npos) return i;
    if (text[i] == '"') return i;
    i += 2;  // skip the escaped character
    if (i >= text.size()) return std::string_view::npos;
  }
}

}  // namespace

bool MayHaveComments(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    size_t next = text.find_first_of("\"/", i);
    if (next == std::string_view::npos) return false;
    if (text[next] == '/') return true;
    size_t end = StringEnd(text, next);
    if (end == std::string_view::npos) return false;
    i = end + 1;
  }
  return false;
}

std::string BlankComments(std::string_view text) {
  std::string out(text);
  size_t i = 0;
  while (i < out.size()) {
    size_t next = out.find_first_of("\"/", i);
    if (next == std::string::npos) break;
    if (out[next] == '"') {
      size_t end = StringEnd(out, next);
      if (end == std::string::npos) break;
      i = end + 1;
      continue;
    }
    if (next + 1 >= out.size()) break;
    if (out[next + 1] == '/') {
      size_t end = out.find('\n', next);
      if (end == std::string::npos) end = out.size();
      std::memset(&out[next], ' ', end - next);
      i = end;
    } else if (out[next + 1] == '*') {
      size_t end = out.find("*/", next + 2);
      end = end == std::string::npos ? out.size() : end + 2;
      for (size_t k = next; k < end; ++k) {
        if (out[k] != '\n') out[k] = ' ';
      }
      i = end;
    } else {
      i = next + 1;  // a stray slash: the parser reports it
    }
  }
  return out;
}

std::optional<SyntaxError> FindSyntaxError(std::string_view text) {
  constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseIterativeFlag |
                              rapidjson::kParseValidateEncodingFlag;
  rapidjson::Document document;
  document.Parse<kFlags>(text.data(), text.size());
  if (!document.HasParseError()) return std::nullopt;
  SyntaxError error;
  error.message = rapidjson::GetParseError_En(document.GetParseError());
  size_t offset = std::min(document.GetErrorOffset(), text.size());
  for (size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++error.line;
      error.column = 1;
    } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      ++error.column;  // count characters, not UTF-8 continuation bytes
    }
  }
  return error;
}

}  // namespace keyhole::engine::content
