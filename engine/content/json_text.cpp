#include "engine/content/json_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace keyhole::engine::content {

namespace {

// Index of the first of `a` or `b` at or after `from`, or npos. A plain loop: find_first_of
// looks each character up in its set with a call of its own, several times slower on the
// content files, whose quotes and slashes are a few characters apart.
size_t FindEither(std::string_view text, size_t from, char a, char b) {
  const char* data = text.data();
  for (size_t i = from; i < text.size(); ++i) {
    if (data[i] == a || data[i] == b) return i;
  }
  return std::string_view::npos;
}

// Index of the quote that closes the string opened at `open`, or npos.
size_t StringEnd(std::string_view text, size_t open) {
  size_t i = open + 1;
  while (true) {
    i = FindEither(text, i, '"', '\\');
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
    size_t next = FindEither(text, i, '"', '/');
    if (next == std::string_view::npos) return false;
    if (text[next] == '/') return true;
    size_t end = StringEnd(text, next);
    if (end == std::string_view::npos) return false;
    i = end + 1;
  }
  return false;
}

std::string BlankComments(std::string_view text, bool* unterminated) {
  std::string out(text);
  size_t i = 0;
  while (i < out.size()) {
    size_t next = FindEither(out, i, '"', '/');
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
      if (end == std::string::npos && unterminated) *unterminated = true;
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

namespace {

// A strict JSON reader that only checks the text (comments allowed) and stops at the first
// fault with its offset. Iterative, so deep nesting cannot exhaust the call stack.
class SyntaxScanner {
 public:
  explicit SyntaxScanner(std::string_view text) : text_(text) {}

  // Empty when the text is valid; else the message, with offset() at the fault.
  std::string Scan() {
    // For [1,{"a":2}] the stack grows to [ and then [{, the } pops one level and the ] the other;
    // the scan succeeds when the stack is empty and no text is left.
    std::vector<char> open;  // '{' or '['
    SkipSpace();
    // SkipSpace returns nothing: an unterminated comment shows only in error_, so callers test
    // that after each call.
    if (!error_.empty()) return error_;
    while (true) {
      // A value.
      if (!Value(open)) return error_;
      // After a value: close containers or move to the next element.
      while (true) {
        SkipSpace();
        if (!error_.empty()) return error_;
        if (open.empty()) {
          if (at_ < text_.size()) return Fail("text after the end of the document");
          return {};
        }
        char close = open.back() == '{' ? '}' : ']';
        if (Peek() == close) {
          ++at_;
          open.pop_back();
          continue;
        }
        if (Peek() != ',') {
          return Fail(open.back() == '{' ? "expected ',' or '}' after an object member"
                                         : "expected ',' or ']' after an array element");
        }
        ++at_;
        SkipSpace();
        if (!error_.empty()) return error_;
        // The next key is read here because Value starts at a value. A trailing comma fails either
        // way: } is no key, and in an array ] is no value.
        if (open.back() == '{' && !Key()) return error_;
        break;
      }
    }
  }

  size_t offset() const { return at_; }

 private:
  static constexpr size_t kMaxDepth = 1024;

  // At the end of the text this gives a null character, which matches no JSON token, so callers
  // can compare without a bounds check of their own.
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  std::string Fail(const char* message) {
    error_ = message;
    return error_;
  }

  // Reads one value; opening a container pushes it (and reads its first key, for objects).
  bool Value(std::vector<char>& open) {
    while (true) {
      SkipSpace();
      if (!error_.empty()) return false;
      char c = Peek();
      if (c == '{' || c == '[') {
        // Tested before the empty-container case, so with 1024 containers open even [] is refused.
        if (open.size() >= kMaxDepth) return Fail("nesting too deep"), false;
        ++at_;
        SkipSpace();
        if (!error_.empty()) return false;
        if (Peek() == (c == '{' ? '}' : ']')) {
          ++at_;
          return true;  // an empty container is a whole value
        }
        // Only a container with content is pushed, and Scan closes it later. The loop then goes on
        // to its first element, so [[[1]]] is entered without recursion.
        open.push_back(c);
        if (c == '{' && !Key()) return false;
        continue;  // its first element
      }
      if (c == '"') return String();
      if (c == '-' || (c >= '0' && c <= '9')) return Number();
      for (std::string_view word : {"true", "false", "null"}) {
        if (text_.substr(at_, word.size()) == word) {
          at_ += word.size();
          return true;
        }
      }
      return Fail(at_ >= text_.size() ? "unexpected end of the text" : "expected a value"), false;
    }
  }

  bool Key() {
    if (Peek() != '"') return Fail("expected a key in double quotes"), false;
    if (!String()) return false;
    SkipSpace();
    if (!error_.empty()) return false;
    if (Peek() != ':') return Fail("expected ':' after a key"), false;
    ++at_;
    return true;
  }

  bool String() {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return Fail("control character in a string (write it as an escape)"), false;
      if (c == '\\') {
        char e = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
        if (e == 'u') {
          for (size_t k = 2; k < 6; ++k) {
            if (at_ + k >= text_.size() ||
                !std::isxdigit(static_cast<unsigned char>(text_[at_ + k])))
              return Fail("invalid \\u escape"), false;
          }
          at_ += 6;
        } else if (std::string_view("\"\\/bfnrt").find(e) != std::string_view::npos && e) {
          at_ += 2;
        } else {
          return Fail("invalid escape in a string"), false;
        }
        continue;
      }
      if (c >= 0x80) {
        if (!Utf8()) return Fail("invalid UTF-8 in a string"), false;
        continue;
      }
      ++at_;
    }
    return Fail("unterminated string"), false;
  }

  // One UTF-8 sequence of two to four bytes (no overlong forms, no surrogates).
  bool Utf8() {
    // Past the end this yields 0, which lies outside every continuation range, so a cut-off
    // sequence fails.
    auto byte = [&](size_t k) {
      return at_ + k < text_.size() ? static_cast<unsigned char>(text_[at_ + k]) : 0u;
    };
    unsigned c = byte(0);
    // C0 and C1 could only start overlong forms, and 80 to BF are continuation bytes, so all of
    // them get length 0.
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (!length || c > 0xF4) return false;
    unsigned lo = 0x80, hi = 0xBF;
    // The second byte carries the limits: E0 A0 starts at U+0800, ED 9F ends at U+D7FF just below
    // the surrogates, F0 90 starts at U+10000 and F4 8F ends at U+10FFFF.
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    if (byte(1) < lo || byte(1) > hi) return false;
    for (int k = 2; k < length; ++k) {
      if (byte(k) < 0x80 || byte(k) > 0xBF) return false;
    }
    at_ += length;
    return true;
  }

  bool Number() {
    const size_t numberStart = at_;
    auto digits = [&] {
      size_t start = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
        ++at_;
      return at_ > start;
    };
    if (Peek() == '-') ++at_;
    // A leading zero stands alone: 012 is read as 0, and the scan then stops at the 1.
    if (Peek() == '0') {
      ++at_;
    } else if (!digits()) {
      return Fail("invalid number"), false;
    }
    if (Peek() == '.') {
      ++at_;
      if (!digits()) return Fail("invalid number: digits must follow the point"), false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++at_;
      if (Peek() == '+' || Peek() == '-') ++at_;
      if (!digits()) return Fail("invalid number: digits must follow the exponent"), false;
    }
    if (!InRange(text_.substr(numberStart, at_ - numberStart))) {
      // Back to the first character, so the reported position is the start of the number, not its
      // end.
      at_ = numberStart;
      return Fail("number out of range"), false;
    }
    return true;
  }

  // Whether the parser can hold the number: an integer in 64 bits (signed, or unsigned when not
  // negative), anything else as a finite double.
  static bool InRange(std::string_view number) {
    const char* first = number.data();
    const char* last = first + number.size();
    // Without a point or exponent the number must fit an integer: 18446744073709551615 passes and
    // one more fails; below zero the limit is -9223372036854775808.
    if (number.find_first_of(".eE") == std::string_view::npos) {
      if (number.front() == '-') {
        int64_t value = 0;
        return std::from_chars(first, last, value).ec == std::errc();
      }
      uint64_t value = 0;
      return std::from_chars(first, last, value).ec == std::errc();
    }
    // Too small a number reads as zero, as the parser takes it; too large has no value.
    return std::isfinite(std::strtod(std::string(number).c_str(), nullptr));
  }

  void SkipSpace() {
    while (at_ < text_.size()) {
      char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++at_;
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
        size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end;
      } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
        size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) {
          // at_ stays on the opening slash, so the fault is placed where the comment begins.
          Fail("unterminated comment");
          return;
        }
        at_ = end + 2;
      } else {
        return;
      }
    }
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string error_;
};

}  // namespace

std::optional<SyntaxError> FindSyntaxError(std::string_view text) {
  SyntaxScanner scanner(text);
  std::string message = scanner.Scan();
  if (message.empty()) return std::nullopt;
  SyntaxError error;
  error.message = message;
  size_t offset = std::min(scanner.offset(), text.size());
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
