// Helpers for content JSON text: comments and syntax error positions.
//
// Content files may carry // and /* */ comments. The fast parser takes strict JSON, so comments
// are blanked out first (keeping every byte offset, so positions stay true). Syntax errors are
// located by a second, careful scan that reports line and column.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace keyhole::engine::content {

// Whether the text may hold a comment (a '/' outside strings).
bool MayHaveComments(std::string_view text);
// The text with every comment replaced by spaces (line breaks kept). Text inside strings is
// untouched; an unterminated block comment is blanked to the end (and sets `unterminated`).
std::string BlankComments(std::string_view text, bool* unterminated = nullptr);

struct SyntaxError {
  int line = 1;
  int column = 1;
  std::string message;
};
// The first syntax error of a JSON text with comments, or nullopt when it parses.
std::optional<SyntaxError> FindSyntaxError(std::string_view text);

}  // namespace keyhole::engine::content
